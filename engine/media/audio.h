// The audio device and the program's own mixer.
#pragma once

// Opens the device, or switches sound off for this run when it cannot.
void audio_init();
// Harmless when audio never started and when called twice.
void audio_quit();
