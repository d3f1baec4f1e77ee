#include "xserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

extern char **environ;

namespace vektest {

XServer::XServer(const char *screen, const char *font_path) {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    // Xvfb picks a free display itself and writes its number into the pipe, so test programs that run
    // side by side never race for one.
    int fds[2];
    if (pipe(fds) != 0) return;
    char fd_text[16];
    std::snprintf(fd_text, sizeof fd_text, "%d", fds[1]);
    // -noreset: a server resets when its last client leaves, and a client that connects meanwhile
    // (the game while xdotool looks for its window) may be refused; the game then shows only the
    // message box of a failed start.
    std::vector<const char *> argv = {"Xvfb", "-displayfd", fd_text, "-screen", "0",
                                      screen, "-nolisten",  "tcp",   "-noreset"};
    if (font_path) {
        argv.push_back("-fp");
        argv.push_back(font_path);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char **>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string number;
    pollfd p = {fds[0], POLLIN, 0};
    // On a machine busy with other test programs a server has been seen to take more than ten
    // seconds to come up.
    while (poll(&p, 1, 60000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stop();
        return;
    }
    display_ = ":" + number;
}

XServer::~XServer() { stop(); }

void XServer::die() {
    if (!pid_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
}

void XServer::stop() {
    if (!pid_) return;
    kill(pid_, SIGTERM);
    // A busy Xvfb has been seen to sit on SIGTERM for minutes: after ten seconds it is killed.
    bool gone = false;
    for (int i = 0; i < 100 && !gone; i++) {
        gone = waitpid(pid_, nullptr, WNOHANG) == pid_;
        if (!gone) usleep(100000);
    }
    if (!gone) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = 0;
}

namespace {

pid_t spawn_on_display(const std::string &display, const std::vector<std::string> &args) {
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; e++) {
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env_strings.emplace_back(*e);
    }
    env_strings.push_back("DISPLAY=" + display);
    std::vector<char *> env;
    for (std::string &s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<char *> argv;
    std::vector<std::string> copies = args;
    for (std::string &s : copies) argv.push_back(s.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return 0;
    return pid;
}

}  // namespace

int run_on_display(const std::string &display, const std::vector<std::string> &args) {
    const pid_t pid = spawn_on_display(display, args);
    if (!pid) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string xdotool_output(const std::string &display, const std::string &args) {
    const std::string command = "DISPLAY=" + display + " timeout 20 xdotool " + args + " 2>/dev/null";
    std::string out;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool ProgramWindow::find(int pid, int width, int height) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (id.empty() && std::chrono::steady_clock::now() < end) {
        const std::string found = xdotool_output(display, "search --onlyvisible --pid " + std::to_string(pid));
        id = found.substr(0, found.find('\n'));
        if (id.empty()) usleep(100000);
    }
    if (id.empty()) return false;
    int ww = 0, wh = 0;
    const std::string shell = xdotool_output(display, "getwindowgeometry --shell " + id);
    std::sscanf(shell.c_str() + shell.find("WIDTH="), "WIDTH=%d", &ww);
    std::sscanf(shell.c_str() + shell.find("HEIGHT="), "HEIGHT=%d", &wh);
    scale = std::min(ww / double(width), wh / double(height));
    left = (ww - width * scale) / 2;
    top = (wh - height * scale) / 2;
    return ww > 0;
}

void ProgramWindow::point(int x, int y) const {
    xdotool_output(display, "mousemove --window " + id + " " + std::to_string(int(left + (x + 0.5) * scale)) + " " +
                                std::to_string(int(top + (y + 0.5) * scale)));
    usleep(300000);
}

void start_on_display(const std::string &display, const std::vector<std::string> &args) {
    spawn_on_display(display, args);
}

void reap_helpers() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

namespace {

std::string shell_output(const std::string &command) {
    std::string out;
    if (FILE *pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        pclose(pipe);
    }
    return out;
}

std::string first_line(const std::string &path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::string display_report(const std::string &display, int pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string report =
        "windows on " + display + ":\n" +
        shell_output("DISPLAY=" + display + " timeout 20 xwininfo -root -tree | grep -E '^ +0x' | head -12");
    if (!std::filesystem::exists(proc)) return report + "process " + std::to_string(pid) + " is gone\n";
    // Its threads by name and what the kernel has them wait on, like ones counted once.
    std::map<std::string, int> waits;
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator(proc + "/task", error)) {
        const std::string at = task.path().string();
        waits[first_line(at + "/comm") + " in " + first_line(at + "/wchan")]++;
    }
    report += "threads:";
    for (const auto &[wait, count] : waits) report += " " + std::to_string(count) + " " + wait + ";";
    report += "\n";
    // Where a debugger may attach (as root, or where ptrace is open): the main thread's stack.
    if (access("/usr/bin/gdb", X_OK) == 0)
        report += shell_output("timeout 60 gdb -p " + std::to_string(pid) +
                               " -batch -ex 'set print frame-arguments none' -ex 'thread apply 1 bt 16'"
                               " | grep -E '^#' | cut -c1-160");
    return report;
}

}  // namespace vektest
