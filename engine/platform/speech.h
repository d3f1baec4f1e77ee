// Speech through speech-dispatcher, loaded at run time so that a machine without it still starts.
#pragma once

// The calls the speech thread makes, as speech-dispatcher's client library offers them.
struct SpeechClient {
    // Returns a connection, or null (then `error` may hold a message to free with free).
    void *(*open)(const char *client_name, char **error);
    // `all` 1: every punctuation mark is spoken; 0: none.
    int (*set_punctuation)(void *connection, int all);
    int (*cancel)(void *connection);
    int (*say)(void *connection, const char *text);
    void (*close)(void *connection);
};

constexpr const char *SPEECH_LIBRARY = "libspeechd.so.2";

// Loads the library and starts the speech thread, which connects to the service; false when the
// library cannot be loaded or no thread can be made. Start-up never waits for the service.
[[nodiscard]] bool speech_open();
// Hands `text` (UTF-8) to the speech thread, which cuts off any speech still running, then speaks it
// unless it is empty; punctuation is set first when it changed. Never waits: while the service has
// not answered, each newer text replaces the one waiting.
void speech_say(const char *text, int punctuation);
// Lets the thread cancel and close, waiting only while the service answers; nothing when not open.
void speech_close();
// Whether the connection could not be made (then nothing is spoken).
bool speech_failed();
bool speech_is_open();

// Test seams: the library file to load (null restores the default), and a client used in place of the
// library (null restores the library).
void speech_set_library(const char *file_name);
void speech_set_client(const SpeechClient *client);
// Waits, without a bound, until the speech thread has made every call asked of it so far.
void speech_settle();
