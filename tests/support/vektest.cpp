/*
 * Shared helpers for the test programs: self-cleaning temporary folders, file helpers including
 * sparse files, and conditions that make the filesystem or memory fail. Those conditions are a
 * zero file-size limit, a capped address space in a forked child, an append-only loop-mounted
 * folder and dropped file-access capabilities. run_child starts the game with a controlled
 * environment and collects its output, exit status and, through a preloaded probe, its peak
 * memory. fail_allocations and quit_once_said only fill a ChildOptions for a later run_child;
 * quit_once_said wraps any output and watch callbacks already set. Forked helpers answer with the
 * child's exit status, and -1 when the child did not exit normally.
 */
#include "vektest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "engine/core/app.h"

extern char **environ;

namespace vektest {

// mkdtemp replaces the XXXXXX in place, so it gets a writable NUL-terminated copy of the pattern;
// a failure throws, so a TempDir never exists without its folder.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vektest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

// Every filesystem call reports through ec, so a failure leaves files behind instead of throwing
// from a destructor.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may take write permission away from folders; give it back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // Each entry gets owner rights when it is visited, before increment descends into it, so a
        // folder made unreadable can be opened again by the time the iterator enters it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    }
    std::filesystem::remove_all(path_, ec);
}

namespace {
// The exit hook ExitThrows installs: the status the engine exits with comes back as an AppExit
// exception.
[[noreturn]] void throw_exit(int status) { throw AppExit{status}; }
}  // namespace

ExitThrows::ExitThrows() { app_set_exit_hook(throw_exit); }
ExitThrows::~ExitThrows() { app_set_exit_hook(nullptr); }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Zero 4096-byte blocks are skipped, leaving holes. For 10000 bytes that are zero except bytes
// 4096 to 8191, only one 4096-byte write happens, at offset 4096, and the last 1808-byte block is
// never written.
void write_sparse(const std::string &path, const std::string &content) {
    constexpr size_t BLOCK = 4096;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (size_t at = 0; at < content.size(); at += BLOCK) {
            const size_t n = std::min(BLOCK, content.size() - at);
            const char *block = content.data() + at;
            if (std::all_of(block, block + n, [](char c) { return c == '\0'; })) continue;
            out.seekp(static_cast<std::streamoff>(at));
            out.write(block, static_cast<std::streamsize>(n));
        }
    }
    std::filesystem::resize_file(path, content.size());
}

bool file_exists(const std::string &path) { return std::filesystem::exists(path); }

// Names come back sorted so tests can compare them whole; a missing or unreadable folder gives an
// empty list through ec.
std::vector<std::string> folder_names(const std::string &path) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(path, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<UnreadableLink> &unreadable_links() {
    namespace fs = std::filesystem;
    // Each case gives a target name, a function that prepares that target at a path, and one that
    // checks it is in that state. The first two prepare nothing, so nothing exists where the link
    // points.
    static const std::vector<UnreadableLink> links = {
        {"a link to nothing", "nothing", [](const std::string &) {},
         [](const std::string &t) { return !fs::exists(fs::symlink_status(t)); }},
        {"a link into a missing folder", "gone/nothing", [](const std::string &) {},
         [](const std::string &t) { return !fs::exists(fs::symlink_status(fs::path(t).parent_path())); }},
        {"a link to a named pipe", "pipe",
         [](const std::string &t) {
             fs::create_directories(fs::path(t).parent_path());
             if (mkfifo(t.c_str(), 0600) != 0) throw std::runtime_error("no named pipe at " + t);
         },
         [](const std::string &t) { return fs::is_fifo(t); }},
        {"a link to a folder", "folder", [](const std::string &t) { fs::create_directories(t); },
         [](const std::string &t) { return fs::is_directory(t) && fs::is_empty(t); }},
    };
    return links;
}

// Both sanitizers reserve large shadow regions, so an address-space cap says nothing about the
// game's own use.
bool address_space_is_measurable() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

bool resident_size_is_measurable() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

// The report is checked before the skip, so a game that reports no peak (0 or -1) still fails in
// builds without a bound.
void expect_little_memory(const ChildResult &r, long limit_kb) {
    EXPECT_GT(r.peak_resident_kb, 0) << "the game did not report its peak memory";
    if (!resident_size_is_measurable()) GTEST_SKIP() << "no bound on the resident size in this build";
    EXPECT_LT(r.peak_resident_kb, limit_kb);
}

namespace {
// The first statm field is the total program size in pages; an unreadable file gives 0.
size_t address_space_in_use() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    if (f) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}
}  // namespace

// Lowers only the soft limit, in the calling process and for good: 300 MB in use and a headroom of
// 64 MB give a 364 MB cap. A limit the kernel refuses ends the process with 120.
void limit_headroom(size_t headroom) {
    if (!address_space_is_measurable()) return;
    rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = address_space_in_use() + headroom;
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(120);
}

int run_with_headroom(size_t headroom, const std::function<int()> &body) {
    // Buffered output is flushed before the fork, so parent and child do not each write the same
    // pending text.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        limit_headroom(headroom);
        // An exception must end the child here, or the child would go on running the tests.
        int status = 121;
        try {
            status = body();
        } catch (...) {
        }
        // _exit skips the exit handlers and static destructors the child inherited from the test
        // program.
        _exit(status);
    }
    int status = 0;
    // Returns -1 when fork fails or the child ends by a signal; 120 means the limit could not be
    // set and 121 means body threw.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

namespace {
// A path in single quotes for the shell; the test's own temporary paths hold no quote.
std::string shell_quoted(const std::string &path) { return "'" + path + "'"; }
}  // namespace

// The command name in parentheses may itself hold spaces or ')', so the last ')' is found. The
// state letter sits two characters on: in "1234 (game) T 1" that is index 12.
bool is_stopped(int pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

AppendOnlyFolder::AppendOnlyFolder(const std::string &relative,
                                   const std::function<void(const std::string &folder)> &fill) {
    namespace fs = std::filesystem;
    // Runs only as root and only sets mounted_ once both mkfs and mount succeed; otherwise nothing
    // is mounted and folder_ stays unset.
    if (geteuid() != 0) return;
    const std::string image = dir_.file("image");
    root_ = dir_.file("root");
    fs::create_directories(root_);
    write_file(image, "");
    // 8u << 20 is 8388608 bytes, an 8 MiB image.
    fs::resize_file(image, 8u << 20);
    const std::string make = "mkfs.ext4 -q -F " + shell_quoted(image) + " >/dev/null 2>&1 && mount -o loop " +
                             shell_quoted(image) + " " + shell_quoted(root_) + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    mounted_ = true;
    folder_ = root_ + "/" + relative;
    fs::create_directories(folder_);
    // The fill runs before chattr +a, since afterwards entries in the folder can no longer be
    // removed or renamed.
    if (fill) fill(folder_);
    marked_ = std::system(("chattr +a " + shell_quoted(folder_) + " >/dev/null 2>&1").c_str()) == 0;
}

// The lazy umount -l is the fallback for a busy mount; dir_ is destroyed after this body, so the
// image file goes only after the unmount.
AppendOnlyFolder::~AppendOnlyFolder() {
    if (!mounted_) return;
    if (marked_) (void)!std::system(("chattr -a " + shell_quoted(folder_) + " >/dev/null 2>&1").c_str());
    (void)!std::system(
        ("umount " + shell_quoted(root_) + " >/dev/null 2>&1 || umount -l " + shell_quoted(root_) + " >/dev/null 2>&1")
            .c_str());
}

FullDisk::FullDisk() {
    // With a soft RLIMIT_FSIZE of 0 a write that would grow a file fails with EFBIG. SIGXFSZ is
    // ignored because its default action ends the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    saved_soft_ = limit.rlim_cur;
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = saved_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    // Puts the default action back, not whatever handler was there before.
    signal(SIGXFSZ, SIG_DFL);
}

namespace {

// Writes until the pipe holds no byte more; a write there waits afterwards.
void fill_pipe(int write_end) {
    // Non-blocking, so the loops stop at EAGAIN instead of waiting.
    const int flags = fcntl(write_end, F_GETFL);
    fcntl(write_end, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, '.');
    while (write(write_end, block.data(), block.size()) > 0) {
    }
    // A 4096-byte write is refused outright when less than that is free, so single bytes fill what
    // remains.
    while (write(write_end, ".", 1) == 1) {
    }
    // The old flags come back so the child's writes to the full pipe wait.
    fcntl(write_end, F_SETFL, flags);
}

}  // namespace

ChildResult run_child(const std::vector<std::string> &args, const ChildOptions &options) {
    if (options.home.empty()) throw std::runtime_error("run_child needs a home");

    // The child's environment starts as a copy of this process's, overridden below.
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; e++) {
        const char *eq = std::strchr(*e, '=');
        if (eq) env[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
    }
    env["HOME"] = options.home;
    env["XDG_CONFIG_HOME"] = options.home + "/.config";
    env["XDG_DATA_HOME"] = options.home + "/.local/share";
    env["XDG_CACHE_HOME"] = options.home + "/.cache";
    env["XDG_RUNTIME_DIR"] = options.home + "/.run";
    env["SDL_VIDEODRIVER"] = "dummy";
    env["SDL_AUDIODRIVER"] = "dummy";
    env.erase("DISPLAY");
    env.erase("WAYLAND_DISPLAY");
    // options.unset is applied before options.env, so a name in both ends up set.
    for (const auto &name : options.unset) env.erase(name);
    for (const auto &[name, value] : options.env) env[name] = value;
    std::filesystem::create_directories(options.home + "/.run");
    // The runtime folder is kept owner-only (0700).
    chmod((options.home + "/.run").c_str(), 0700);
    std::string peak_file;
    if (options.measure_peak) {
        // Each run gets its own peak file. A stale one is removed because the probe only creates
        // the file and writes nothing if one exists.
        static int runs = 0;
        peak_file = options.home + "/.run/peak." + std::to_string(++runs);
        std::filesystem::remove(peak_file);
        env["VEKTEST_PEAK_FILE"] = peak_file;
        const std::string preload = env["LD_PRELOAD"];
        env["LD_PRELOAD"] = preload.empty() ? VEK_PEAK_PROBE : std::string(VEK_PEAK_PROBE) + ":" + preload;
        // The sanitizers' runtime wants to come first among the libraries; the probe only reads a file.
        const std::string asan = env["ASAN_OPTIONS"];
        env["ASAN_OPTIONS"] = asan.empty() ? "verify_asan_link_order=0" : asan + ":verify_asan_link_order=0";
    }

    // envp and argv point into these strings, which must live until posix_spawn returns.
    std::vector<std::string> env_strings;
    for (const auto &[name, value] : env) env_strings.push_back(name + "=" + value);
    std::vector<char *> envp;
    for (auto &s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings{options.program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int out_pipe[2], err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    // The stdout pipe is filled before the spawn, so the child's first write to it waits. Its read
    // end is never polled and stays open until after waitpid, so those writes wait instead of
    // finding no reader.
    if (options.output_never_read) fill_pipe(out_pipe[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    if (!options.working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, options.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write ends so a read returns 0 once the child, and what it starts,
    // close theirs.
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        throw std::runtime_error("posix_spawn failed: " + options.program);
    }

    ChildResult result;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long>(options.timeout_seconds * 1000));
    pollfd fds[2] = {{options.output_never_read ? -1 : out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_count = options.output_never_read ? 1 : 2;
    char buffer[4096];
    const auto started = std::chrono::steady_clock::now();
    bool watching = static_cast<bool>(options.watch);
    while (open_count > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        // At the deadline the child is killed and the result status becomes -1.
        if (left <= 0) {
            kill(pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (watching) {
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - started;
            // Once watch answers false the child gets one SIGTERM, and the loop still reads until
            // both pipes close.
            if (!options.watch(static_cast<int>(pid), since.count())) {
                kill(pid, SIGTERM);
                watching = false;
            }
        }
        // While watching, poll waits at most 100 ms, so watch is asked about that often.
        const int wait_ms = watching ? static_cast<int>(std::min<long>(left, 100)) : static_cast<int>(left);
        if (poll(fds, 2, wait_ms) < 0) continue;
        for (int i = 0; i < 2; i++) {
            // POLLHUP and POLLERR also lead to a read, whose 0 or error closes that pipe.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                if (i == 0 && options.output) options.output(std::string(buffer, static_cast<size_t>(n)));
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
            // Closing stdout after its first newline leaves later writes to it with no reader.
            if (n <= 0 || (i == 0 && options.close_output_after_first_line && result.out.find('\n') != std::string::npos)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    for (auto &fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (options.output_never_read) close(out_pipe[0]);
    // A timeout or a death by signal gives -1.
    result.status = (!result.timed_out && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    if (!peak_file.empty()) {
        std::ifstream peak(peak_file);
        // A missing or unreadable peak file gives -1.
        if (!(peak >> result.peak_resident_kb)) result.peak_resident_kb = -1;
    }
    return result;
}

void fail_allocations(ChildOptions &options, long at, const char *mode, const char *threads, const std::string &report) {
    // A stale report must go: the allocator fails nothing in a process started while the report
    // file exists. LD_PRELOAD is replaced whole.
    std::remove(report.c_str());
    options.env["LD_PRELOAD"] = VEK_FAILING_ALLOCATOR;
    options.env["VEKTEST_FAIL_AT"] = std::to_string(at);
    options.env["VEKTEST_FAIL_MODE"] = mode;
    options.env["VEKTEST_FAIL_THREADS"] = threads;
    options.env["VEKTEST_FAIL_REPORT"] = report;
}

void quit_once_said(ChildOptions &options, const std::string &text, double seconds) {
    // heard is shared so the output and watch callbacks, each a copy stored in options, see the
    // same text.
    const auto heard = std::make_shared<std::string>();
    options.output = [heard, before = options.output](const std::string &piece) {
        if (before) before(piece);
        *heard += piece;
    };
    // Stops the child once text appears anywhere in stdout, even across pieces, once seconds have
    // passed, or once an earlier watch answers false.
    options.watch = [heard, text, seconds, before = options.watch](int pid, double at) {
        if (before && !before(pid, at)) return false;
        return heard->find(text) == std::string::npos && at < seconds;
    };
    // The deadline is kept at least 30 seconds past the watch limit so the kill does not come
    // first.
    options.timeout_seconds = std::max(options.timeout_seconds, seconds + 30);
}

// Reads VmHWM of a live process; 0 if the process or field is not found.
long peak_resident_kb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string word; status >> word;) {
        if (word == "VmHWM:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

int run_as_player(const std::function<int()> &body) {
    const pid_t pid = fork();
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0) _exit(120);
        // Both capabilities are below 32, so only the first word of the sets is changed; file
        // permission checks then apply even when running as root. A failing capget or capset ends
        // the child with 120.
        data[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        if (syscall(SYS_capset, &header, data) != 0) _exit(120);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace vektest
