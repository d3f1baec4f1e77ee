// A virtual X server (Xvfb) of the test's own on a free display number, stopped at destruction; and
// running a helper program (xdotool) to drive windows on it as a person would.
#pragma once

#include <string>
#include <vector>

namespace vektest {

class XServer {
public:
    // Starts Xvfb with one screen of the given size; running() is false when Xvfb is not installed
    // or would not start. `font_path`, when given, replaces the server's font path (an empty folder
    // leaves it only the fonts built into it, as on a machine without the X core fonts).
    explicit XServer(const char *screen = "1024x768x24", const char *font_path = nullptr);
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    bool running() const { return pid_ != 0; }
    const std::string &display() const { return display_; }
    // Kills the server at once (SIGKILL), as a server that crashes: its clients lose their connection.
    void die();

private:
    void stop();
    int pid_ = 0;
    std::string display_;
};

// Runs `args` (args[0] is looked up on PATH) with DISPLAY set to `display` and waits for it; its exit
// status, or -1 when it could not run.
int run_on_display(const std::string &display, const std::vector<std::string> &args);
// Runs xdotool with `args` (a shell's words) on `display` and returns what it printed, without the
// last line feed; one that a stalled server keeps waiting is stopped after 20 seconds.
std::string xdotool_output(const std::string &display, const std::string &args);
// A program's window on `display`, and where the program's logical screen lies in it (scaled whole
// into it and centred), so that a test points at the logical screen's pixels as a player would.
struct ProgramWindow {
    std::string display;
    std::string id;  // the window's, once found
    double scale = 1, left = 0, top = 0;
    // Waits up to two minutes for the first visible window of process `pid` (a sanitizer build among
    // many others has been seen to take more than a minute to show it), with a logical screen of
    // `width` x `height` pixels; whether it came.
    bool find(int pid, int width, int height);
    // The pointer over logical pixel (x, y), then a moment for the program's next tick to see it.
    void point(int x, int y) const;
};
// Starts it without waiting (reaped by a later call of reap_helpers).
void start_on_display(const std::string &display, const std::vector<std::string> &args);
void reap_helpers();

// For a test whose program showed no window on `display` in time: the windows the server has, with
// their names (a message box shows there), and where each of the program's threads waits.
std::string display_report(const std::string &display, int pid);

}  // namespace vektest
