// The debug capture of frames and mixed audio.
#pragma once

int capture_is_recording();
void capture_stop();
