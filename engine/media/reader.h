// The screen reader: screens hand it the text that has focus while they draw; once per frame it sends
// that text to the chosen output, and only when it changed. Arrow and mouse-button glyphs are read as
// the language's words for them.
#pragma once

// Opens the output of the settings' reader type, waiting on no service: speech connects on a thread
// of its own. Native speech that cannot be had falls back to standard output (said once on standard
// error): here when the library is missing, at the first flush after the connection failed.
void reader_init();
// Sends the empty text when something had been said, then closes the output (waiting for speech or
// a reader of standard output only while it answers).
void reader_deinit();
// Queues `text` (null counts as ""), replacing what this frame queued before.
void reader_say(const char *text);
// `text` with its first "{param}" replaced by `param`, or by the decimal value.
void reader_say_param(const char *text, const char *param);
void reader_say_int(const char *text, int value);
// Drops the queued text; the main loop calls it before each draw.
void reader_free_pending();
// Sends the queued text when it differs from the last one sent (once per frame, after presenting).
void reader_flush();
// The next flush sends the queued text even when it did not change.
void reader_forget_last();
// 1: punctuation marks are spoken.
void reader_set_punctuation(int on);

// What the reader is doing, for tests: the output in use (a ReaderType), the queued text and the last
// text sent (null when none).
int reader_output_type();
const char *reader_pending_text();
const char *reader_last_text();
