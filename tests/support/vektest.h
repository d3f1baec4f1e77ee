// Helpers shared by the tests: temporary folders, the exit seam, and running the built vek as a child
// process with a home of its own.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vektest {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// What the exit seam throws in place of ending the process.
struct AppExit {
    int status;
};

// Makes app_exit throw AppExit for the lifetime of the guard.
class ExitThrows {
public:
    ExitThrows();
    ~ExitThrows();
};

struct ChildResult {
    int status = -1;  // exit status, or -1 when killed by a signal or the timeout
    bool timed_out = false;
    std::string out;
    std::string err;
    // With ChildOptions::measure_peak: the largest resident size the child had over its whole run,
    // in kB, as it reported it when it ended; -1 when it ended without reporting (killed, or never started).
    long peak_resident_kb = -1;
};

struct ChildOptions {
    std::string program = VEK_BINARY;
    std::string home;                        // HOME and the XDG folders go under it; required
    std::map<std::string, std::string> env;  // added to or replacing the child's environment
    std::vector<std::string> unset;          // removed from the child's environment
    std::string working_dir;                 // empty: the test's own
    double timeout_seconds = 60;
    // Called about every 100 ms while the child runs, with its process id and the seconds since its
    // start; returning false asks it to quit (SIGTERM, which the game takes as a window close).
    std::function<bool(int pid, double seconds)> watch;
    // Called with each piece of the child's standard output as it comes, before it is added to `out`.
    std::function<void(const std::string &piece)> output;
    // Preloads the peak probe, so that ChildResult::peak_resident_kb holds the child's own peak.
    bool measure_peak = false;
    // Stops reading the child's standard output once it holds a line, as `head -1` does: its later
    // writes there find no reader.
    bool close_output_after_first_line = false;
    // The child's standard output is a pipe left full from the start that nobody reads, as by a
    // reader program that stopped reading: every write there waits for ever. `out` stays empty.
    bool output_never_read = false;
};

// Runs `options.program` with `args` (the program's path is added as argv[0]), collects its standard
// output and standard error, and kills it after the timeout.
ChildResult run_child(const std::vector<std::string> &args, const ChildOptions &options);
// Preloads the failing allocator (support/failing_allocator.c) into the child: allocation `at`
// fails, in `mode` ("once" or "on") on `threads` ("any", "main", "others" or a thread's name), and
// the file `report` (removed first) then says on which thread the first one failed.
void fail_allocations(ChildOptions &options, long at, const char *mode, const char *threads, const std::string &report);
// Has the child asked to quit once its standard output holds `text` (a game whose reader speaks
// there says what its first screen shows: it has started and takes SIGTERM as a closed window),
// or after `seconds` without it; what `options` watched and heard before goes on as it did.
void quit_once_said(ChildOptions &options, const std::string &text, double seconds);
// Whether the process `pid` is stopped (by a signal: SIGSTOP from support/kill_at_sync.c).
bool is_stopped(int pid);
// The largest resident size the process `pid` has had, in kB (0 once it is gone).
long peak_resident_kb(int pid);

// Shuts down and resets every module to where the program stands after the test main's start-up:
// no texts, default settings, no state, nothing loaded or mounted, the game's hooks installed.
// The test main runs it before each test suite.
void reset_program_state();
// Ends what a test's own run leaves (play, the edited level, fades, state requests, input) and keeps what a suite's
// set-up shares; the test main runs it before each test.
void reset_test_state();

// Reads a whole file; empty when it cannot be read.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &content);
// The same with its blocks of zeros left as holes: an archive of hundreds of megabytes, most of them
// zeros, takes a few on disk and is written at once.
void write_sparse(const std::string &path, const std::string &content);
bool file_exists(const std::string &path);
// The names in a folder, sorted; links are named, not followed.
std::vector<std::string> folder_names(const std::string &path);

// The links that read as no file, the player's own file kept as each: to nothing, into a missing
// folder, to a named pipe, to a folder. `arrange` makes the target at `target` (the folder's path and
// the row's `name`), `unchanged` tells whether it is still as made (nothing made in its place or in
// it). A write must go through none of them.
struct UnreadableLink {
    const char *what;
    const char *name;
    void (*arrange)(const std::string &target);
    bool (*unchanged)(const std::string &target);
};
const std::vector<UnreadableLink> &unreadable_links();

// Runs `body` in a forked child whose address space may grow by at most `headroom` bytes beyond what
// this process holds now (RLIMIT_AS), and returns what `body` returned, 121 when it threw (an uncaught
// allocation failure, say), or -1 when the child died of a signal (an abort). Under the address and the
// thread sanitizer, which reserve terabytes up front, the child runs without a limit.
int run_with_headroom(size_t headroom, const std::function<int()> &body);
// Runs `body` in a forked child that has first given up the capabilities that let root read and
// write past permissions (a user has none to give up), so that a file the player may not read is one
// the child cannot read, as root too; what `body` returned, or -1 when the child died.
int run_as_player(const std::function<int()> &body);
// Inside such a child: the limit set again, `headroom` beyond what the child holds now.
void limit_headroom(size_t headroom);
// Whether the limit above is applied in this build.
bool address_space_is_measurable();
// Whether a child's peak resident size is the game's own: under ThreadSanitizer its shadow of every
// byte the game touches counts as well, several times over.
bool resident_size_is_measurable();
// A run of the game, started with `measure_peak`, held its peak resident size under `limit_kb`; the
// test is skipped where that size is not the game's own.
void expect_little_memory(const ChildResult &r, long limit_kb = 400 * 1024);

// While it lives no file may grow past zero bytes (RLIMIT_FSIZE, with SIGXFSZ ignored), so every
// write fails as on a full disk; root is bound by it too.
class FullDisk {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    unsigned long long saved_soft_;
};

// A folder marked append-only (chattr +a) on an ext4 file system of its own, a file mounted through
// a loop device: names may be added to it, none renamed or removed. Only root makes one, and only
// where loop devices and mkfs.ext4 are at hand; made() says whether it was. The folder is `relative`
// below the file system's root, and `fill` puts what it holds before it is marked.
class AppendOnlyFolder {
public:
    AppendOnlyFolder(const std::string &relative, const std::function<void(const std::string &folder)> &fill);
    ~AppendOnlyFolder();
    AppendOnlyFolder(const AppendOnlyFolder &) = delete;
    AppendOnlyFolder &operator=(const AppendOnlyFolder &) = delete;
    bool made() const { return marked_; }
    const std::string &root() const { return root_; }
    const std::string &path() const { return folder_; }

private:
    TempDir dir_;
    std::string root_, folder_;
    bool mounted_ = false, marked_ = false;
};

}  // namespace vektest
