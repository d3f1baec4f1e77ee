// Speech through speech-dispatcher, loaded at run time so that a machine without it still starts.
#pragma once

// The calls the reader makes, as speech-dispatcher's client library offers them.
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

// Loads the library and opens a connection; false when either cannot be had.
[[nodiscard]] bool speech_open();
// Cuts off any speech still running, then speaks `text` (UTF-8) unless it is empty; punctuation is
// set first when it changed.
void speech_say(const char *text, int punctuation);
// Cancels and closes; nothing when not open.
void speech_close();
bool speech_is_open();

// Test seams: the library file to load (null restores the default), and a client used in place of the
// library (null restores the library).
void speech_set_library(const char *file_name);
void speech_set_client(const SpeechClient *client);
