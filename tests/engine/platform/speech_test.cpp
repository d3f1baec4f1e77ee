// Speech through a stub client: the order of the calls, punctuation only when it changes, the
// missing library, a connection that fails on the speech thread, and a service that stops answering
// (the calls made on the main thread all return).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/speech.h"

namespace {

// Made on the speech thread, read by the test once that thread has made them (speech_settle, or the
// close).
std::mutex calls_lock;
std::condition_variable calls_changed;
std::vector<std::string> calls;
bool open_fails = false;
// While shut, the next cancel waits for the service's reply, as with a stopped speech-dispatcher.
bool service_answers = true;
int connection_token;

void record(const std::string &call) {
    const std::lock_guard<std::mutex> hold(calls_lock);
    calls.push_back(call);
    calls_changed.notify_all();
}
std::vector<std::string> calls_made() {
    const std::lock_guard<std::mutex> hold(calls_lock);
    return calls;
}

void *stub_open(const char *, char **) { return open_fails ? nullptr : &connection_token; }
int stub_set_punctuation(void *, int all) {
    record(all ? "punctuation all" : "punctuation none");
    return 0;
}
int stub_cancel(void *) {
    std::unique_lock<std::mutex> hold(calls_lock);
    calls.push_back("cancel");
    calls_changed.notify_all();
    calls_changed.wait(hold, [] { return service_answers; });
    return 0;
}
int stub_say(void *, const char *text) {
    record(std::string("say ") + text);
    return 0;
}
void stub_close(void *) { record("close"); }

constexpr SpeechClient stub = {
    .open = stub_open,
    .set_punctuation = stub_set_punctuation,
    .cancel = stub_cancel,
    .say = stub_say,
    .close = stub_close,
};

class SpeechTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        open_fails = false;
        service_answers = true;
        speech_set_client(&stub);
    }
    void TearDown() override {
        speech_close();
        speech_set_client(nullptr);
        speech_set_library(nullptr);
    }
};

TEST_F(SpeechTest, EachTextCancelsThenSays) {
    ASSERT_TRUE(speech_open());
    for (const char *text : {"Start", "Options", ""}) {
        speech_say(text, 0);
        speech_settle();
    }
    speech_say("Key: .", 1);
    speech_close();
    speech_close();
    const std::vector<std::string> expected = {
        "punctuation none", "cancel", "say Start", "cancel", "say Options", "cancel",
        "punctuation all",  "cancel", "say Key: .", "cancel", "close",
    };
    EXPECT_EQ(calls, expected);
}

// The connection is made on the speech thread: its failure shows once that thread has tried.
TEST_F(SpeechTest, NothingArrivesWhenTheConnectionFails) {
    open_fails = true;
    EXPECT_TRUE(speech_open());
    speech_settle();
    EXPECT_TRUE(speech_failed());
    EXPECT_FALSE(speech_is_open());
    speech_say("lost", 0);
    speech_close();
    EXPECT_FALSE(speech_failed());
    EXPECT_TRUE(calls.empty());
}

// The service stops answering in the middle of a cancel: the texts the main thread hands over
// meanwhile and the close all return, and only the newest text waits. When the service answers
// after all, the thread says what it was saying and the newest text, then cancels and closes.
TEST_F(SpeechTest, AServiceThatStopsAnsweringHoldsNoCaller) {
    ASSERT_TRUE(speech_open());
    speech_say("Start", 0);
    speech_settle();
    {
        const std::lock_guard<std::mutex> hold(calls_lock);
        service_answers = false;
    }
    speech_say("Options", 0);
    {
        std::unique_lock<std::mutex> hold(calls_lock);
        calls_changed.wait(hold, [] { return calls.size() == 4; });  // in the cancel for "Options"
    }
    speech_say("Level editor", 0);
    speech_say("Quit", 0);
    speech_close();
    EXPECT_FALSE(speech_is_open());
    {
        std::unique_lock<std::mutex> hold(calls_lock);
        service_answers = true;
        calls_changed.notify_all();
        calls_changed.wait(hold, [] { return !calls.empty() && calls.back() == "close"; });
    }
    const std::vector<std::string> expected = {
        "punctuation none", "cancel", "say Start", "cancel", "say Options", "cancel", "say Quit", "cancel", "close",
    };
    EXPECT_EQ(calls_made(), expected);
}

TEST_F(SpeechTest, MissingLibraryCannotOpen) {
    speech_set_client(nullptr);
    speech_set_library("/nonexistent/libspeechd.so.2");
    EXPECT_FALSE(speech_open());
    EXPECT_FALSE(speech_is_open());
}

}  // namespace
