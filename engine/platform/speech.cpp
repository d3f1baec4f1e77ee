// Speech through speech-dispatcher's client library, opened with dlopen at run time: the build needs
// no speech headers and a machine without the service still starts (the reader falls back). The
// library waits for the service's reply to every call, and a service that is stopped, wedged or
// whose sound output hangs never replies: the connection and every call live on the speech thread
// (an outlet), which keeps only the newest text, and the main thread never waits on the service.
#include "engine/platform/speech.h"

#include <dlfcn.h>

#include <cstdlib>

#include "engine/platform/outlet.h"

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

// What the speech thread owns: the calls it makes (the library's resolved functions are copied in,
// so that a thread left waiting on the service never reads what the main thread changes) and the
// connection. For the library, the connection the calls take is the link itself.
struct SpeechLink {
    SpeechClient client;
    SpeechLibrary library;
    void *library_connection;
    void *connection;
    int punctuation;
};

struct SpeechState {
    const char *library_name;
    const SpeechClient *test_client;
    SpeechLibrary library;
    Outlet *outlet;
};

SpeechState speech = {SPEECH_LIBRARY, nullptr, {}, nullptr};

SpeechLink &link_of(void *connection) { return *static_cast<SpeechLink *>(connection); }

int library_set_punctuation(void *connection, int all) {
    const SpeechLink &l = link_of(connection);
    return l.library.set_punctuation(l.library_connection, all ? SPD_PUNCT_ALL : SPD_PUNCT_NONE);
}
int library_cancel(void *connection) {
    const SpeechLink &l = link_of(connection);
    return l.library.cancel(l.library_connection);
}
int library_say(void *connection, const char *text) {
    const SpeechLink &l = link_of(connection);
    return l.library.say(l.library_connection, SPD_PRIORITY_TEXT, text);
}
void library_close(void *connection) {
    const SpeechLink &l = link_of(connection);
    l.library.close(l.library_connection);
}

// The link opens the library's connection itself (its open needs the library's own arguments).
constexpr SpeechClient library_client = {
    .open = nullptr,
    .set_punctuation = library_set_punctuation,
    .cancel = library_cancel,
    .say = library_say,
    .close = library_close,
};

// The calls of the speech thread.

bool link_connect(void *context) {
    SpeechLink &l = link_of(context);
    char *error = nullptr;
    if (l.client.open) {
        l.connection = l.client.open("vek", &error);
    } else {
        l.library_connection = l.library.open2("vek", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
        if (l.library_connection) l.connection = &l;
    }
    std::free(error);
    return l.connection != nullptr;
}

void link_deliver(void *context, const char *text, int punctuation) {
    SpeechLink &l = link_of(context);
    if (punctuation != l.punctuation) {
        l.client.set_punctuation(l.connection, punctuation);
        l.punctuation = punctuation;
    }
    l.client.cancel(l.connection);
    if (text[0]) l.client.say(l.connection, text);
}

void link_finish(void *context) {
    SpeechLink *l = static_cast<SpeechLink *>(context);
    if (l->connection) {
        l->client.cancel(l->connection);
        l->client.close(l->connection);
    }
    delete l;
}

constexpr OutletCalls link_calls = {.connect = link_connect, .deliver = link_deliver, .finish = link_finish};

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
    SpeechLink *link = new SpeechLink{};
    link->punctuation = PUNCTUATION_UNSET;
    if (speech.test_client) {
        link->client = *speech.test_client;
    } else {
        if (!library_load()) {
            delete link;
            return false;
        }
        link->client = library_client;
        link->library = speech.library;
    }
    speech.outlet = outlet_start("speech", link_calls, link, 0);
    if (!speech.outlet) {
        delete link;
        library_unload();
        return false;
    }
    return true;
}

void speech_say(const char *text, int punctuation) { outlet_post(speech.outlet, text ? text : "", punctuation ? 1 : 0); }

void speech_close() {
    if (speech.outlet) {
        // A thread still waiting on the service may yet call into the library: it stays loaded.
        if (!outlet_stop(speech.outlet)) speech.library = {};
        speech.outlet = nullptr;
    }
    library_unload();
}

bool speech_failed() { return outlet_failed(speech.outlet); }

bool speech_is_open() { return speech.outlet && !outlet_failed(speech.outlet); }

void speech_settle() { outlet_settle(speech.outlet); }

void speech_set_library(const char *file_name) { speech.library_name = file_name ? file_name : SPEECH_LIBRARY; }

void speech_set_client(const SpeechClient *client) { speech.test_client = client; }
