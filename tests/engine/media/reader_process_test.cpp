// The built game's screen reader when whoever reads its texts goes away (the end of a pipe, the
// speech service): the writes fail unheard and the game plays on, quitting as it always does.
#include <gtest/gtest.h>

#include <string>

#include "vektest.h"

namespace {

// `vek -sr4 | head -1`: the reader's later lines and the empty line of its shut-down go to a pipe
// nobody reads. The game quits with status 0, its settings saved at the quit (the window's size,
// chosen after the settings were first written, is in them).
TEST(ReaderProcess, StandardOutputWithoutAReaderPlaysOnAndQuits) {
    vektest::TempDir home;
    const std::string options_file = home.file(".local/share/veltrano/tarvine/options.ini");
    vektest::write_file(options_file, "[gameplay]\nlanguage=english\n");
    vektest::ChildOptions o;
    o.home = home.path();
    o.close_output_after_first_line = true;
    // Asked to quit only once the reader was cut off, so its shut-down writes after that.
    std::string heard;
    o.output = [&heard](const std::string &piece) { heard += piece; };
    o.watch = [&heard](int, double) { return heard.find('\n') == std::string::npos; };
    const vektest::ChildResult r = vektest::run_child({"-w", "-sr4"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
    const std::string saved = vektest::read_file(options_file);
    EXPECT_EQ(saved.find("\nwidth=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nwidth="), std::string::npos) << saved;
}

// Speech whose service stops after the first text (a player restarting a stuck speech-dispatcher):
// every later write to it finds no reader, yet the title's "Start" is spoken and the game quits.
TEST(ReaderProcess, SpeechWhoseServiceStopsPlaysOnAndQuits) {
    vektest::TempDir home;
    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    vektest::ChildOptions o;
    o.home = home.path();
    o.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
    vektest::quit_once_said(o, "\nStart\n", 60);
    const vektest::ChildResult r = vektest::run_child({"-w", "-sr1"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.err.find("Speech is not available"), std::string::npos) << "the stub was not loaded";
    EXPECT_NE(r.out.find("\nStart\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
}

}  // namespace
