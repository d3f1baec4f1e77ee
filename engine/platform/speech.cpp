// Speech through speech-dispatcher's client library, opened with dlopen at run time: the build needs
// no speech headers and a machine without the service still starts (the reader falls back).
#include "engine/platform/speech.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

// The library's own argument values.
constexpr int SPD_MODE_SINGLE = 0;
constexpr int SPD_PRIORITY_TEXT = 3;
constexpr int SPD_PUNCT_ALL = 0;
constexpr int SPD_PUNCT_NONE = 1;
constexpr int PUNCTUATION_UNSET = -1;

using SpdOpen2Fn = void *(*)(const char *client_name, const char *connection_name, const char *user_name,
                             int mode, void *address, int autospawn, char **error_result);
using SpdSayFn = int (*)(void *connection, int priority, const char *text);
using SpdConnectionFn = int (*)(void *connection);
using SpdSetPunctuationFn = int (*)(void *connection, int type);
using SpdCloseFn = void (*)(void *connection);

struct SpeechLibrary {
    void *handle;
    SpdOpen2Fn open2;
    SpdSayFn say;
    SpdConnectionFn cancel;
    SpdSetPunctuationFn set_punctuation;
    SpdCloseFn close;
};

struct SpeechState {
    const char *library_name;
    const SpeechClient *test_client;
    SpeechLibrary library;
    SpeechClient client;
    void *connection;
    int punctuation;
};

SpeechState speech = {SPEECH_LIBRARY, nullptr, {}, {}, nullptr, PUNCTUATION_UNSET};

void *library_open(const char *client_name, char **error) {
    return speech.library.open2(client_name, "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, error);
}
int library_set_punctuation(void *connection, int all) {
    return speech.library.set_punctuation(connection, all ? SPD_PUNCT_ALL : SPD_PUNCT_NONE);
}
int library_cancel(void *connection) { return speech.library.cancel(connection); }
int library_say(void *connection, const char *text) {
    return speech.library.say(connection, SPD_PRIORITY_TEXT, text);
}
void library_close(void *connection) { speech.library.close(connection); }

constexpr SpeechClient library_client = {
    .open = library_open,
    .set_punctuation = library_set_punctuation,
    .cancel = library_cancel,
    .say = library_say,
    .close = library_close,
};

void library_unload() {
    if (speech.library.handle) dlclose(speech.library.handle);
    speech.library = {};
}

template <typename Fn>
bool resolve(Fn &fn, const char *name) {
    fn = reinterpret_cast<Fn>(dlsym(speech.library.handle, name));
    return fn != nullptr;
}

bool library_load() {
    speech.library.handle = dlopen(speech.library_name, RTLD_NOW | RTLD_LOCAL);
    if (!speech.library.handle) return false;
    const bool ok = resolve(speech.library.open2, "spd_open2") && resolve(speech.library.say, "spd_say") &&
                    resolve(speech.library.cancel, "spd_cancel") &&
                    resolve(speech.library.set_punctuation, "spd_set_punctuation") &&
                    resolve(speech.library.close, "spd_close");
    if (!ok) library_unload();
    return ok;
}

}  // namespace

bool speech_open() {
    speech_close();
    if (speech.test_client) {
        speech.client = *speech.test_client;
    } else {
        if (!library_load()) return false;
        speech.client = library_client;
    }
    char *error = nullptr;
    speech.connection = speech.client.open("vek", &error);
    std::free(error);
    if (!speech.connection) {
        library_unload();
        return false;
    }
    speech.punctuation = PUNCTUATION_UNSET;
    return true;
}

void speech_say(const char *text, int punctuation) {
    if (!speech.connection) return;
    const int wanted = punctuation ? 1 : 0;
    if (wanted != speech.punctuation) {
        speech.client.set_punctuation(speech.connection, wanted);
        speech.punctuation = wanted;
    }
    speech.client.cancel(speech.connection);
    if (text && text[0]) speech.client.say(speech.connection, text);
}

void speech_close() {
    if (speech.connection) {
        speech.client.cancel(speech.connection);
        speech.client.close(speech.connection);
        speech.connection = nullptr;
    }
    library_unload();
}

bool speech_is_open() { return speech.connection != nullptr; }

void speech_set_library(const char *file_name) { speech.library_name = file_name ? file_name : SPEECH_LIBRARY; }

void speech_set_client(const SpeechClient *client) { speech.test_client = client; }
