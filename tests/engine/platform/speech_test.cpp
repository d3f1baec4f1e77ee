// Speech through a stub client: the order of the calls, punctuation only when it changes, and the
// missing library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/speech.h"

namespace {

std::vector<std::string> calls;
bool open_fails = false;
int connection_token;

void *stub_open(const char *, char **) { return open_fails ? nullptr : &connection_token; }
int stub_set_punctuation(void *, int all) {
    calls.push_back(all ? "punctuation all" : "punctuation none");
    return 0;
}
int stub_cancel(void *) {
    calls.push_back("cancel");
    return 0;
}
int stub_say(void *, const char *text) {
    calls.push_back(std::string("say ") + text);
    return 0;
}
void stub_close(void *) { calls.push_back("close"); }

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
    speech_say("Start", 0);
    speech_say("Options", 0);
    speech_say("", 0);
    speech_say("Key: .", 1);
    speech_close();
    speech_close();
    const std::vector<std::string> expected = {
        "punctuation none", "cancel", "say Start", "cancel", "say Options", "cancel",
        "punctuation all",  "cancel", "say Key: .", "cancel", "close",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(SpeechTest, NothingArrivesWhenTheConnectionFails) {
    open_fails = true;
    EXPECT_FALSE(speech_open());
    EXPECT_FALSE(speech_is_open());
    speech_say("lost", 0);
    speech_close();
    EXPECT_TRUE(calls.empty());
}

TEST_F(SpeechTest, MissingLibraryCannotOpen) {
    speech_set_client(nullptr);
    speech_set_library("/nonexistent/libspeechd.so.2");
    EXPECT_FALSE(speech_open());
    EXPECT_FALSE(speech_is_open());
}

}  // namespace
