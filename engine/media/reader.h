// The screen reader: speaks or writes the text that has focus, once per frame when it changed.
#pragma once

void reader_init();
void reader_deinit();
// Emits the pending text (once per frame, from the frame wait).
void reader_flush();
// Drops the text the screens gave during the previous frame.
void reader_free_pending();
