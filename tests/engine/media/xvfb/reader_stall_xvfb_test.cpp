// The built game in a real window while whoever takes the screen reader's texts stops answering: a
// real speech-dispatcher stopped (SIGSTOP) at the title or before the game starts, the stub client
// library that stops answering the same ways, and a reader of standard output that stopped reading
// (its pipe full from the start). Each time the game goes on drawing and taking keys (two
// screenshots, one asked for after the other), and quits on Escape at once, with status 0 and its
// settings saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "game_session.h"

extern char **environ;

namespace {

using namespace xgame;

std::string find_program(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= folders.size();) {
        size_t end = folders.find(':', at);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// A speech-dispatcher of the test's own, as a desktop runs it but with no sound server: its sound
// goes to libao's null driver, and it listens on a socket in a folder of its own that the game is
// pointed at (SPEECHD_ADDRESS). Its log, at the most detailed level, shows each text it was given.
class SpeechDaemon {
public:
    SpeechDaemon() {
        const std::string program = find_program("speech-dispatcher");
        if (program.empty()) {
            why_not_ = "speech-dispatcher is not installed (tools/install-deps.sh)";
            return;
        }
        vektest::write_file(dir_.file("home/.libao"), "default_driver=null\n");
        vektest::write_file(dir_.file("conf/speechd.conf"), "AudioOutputMethod \"libao\"\n");
        std::filesystem::create_directories(dir_.file("run"));
        std::filesystem::create_directories(dir_.file("log"));
        socket_ = dir_.file("socket");
        std::vector<std::string> words = {program, "-s", "-t", "0", "-C", dir_.file("conf"), "-c", "unix_socket",
                                          "-S", socket_, "-P", dir_.file("pid"), "-L", dir_.file("log"), "-l", "5"};
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env_strings = {"HOME=" + dir_.file("home"), "XDG_RUNTIME_DIR=" + dir_.file("run"),
                                                "XDG_CONFIG_HOME=" + dir_.file("home/.config")};
        for (char **e = environ; *e; e++) {
            const std::string entry = *e;
            if (entry.rfind("PATH=", 0) == 0 || entry.rfind("LANG=", 0) == 0) env_strings.push_back(entry);
        }
        std::vector<char *> envp;
        for (std::string &e : env_strings) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, dir_.file("output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            why_not_ = "speech-dispatcher could not be started";
            return;
        }
        pid_ = pid;
        // Up when its socket is there, or it gave up (no output module, no sound, say).
        wait_for([&] { return std::filesystem::exists(socket_) || ended(); });
        if (ended() || !std::filesystem::exists(socket_)) {
            why_not_ = "speech-dispatcher would not start here:\n" + vektest::read_file(dir_.file("output"));
            end();
        }
    }
    ~SpeechDaemon() { end(); }
    SpeechDaemon(const SpeechDaemon &) = delete;
    SpeechDaemon &operator=(const SpeechDaemon &) = delete;

    bool running() const { return pid_ != 0; }
    const std::string &why_not() const { return why_not_; }
    std::string address() const { return "unix_socket:" + socket_; }
    // Whether a client gave it `text` to speak.
    bool given(const std::string &text) const {
        return vektest::read_file(dir_.file("log/speech-dispatcher.log")).find("Queueing message |" + text + "|") !=
               std::string::npos;
    }
    // It answers nothing from now on, until its end.
    void stop() const {
        if (pid_ > 0) kill(pid_, SIGSTOP);
    }

private:
    // Whether it has ended (reaped; never started counts as ended).
    bool ended() {
        if (pid_ == 0) return true;
        if (waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        pid_ = 0;
        return true;
    }
    void end() {
        if (pid_ == 0) return;
        kill(pid_, SIGCONT);
        kill(pid_, SIGTERM);
        if (!wait_for([&] { return ended(); }, 20)) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

    vektest::TempDir dir_;
    std::string socket_;
    std::string why_not_;
    pid_t pid_ = 0;
};

// When the texts stop being taken.
enum class Stall {
    AT_TITLE,      // once the title's "Start" was taken: the next text waits for ever
    BEFORE_START,  // from the start: the connection, or the first text, waits for ever
};

// Plays the session: once it is `ready`, `stall` runs (stopping the daemon, say); at the title Right
// hands the reader a new text, then two screenshots show the game still draws and takes keys, and
// Escape quits (pressed again while the logo may still be up). What went wrong, or "".
std::string play_through_stall(Session &session, Stall when, const std::function<void()> &stall) {
    shots_home = session.home.path();
    std::string stuck;
    session.run([&](const std::string &display, Sight &) {
        if (stall) stall();
        if (when == Stall::AT_TITLE) keys(display, "key", "Right");
        // The second is asked for once the first came: a game held by the new text may still take
        // a key pumped with Right, never one after.
        for (int n = 0; n < 2; n++) {
            if (!screenshot(display, n)) {
                stuck = "no screenshot " + std::to_string(n) + ": the game stopped drawing or taking keys";
                return;
            }
        }
        for (int tries = 0; tries < 20 && !session.gone; tries++) {
            keys(display, "key", "Escape");
            wait_for([&] { return session.gone.load(); }, 3);
        }
        if (!session.gone) stuck = "Escape did not quit";
    });
    return stuck;
}

void expect_quit_with_settings_saved(const Session &session, const std::string &stuck) {
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << "never ready\n" << r.err;
    EXPECT_EQ(stuck, "") << r.err;
    EXPECT_TRUE(session.ended_by_itself);
    EXPECT_EQ(r.status, 0) << "-1: a signal\n" << r.err;
    // The window's size is chosen after the settings were first written: it is in them from the quit.
    const std::string saved = vektest::read_file(session.home.file(".local/share/veltrano/tarvine/options.ini"));
    EXPECT_EQ(saved.find("\nwidth=0\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nwidth="), std::string::npos) << saved;
}

bool window_shown(const std::string &display, Sight &) { return !game_windows(display).empty(); }

#define SKIP_WITHOUT_X(session)                                                                  \
    if (!(session).server.running()) GTEST_SKIP() << "Xvfb is not installed";                    \
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)"

TEST(ReaderStallUnderX, SpeechDispatcherStoppedAtTheTitle) {
    Session session;
    SKIP_WITHOUT_X(session);
    const SpeechDaemon daemon;
    if (!daemon.running()) GTEST_SKIP() << daemon.why_not();
    session.args = {"-w", "-sr1"};
    session.env["SPEECHD_ADDRESS"] = daemon.address();
    session.ready = [&](const std::string &, Sight &) { return daemon.given("Start"); };
    const std::string stuck = play_through_stall(session, Stall::AT_TITLE, [&] { daemon.stop(); });
    expect_quit_with_settings_saved(session, stuck);
}

TEST(ReaderStallUnderX, SpeechDispatcherStoppedBeforeTheGameStarts) {
    Session session;
    SKIP_WITHOUT_X(session);
    const SpeechDaemon daemon;
    if (!daemon.running()) GTEST_SKIP() << daemon.why_not();
    daemon.stop();
    session.args = {"-w", "-sr1"};
    session.env["SPEECHD_ADDRESS"] = daemon.address();
    session.ready = window_shown;
    const std::string stuck = play_through_stall(session, Stall::BEFORE_START, nullptr);
    expect_quit_with_settings_saved(session, stuck);
    EXPECT_EQ(session.result.err.find("Speech is not available"), std::string::npos) << "no fallback: it waits";
}

// The stub client library (tests/support/speechd_stub.c), whose calls wait for a reply that never
// comes: after it took "Start" (it says so on standard output), and from its connection on.
void stub_stops_answering(Session &session, Stall when) {
    session.args = {"-w", "-sr1"};
    session.env["LD_LIBRARY_PATH"] = VEK_SPEECHD_STUB_DIR;
    session.env["VEKTEST_SPEECHD"] = when == Stall::AT_TITLE ? "hold-after:Start" : "hold-open";
    if (when == Stall::BEFORE_START) session.ready = window_shown;
    const std::string stuck = play_through_stall(session, when, nullptr);
    expect_quit_with_settings_saved(session, stuck);
    EXPECT_EQ(session.result.err.find("Speech is not available"), std::string::npos) << "the stub was not loaded";
}

TEST(ReaderStallUnderX, SpeechClientThatStopsAnsweringAtTheTitle) {
    Session session;
    SKIP_WITHOUT_X(session);
    stub_stops_answering(session, Stall::AT_TITLE);
}

TEST(ReaderStallUnderX, SpeechClientWhoseConnectionNeverAnswers) {
    Session session;
    SKIP_WITHOUT_X(session);
    stub_stops_answering(session, Stall::BEFORE_START);
}

TEST(ReaderStallUnderX, StandardOutputNobodyReads) {
    Session session;
    SKIP_WITHOUT_X(session);
    session.args = {"-w", "-sr4"};
    session.output_never_read = true;
    session.ready = window_shown;
    const std::string stuck = play_through_stall(session, Stall::BEFORE_START, nullptr);
    expect_quit_with_settings_saved(session, stuck);
}

}  // namespace
