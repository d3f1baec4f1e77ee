// The screen reader: what each flush sends (read back through a pipe on standard output), glyph
// words, "{param}" queueing, the window title, and native speech with its fallback.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "engine/platform/console.h"
#include "engine/platform/speech.h"

namespace {

// Standard output (or error) into a non-blocking pipe while alive.
class Capture {
public:
    explicit Capture(FILE *stream) : stream_(stream), fd_(fileno(stream)) {
        std::fflush(stream_);
        EXPECT_EQ(pipe(pipe_), 0);
        fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
        saved_ = dup(fd_);
        dup2(pipe_[1], fd_);
    }
    ~Capture() {
        restore();
        close(pipe_[0]);
    }
    // What arrived so far, without flushing anything on this side, once the reader's own thread has
    // written what it was given.
    std::string take() {
        console_output_settle();
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = read(pipe_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stream_);
        dup2(saved_, fd_);
        close(saved_);
        close(pipe_[1]);
        saved_ = -1;
    }

private:
    FILE *stream_;
    int fd_;
    int pipe_[2];
    int saved_ = -1;
};

class ReaderTest : public testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        language_unload();
        text_table[TEXT_READER_UP] = "up";
        text_table[TEXT_READER_DOWN] = "down";
        text_table[TEXT_READER_LEFT] = "left";
        text_table[TEXT_READER_RIGHT] = "right";
        text_table[TEXT_READER_LCLICK] = "left click";
        text_table[TEXT_READER_MCLICK] = "middle click";
        text_table[TEXT_READER_RCLICK] = "right click";
    }
    void TearDown() override {
        reader_deinit();
        settings.reader_type = READER_NONE;
        reader_init();
        language_unload();
        speech_set_client(nullptr);
        speech_set_library(nullptr);
    }
    void start(int type) {
        settings.reader_type = type;
        reader_init();
    }
    // One frame of the main loop: drop, queue (when given), flush; then the speech thread makes its
    // calls, so that none is superseded before it was made.
    static void frame(const char *text) {
        reader_free_pending();
        if (text) reader_say(text);
        reader_flush();
        speech_settle();
    }
};

TEST_F(ReaderTest, StandardOutputGetsEachChangeOnceAndAtOnce) {
    start(READER_STDOUT);
    Capture out(stdout);
    frame("Start");
    EXPECT_EQ(out.take(), "Start\n");  // there without any flush on the reading side
    frame("Start");
    frame("Start");
    EXPECT_EQ(out.take(), "");
    frame("Options");
    EXPECT_EQ(out.take(), "Options\n");
    frame(nullptr);  // silence after speech: one empty line
    frame(nullptr);
    EXPECT_EQ(out.take(), "\n");
    frame("");  // nothing said before: nothing to silence
    EXPECT_EQ(out.take(), "");
    frame("Quit");
    reader_forget_last();
    frame("Quit");
    EXPECT_EQ(out.take(), "Quit\nQuit\n");
    reader_free_pending();
    reader_say("first");
    reader_say("second");
    reader_flush();
    EXPECT_EQ(out.take(), "second\n");
    reader_deinit();
    EXPECT_EQ(out.take(), "\n");
    out.restore();
}

TEST_F(ReaderTest, GlyphsBecomeWords) {
    start(READER_NONE);
    struct Case {
        const char *name;
        const char *text;
        const char *queued;
    };
    const Case cases[] = {
        {"arrows", "\xE2\x86\x91\xE2\x86\x93\xE2\x86\x90\xE2\x86\x92", "updownleftright"},
        {"mouse buttons", "\xEE\x80\x80/\xEE\x80\x82/\xEE\x80\x81", "left click/middle click/right click"},
        {"in a sentence", "Press \xE2\x86\x91 to look", "Press up to look"},
        {"other characters stay", "\xC3\xA9\xE2\x86\x94\xEE\x80\x83", "\xC3\xA9\xE2\x86\x94\xEE\x80\x83"},
        {"cut glyph at the end", "a\xE2\x86", "a\xE2\x86"},
        {"null", nullptr, ""},
    };
    for (const Case &c : cases) {
        reader_say(c.text);
        EXPECT_STREQ(reader_pending_text(), c.queued) << c.name;
    }
    text_table[TEXT_READER_UP] = "";
    reader_say("Jump \xE2\x86\x91!");
    EXPECT_STREQ(reader_pending_text(), "Jump !");
    text_table[TEXT_READER_UP] = nullptr;
    reader_say("\xE2\x86\x91");
    EXPECT_STREQ(reader_pending_text(), "");
}

// The same text said frame after frame is replaced once and queued alike each time (a cutscene's
// whole message, said every frame, once cost most of the frame); the words are taken again as soon as
// the text or a glyph's word changes, the language's word from another table included.
TEST_F(ReaderTest, ATextSaidAgainIsQueuedAlikeUntilItOrAWordChanges) {
    start(READER_NONE);
    const std::string message = std::string(1 << 20, 'x') + "\xE2\x86\x92";
    std::string said;
    for (int i = 0; i < 100; i++) {
        frame(message.c_str());
        said = reader_last_text() ? reader_last_text() : "";
    }
    EXPECT_EQ(said, std::string(1 << 20, 'x') + "right");
    const std::string up = "Jump \xE2\x86\x91";
    const struct {
        const char *word;  // the up arrow's word before the say, null to keep it
        const char *text;
        const char *queued;
    } steps[] = {
        {nullptr, up.c_str(), "Jump up"},
        {nullptr, up.c_str(), "Jump up"},
        {"haut", up.c_str(), "Jump haut"},
        {"omhoog", up.c_str(), "Jump omhoog"},
        {nullptr, "Jump", "Jump"},
        {nullptr, up.c_str(), "Jump omhoog"},
    };
    std::string word;
    for (const auto &step : steps) {
        if (step.word) {
            word = step.word;  // a new string each time, as a language's table is
            text_table[TEXT_READER_UP] = word.c_str();
        }
        reader_say(step.text);
        EXPECT_STREQ(reader_pending_text(), step.queued) << step.text;
    }
    text_table[TEXT_READER_UP] = "up";
}

TEST_F(ReaderTest, ParamForms) {
    start(READER_NONE);
    reader_say_param("Level {param} of {param}", "2");
    EXPECT_STREQ(reader_pending_text(), "Level 2 of {param}");
    reader_say_param("Plain", "2");
    EXPECT_STREQ(reader_pending_text(), "Plain");
    reader_say_param(nullptr, "2");
    EXPECT_STREQ(reader_pending_text(), "");
    reader_say_param("Keys {param}", "\xE2\x86\x90");
    EXPECT_STREQ(reader_pending_text(), "Keys left");
    reader_say_int("Volume {param}", -40);
    EXPECT_STREQ(reader_pending_text(), "Volume -40");
}

TEST_F(ReaderTest, TitleTypeSetsTheWindowTitle) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("vek", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Window *saved = video_window;
    video_window = window;
    start(READER_TITLEBAR);
    frame("Sound options");
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Sound options");
    frame(nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "");
    reader_deinit();
    video_window = saved;
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<std::string> speech_calls;
int connection_token;
void *stub_open(const char *, char **) { return &connection_token; }
int stub_punctuation(void *, int all) {
    speech_calls.push_back(all ? "punctuation all" : "punctuation none");
    return 0;
}
int stub_cancel(void *) {
    speech_calls.push_back("cancel");
    return 0;
}
int stub_say(void *, const char *text) {
    speech_calls.push_back(std::string("say ") + text);
    return 0;
}
void stub_close(void *) { speech_calls.push_back("close"); }
constexpr SpeechClient stub = {stub_open, stub_punctuation, stub_cancel, stub_say, stub_close};

TEST_F(ReaderTest, NativeSpeechCancelsThenSays) {
    speech_calls.clear();
    speech_set_client(&stub);
    start(READER_NATIVE);
    EXPECT_EQ(reader_output_type(), READER_NATIVE);
    frame("Start \xE2\x86\x92");
    frame("Start \xE2\x86\x92");
    reader_set_punctuation(1);
    frame("Key ;");
    reader_deinit();
    const std::vector<std::string> expected = {
        "punctuation none", "cancel", "say Start right", "punctuation all", "cancel", "say Key ;",
        "cancel",           "cancel", "close",
    };
    EXPECT_EQ(speech_calls, expected);
}

TEST_F(ReaderTest, NativeWithoutTheLibraryFallsBackToStandardOutput) {
    speech_set_library("/nonexistent/libspeechd.so.2");
    Capture err(stderr);
    start(READER_NATIVE);
    const std::string warning = err.take();
    err.restore();
    EXPECT_EQ(reader_output_type(), READER_STDOUT);
    EXPECT_NE(warning.find("standard output"), std::string::npos) << warning;
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);

    Capture out(stdout);
    frame("Title screen");
    EXPECT_EQ(out.take(), "Title screen\n");
    out.restore();
}

// The library is there but its service cannot be reached: that shows on the speech thread after
// start-up, and the next flush sends the text that has focus to standard output instead, unchanged
// as it may be.
TEST_F(ReaderTest, NativeWhoseServiceCannotBeReachedFallsBackAtTheNextFlush) {
    SpeechClient unreachable = stub;
    unreachable.open = [](const char *, char **) -> void * { return nullptr; };
    speech_set_client(&unreachable);
    Capture err(stderr);
    Capture out(stdout);
    start(READER_NATIVE);
    EXPECT_EQ(reader_output_type(), READER_NATIVE);
    // The first flush hands "Start" to speech, or falls back already when the thread has tried.
    frame("Start");
    frame("Start");
    EXPECT_EQ(reader_output_type(), READER_STDOUT);
    EXPECT_EQ(out.take(), "Start\n");
    frame("Options");
    EXPECT_EQ(out.take(), "Options\n");
    reader_deinit();
    EXPECT_EQ(out.take(), "\n");
    out.restore();
    const std::string warning = err.take();
    err.restore();
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1) << warning;
    EXPECT_NE(warning.find("standard output"), std::string::npos) << warning;
}

// A reader of standard output that has stopped reading, its pipe full: the frames and the shut-down
// all return. Once it reads again, every line is there, the shut-down's empty one last.
TEST_F(ReaderTest, StandardOutputNobodyReadsHoldsNoFrame) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    size_t filled = 0;
    const std::string block(4096, 'x');
    for (ssize_t n; (n = write(ends[1], block.data(), block.size())) > 0;) filled += static_cast<size_t>(n);
    while (write(ends[1], "x", 1) == 1) filled++;
    fcntl(ends[1], F_SETFL, 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);

    start(READER_STDOUT);
    frame("Start");
    frame("Options");
    frame("Quit");
    reader_deinit();

    // Read until the shut-down's line came, with stdout still the pipe, where the writer goes on.
    std::string heard;
    char buffer[4096];
    while (heard.size() < filled + 20) {
        const ssize_t n = read(ends[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        heard.append(buffer, static_cast<size_t>(n));
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(heard.substr(filled), "Start\nOptions\nQuit\n\n");
}

}  // namespace
