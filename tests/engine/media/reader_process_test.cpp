// The built game's screen reader when whoever reads its texts goes away (the end of a pipe, the
// speech service): the writes fail unheard and the game plays on, quitting as it always does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "vektest.h"

namespace {

// A home whose settings say English, so that the game goes from its logo to the title.
struct EnglishHome {
    vektest::TempDir dir;
    std::string options_file = dir.file(".local/share/veltrano/tarvine/options.ini");

    EnglishHome() { vektest::write_file(options_file, "[gameplay]\nlanguage=english\n"); }
    vektest::ChildOptions options() const {
        vektest::ChildOptions o;
        o.home = dir.path();
        return o;
    }
    // The settings were saved at the quit: the window's size, chosen after they were first written,
    // is in them.
    void expect_saved_at_quit() const {
        const std::string saved = vektest::read_file(options_file);
        EXPECT_EQ(saved.find("\nwidth=0\n"), std::string::npos) << saved;
        EXPECT_NE(saved.find("\nwidth="), std::string::npos) << saved;
    }
};

// `vek -sr4 | head -1`: the reader's later lines and the empty line of its shut-down go to a pipe
// nobody reads. The game quits with status 0, its settings saved at the quit (the window's size,
// chosen after the settings were first written, is in them).
TEST(ReaderProcess, StandardOutputWithoutAReaderPlaysOnAndQuits) {
    const EnglishHome home;
    vektest::ChildOptions o = home.options();
    o.close_output_after_first_line = true;
    // Asked to quit only once the reader was cut off, so its shut-down writes after that.
    std::string heard;
    o.output = [&heard](const std::string &piece) { heard += piece; };
    o.watch = [&heard](int, double) { return heard.find('\n') == std::string::npos; };
    const vektest::ChildResult r = vektest::run_child({"-w", "-sr4"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
    home.expect_saved_at_quit();
}

// Speech whose service stops after the first text (a player restarting a stuck speech-dispatcher):
// every later write to it finds no reader, yet the title's "Start" is spoken and the game quits.
TEST(ReaderProcess, SpeechWhoseServiceStopsPlaysOnAndQuits) {
    const EnglishHome home;
    vektest::ChildOptions o = home.options();
    o.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
    vektest::quit_once_said(o, "\nStart\n", 60);
    const vektest::ChildResult r = vektest::run_child({"-w", "-sr1"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.err.find("Speech is not available"), std::string::npos) << "the stub was not loaded";
    EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
}

// Speech whose service stops answering once it took the title's "Start" (a speech-dispatcher
// stopped or wedged): the window's close is a quit at once, with status 0 and the settings saved,
// though the shut-down's cancel is never answered.
TEST(ReaderProcess, SpeechThatStopsAnsweringHoldsNoQuit) {
    const EnglishHome home;
    vektest::ChildOptions o = home.options();
    o.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
    o.env["VEKTEST_SPEECHD"] = "hold-after:Start";
    vektest::quit_once_said(o, "\nStart\n", 60);
    const vektest::ChildResult r = vektest::run_child({"-w", "-sr1"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
    home.expect_saved_at_quit();
}

// Fatal errors with the speech thread running: the scene list's error while its connection waits
// for a service that never answers (the shut-down leaves that thread), and running out of memory on
// the speech thread itself (its connection's first allocation). Each ends with its message and
// status 1, never a stall or a signal.
TEST(ReaderProcess, FatalErrorsEndWhateverTheSpeechThreadDoes) {
    const EnglishHome home;
    const std::string mod = home.dir.file("mod");
    std::filesystem::create_directories(mod + "/system/scenes/inside");
    {
        SCOPED_TRACE("the scene list's error while speech waits to connect");
        vektest::ChildOptions o = home.options();
        o.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
        o.env["VEKTEST_SPEECHD"] = "hold-open";
        const vektest::ChildResult r = vektest::run_child({"-w", "-sr1", mod}, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << "-1: a signal\n" << r.err;
        EXPECT_NE(r.err.find("[Error] Could not read the scene list.\n"), std::string::npos) << r.err;
    }
    if (!VEK_GAME_ALLOCATOR) return;  // the sanitizers' run-times own the allocator in this build
    {
        SCOPED_TRACE("out of memory on the speech thread");
        vektest::ChildOptions o = home.options();
        o.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
        const std::string report = home.dir.file("failed");
        vektest::fail_allocations(o, 1, "once", "speech", report);
        const vektest::ChildResult r = vektest::run_child({"-w", "-sr1"}, o);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1) << "-1: a signal\n" << r.err;
        EXPECT_NE(r.err.find("[Error] Ran out of memory.\n"), std::string::npos) << r.err;
        EXPECT_EQ(vektest::read_file(report).rfind("other speech", 0), 0u) << vektest::read_file(report);
    }
}

}  // namespace
