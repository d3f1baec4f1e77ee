// Replacing a file whole: what may be replaced (protected files, unreadable files, files their reader
// refused, links and chains of them, folders, files under temporary-looking names, folders that keep
// their names), the permissions the new file gets, a name or the target itself swapped before the
// replacement, what a save killed at each step leaves, and two processes saving one file. Each runs both
// ways: with the new file unnamed until the end, and as on a file system that makes no unnamed files.
// The cases hold for root as for a user: a protected file, or folder, is one whose owner took the
// write permission away, which binds root here too; an unreadable file is tried in a child without
// the capabilities that let root read it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/replace.h"
#include "vektest.h"

namespace {

namespace fs = std::filesystem;

// The whole road as a writer takes it: begin, the bytes into the temporary file, commit.
int replace_with(const std::string &path, const std::string &bytes) {
    ReplaceJob job;
    const int begun = replace_begin(path.c_str(), &job);
    if (begun != REPLACE_OK) return begun;
    if (!replace_write(job.fd, bytes.data(), bytes.size())) {
        replace_abort(&job);
        return -1;
    }
    return replace_commit(&job);
}

unsigned mode_of(const std::string &path) { return static_cast<unsigned>(fs::status(path).permissions()) & 07777u; }

// The two ways a job takes: an unnamed file, or a named one from the start.
enum Way { UNNAMED, NAMED };
const char *way_name(Way way) { return way == UNNAMED ? "unnamed until the end" : "named from the start"; }

class Replace : public testing::Test {
protected:
    vektest::TempDir dir;
    mode_t saved_umask = 0;
    void SetUp() override { saved_umask = umask(022); }
    void TearDown() override {
        umask(saved_umask);
        replace_set_unnamed_refused(false);
        replace_set_named_hook(nullptr);
    }
    std::string file(const std::string &name) const { return dir.file(name); }
    static void take(Way way) { replace_set_unnamed_refused(way == NAMED); }
};

// Whether `name` has the form of the job's own fresh names for `base`: ".<base>.XXXXXXXX.tmp".
bool is_fresh_name(const std::string &name, const std::string &base) {
    return name.size() == base.size() + 14 && name.rfind("." + base + ".", 0) == 0 && name.substr(name.size() - 4) == ".tmp";
}

TEST_F(Replace, WhatIsReplacedAndWhatStays) {
    struct Case {
        const char *name;
        void (*arrange)(const std::string &folder);
        const char *path;  // inside the folder
        int result;
        const char *written;                 // the file that then holds "new", or null
        std::vector<std::string> afterwards;  // every name in the folder afterwards
    };
    const Case cases[] = {
        {"a new file", [](const std::string &) {}, "a.vek", REPLACE_OK, "a.vek", {"a.vek"}},
        {"an old file", [](const std::string &f) { vektest::write_file(f + "/a.vek", "old"); }, "a.vek", REPLACE_OK,
         "a.vek", {"a.vek"}},
        {"a file its owner made read-only",
         [](const std::string &f) {
             vektest::write_file(f + "/a.vek", "old");
             chmod((f + "/a.vek").c_str(), 0444);
         },
         "a.vek", REPLACE_PROTECTED, nullptr, {"a.vek"}},
        {"a link to a file: the file is written, the link stays",
         [](const std::string &f) {
             vektest::write_file(f + "/real.vek", "old");
             fs::create_symlink("real.vek", f + "/a.vek");
         },
         "a.vek", REPLACE_OK, "real.vek", {"a.vek", "real.vek"}},
        {"a link to a link in another folder",
         [](const std::string &f) {
             vektest::write_file(f + "/sub/real.vek", "old");
             fs::create_symlink(f + "/sub/real.vek", f + "/sub/mid.vek");
             fs::create_symlink("sub/mid.vek", f + "/a.vek");
         },
         "a.vek", REPLACE_OK, "sub/real.vek", {"a.vek", "sub"}},
        // Read, such a link gives no file; a write makes none through it either.
        {"a link to a missing file",
         [](const std::string &f) { fs::create_symlink("made.vek", f + "/a.vek"); }, "a.vek", REPLACE_DANGLING, nullptr,
         {"a.vek"}},
        {"a link to a missing file in a missing folder",
         [](const std::string &f) { fs::create_symlink("gone/made.vek", f + "/a.vek"); }, "a.vek", REPLACE_DANGLING,
         nullptr, {"a.vek"}},
        {"a link to a named pipe",
         [](const std::string &f) {
             mkfifo((f + "/pipe").c_str(), 0600);
             fs::create_symlink("pipe", f + "/a.vek");
         },
         "a.vek", REPLACE_NOT_A_FILE, nullptr, {"a.vek", "pipe"}},
        {"a link to a folder",
         [](const std::string &f) {
             fs::create_directories(f + "/sub");
             fs::create_symlink("sub", f + "/a.vek");
         },
         "a.vek", REPLACE_NOT_A_FILE, nullptr, {"a.vek", "sub"}},
        {"a link to a read-only file",
         [](const std::string &f) {
             vektest::write_file(f + "/real.vek", "old");
             chmod((f + "/real.vek").c_str(), 0444);
             fs::create_symlink("real.vek", f + "/a.vek");
         },
         "a.vek", REPLACE_PROTECTED, nullptr, {"a.vek", "real.vek"}},
        {"links in a circle",
         [](const std::string &f) {
             fs::create_symlink("b.vek", f + "/a.vek");
             fs::create_symlink("a.vek", f + "/b.vek");
         },
         "a.vek", REPLACE_LINKS, nullptr, {"a.vek", "b.vek"}},
        {"a folder", [](const std::string &f) { fs::create_directories(f + "/a.vek/inside"); }, "a.vek",
         REPLACE_NOT_A_FILE, nullptr, {"a.vek"}},
        {"leftovers under the old temporary names are not touched",
         [](const std::string &f) {
             vektest::write_file(f + "/a.vek.tmp", "someone's");
             fs::create_directory(f + "/.a.vek.tmp");
         },
         "a.vek", REPLACE_OK, "a.vek", {".a.vek.tmp", "a.vek", "a.vek.tmp"}},
        // The save replaces the name: another hard link keeps the old contents.
        {"a file with another hard link",
         [](const std::string &f) {
             vektest::write_file(f + "/a.vek", "old");
             fs::create_hard_link(f + "/a.vek", f + "/other.vek");
         },
         "a.vek", REPLACE_OK, "a.vek", {"a.vek", "other.vek"}},
        {"a missing folder", [](const std::string &) {}, "none/a.vek", REPLACE_NO_TEMP, nullptr, {}},
        // The rename would replace the file all the same, so a folder its owner made read-only
        // keeps its files, and gets no new ones, also from root.
        {"an old file in a folder its owner made read-only",
         [](const std::string &f) {
             vektest::write_file(f + "/a.vek", "old");
             chmod(f.c_str(), 0555);
         },
         "a.vek", REPLACE_PROTECTED, nullptr, {"a.vek"}},
        {"a new file in a folder its owner made read-only", [](const std::string &f) { chmod(f.c_str(), 0555); },
         "a.vek", REPLACE_PROTECTED, nullptr, {}},
        {"a link into a folder its owner made read-only",
         [](const std::string &f) {
             vektest::write_file(f + "/sub/real.vek", "old");
             chmod((f + "/sub").c_str(), 0555);
             fs::create_symlink("sub/real.vek", f + "/a.vek");
         },
         "a.vek", REPLACE_PROTECTED, nullptr, {"a.vek", "sub"}},
        {"a folder only others may write is still the owner's to keep",
         [](const std::string &f) {
             vektest::write_file(f + "/a.vek", "old");
             chmod(f.c_str(), 0577);
         },
         "a.vek", REPLACE_PROTECTED, nullptr, {"a.vek"}},
    };
    for (const Way way : {UNNAMED, NAMED})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(way_name(way));
        take(way);
        vektest::TempDir folder;
        c.arrange(folder.path());
        const std::vector<std::string> before = vektest::folder_names(folder.path());
        const bool link = fs::is_symlink(folder.file("a.vek"));
        const fs::path link_target = link ? fs::read_symlink(folder.file("a.vek")) : fs::path();
        EXPECT_EQ(replace_with(folder.file(c.path), "new"), c.result);
        if (c.written) {
            EXPECT_EQ(vektest::read_file(folder.file(c.written)), "new");
        } else {
            for (const std::string &name : before) {
                std::error_code ec;
                if (fs::is_regular_file(folder.file(name), ec)) {
                    EXPECT_EQ(vektest::read_file(folder.file(name)), "old") << name;
                }
            }
        }
        EXPECT_EQ(vektest::folder_names(folder.path()), c.afterwards) << "nothing left behind, nothing lost";
        if (link) {
            EXPECT_TRUE(fs::is_symlink(folder.file("a.vek"))) << "the link keeps its place";
            EXPECT_EQ(fs::read_symlink(folder.file("a.vek")), link_target);
        }
        if (std::string(c.name) == "a link to a folder") {
            EXPECT_TRUE(fs::is_empty(folder.file("sub"))) << "nothing is made inside the folder";
        }
        if (std::string(c.name) == "a file with another hard link") {
            EXPECT_EQ(vektest::read_file(folder.file("other.vek")), "old");
        }
        if (std::string(c.name).find("leftovers") != std::string::npos) {
            EXPECT_EQ(vektest::read_file(folder.file("a.vek.tmp")), "someone's");
        }
        // So that the folder can be removed again by a user who is not root.
        chmod(folder.path().c_str(), 0700);
        if (fs::is_directory(folder.file("sub"))) chmod(folder.file("sub").c_str(), 0700);
    }
}

TEST_F(Replace, ANewFileTakesTheUmaskAndAnOldOneKeepsItsPermissions) {
    for (const Way way : {UNNAMED, NAMED}) {
        SCOPED_TRACE(way_name(way));
        take(way);
        const std::string tag = std::to_string(way);
        for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
            SCOPED_TRACE(mask);
            umask(mask);
            const std::string path = file("new" + std::to_string(mask) + tag);
            ASSERT_EQ(replace_with(path, "new"), REPLACE_OK);
            EXPECT_EQ(mode_of(path), 0666u & ~unsigned(mask));
        }
        umask(077);
        vektest::write_file(file("old" + tag), "old");
        chmod(file("old" + tag).c_str(), 0640);
        ASSERT_EQ(replace_with(file("old" + tag), "new"), REPLACE_OK);
        EXPECT_EQ(mode_of(file("old" + tag)), 0640u);
    }
}


// A file the user may write but not read reads as missing, so what it holds was never seen: a save
// must not put defaults over it. Reached through a link the same. As root only a process without its
// reading capabilities meets such a file.
TEST_F(Replace, AFileThatCannotBeReadStays) {
    vektest::write_file(file("a.vek"), "old");
    vektest::write_file(file("real.vek"), "old");
    fs::create_symlink("real.vek", file("linked.vek"));
    for (const char *name : {"a.vek", "real.vek"}) chmod(file(name).c_str(), 0200);
    for (const Way way : {UNNAMED, NAMED}) {
        SCOPED_TRACE(way_name(way));
        take(way);
        for (const char *name : {"a.vek", "linked.vek"}) {
            SCOPED_TRACE(name);
            const std::string path = file(name);
            EXPECT_EQ(vektest::run_as_player([&] { return replace_with(path, "new"); }), REPLACE_UNREADABLE);
        }
    }
    for (const char *name : {"a.vek", "real.vek"}) chmod(file(name).c_str(), 0600);
    EXPECT_EQ(vektest::read_file(file("a.vek")), "old");
    EXPECT_EQ(vektest::read_file(file("real.vek")), "old");
    EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"a.vek", "linked.vek", "real.vek"}));
    // Once it can be read, it is replaced as any other.
    EXPECT_EQ(vektest::run_as_player([&] { return replace_with(file("linked.vek"), "new"); }), REPLACE_OK);
    EXPECT_EQ(vektest::read_file(file("real.vek")), "new");
}

// A chain of links is written through exactly as far as the kernel reads through it: 40 links, the
// folders on the way counted too.
TEST_F(Replace, AChainOfLinksIsWrittenAsFarAsTheKernelReadsIt) {
    struct Case {
        const char *name;
        int links;           // a.vek -> c1 -> ... -> real.vek
        bool linked_folder;  // the first link leads through a link to its own folder
        int result;
    };
    const Case cases[] = {
        {"40 links", 40, false, REPLACE_OK},
        {"41 links", 41, false, REPLACE_LINKS},
        {"39 links and a linked folder on the way", 39, true, REPLACE_OK},
        {"40 links and a linked folder on the way", 40, true, REPLACE_LINKS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        vektest::TempDir folder;
        vektest::write_file(folder.file("real.vek"), "old");
        if (c.linked_folder) fs::create_directory_symlink(".", folder.file("here"));
        for (int i = 0; i < c.links; i++) {
            const std::string from = i == 0 ? "a.vek" : "c" + std::to_string(i);
            std::string to = i + 1 == c.links ? "real.vek" : "c" + std::to_string(i + 1);
            if (i == 0 && c.linked_folder) to = "here/" + to;
            fs::create_symlink(to, folder.file(from));
        }
        const int fd = open(folder.file("a.vek").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(fd >= 0, c.result == REPLACE_OK) << "the kernel's own count";
        if (fd >= 0) close(fd);
        EXPECT_EQ(replace_with(folder.file("a.vek"), "new"), c.result);
        EXPECT_EQ(vektest::read_file(folder.file("real.vek")), c.result == REPLACE_OK ? "new" : "old");
        EXPECT_TRUE(fs::is_symlink(folder.file("a.vek")));
        EXPECT_EQ(vektest::folder_names(folder.path()).size(), size_t(c.links + 1 + c.linked_folder));
    }
}

// Marks the file at `path` as one its reader opened and did not read.
void note_unread(const std::string &path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    replace_note_unread(fd);
    close(fd);
}

// A file its reader opened and did not read (past its cap, a read failing halfway) is not replaced
// while it stays as the reader left it; a read of it that went through, or a change to it, lets the
// save replace it again.
TEST_F(Replace, AFileItsReaderRefusedStaysUntilItIsReadOrChanged) {
    for (const Way way : {UNNAMED, NAMED}) {
        SCOPED_TRACE(way_name(way));
        take(way);
        const std::string path = file("a.vek");
        vektest::write_file(path, "old");
        note_unread(path);
        EXPECT_EQ(replace_with(path, "new"), REPLACE_UNREADABLE);
        EXPECT_EQ(vektest::read_file(path), "old");
        EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"a.vek"});
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        replace_note_read(fd);
        close(fd);
        EXPECT_EQ(replace_with(path, "new"), REPLACE_OK);
        EXPECT_EQ(vektest::read_file(path), "new");
        note_unread(path);
        vektest::write_file(path, "changed by the player");
        EXPECT_EQ(replace_with(path, "new"), REPLACE_OK);
        EXPECT_EQ(vektest::read_file(path), "new");
        fs::remove(path);
    }
}

// Another program swaps the target itself after the save judged it and before the new file takes
// its place. A link (to another file or to nothing), a named pipe, a folder or a file its reader
// refused stays where it was put and the save fails, with nothing left beside it; another plain file
// (another game's save of the same file) is replaced as the old one would have been.
TEST_F(Replace, WhatStandsUnderTheTargetWhenItIsReplacedIsJudgedAgain) {
    struct Swap {
        const char *what;
        void (*put)(const std::string &target);
        bool (*kept)(const std::string &target);
        int result;
    };
    static const Swap swaps[] = {
        {"a link to another file",
         [](const std::string &t) {
             fs::remove(t);
             fs::create_symlink("victim", t);
         },
         [](const std::string &t) { return fs::is_symlink(t) && fs::read_symlink(t) == "victim"; }, REPLACE_CHANGED},
        {"a link to nothing",
         [](const std::string &t) {
             fs::remove(t);
             fs::create_symlink("nothing", t);
         },
         [](const std::string &t) { return fs::is_symlink(t) && !fs::exists(t); }, REPLACE_CHANGED},
        {"a named pipe",
         [](const std::string &t) {
             fs::remove(t);
             mkfifo(t.c_str(), 0600);
         },
         [](const std::string &t) { return fs::is_fifo(fs::symlink_status(t)); }, REPLACE_CHANGED},
        {"a folder",
         [](const std::string &t) {
             fs::remove(t);
             vektest::write_file(t + "/inside", "x");
         },
         [](const std::string &t) { return vektest::folder_names(t) == std::vector<std::string>{"inside"}; },
         REPLACE_CHANGED},
        {"a file its reader refused",
         [](const std::string &t) {
             vektest::write_file(t + ".refused", "refused");
             note_unread(t + ".refused");
             fs::rename(t + ".refused", t);
         },
         [](const std::string &t) { return vektest::read_file(t) == "refused"; }, REPLACE_CHANGED},
        {"another game's save",
         [](const std::string &t) {
             vektest::write_file(t + ".other", "another game's");
             fs::rename(t + ".other", t);
         },
         [](const std::string &t) { return vektest::read_file(t) == "new"; }, REPLACE_OK},
    };
    static const Swap *swap = nullptr;
    replace_set_named_hook([](const ReplaceJob &job) { swap->put(job.target); });
    for (const Way way : {UNNAMED, NAMED})
        for (const Swap &s : swaps) {
            SCOPED_TRACE(way_name(way));
            SCOPED_TRACE(s.what);
            take(way);
            swap = &s;
            vektest::TempDir folder;
            const std::string target = folder.file("a.vek");
            vektest::write_file(target, "old");
            vektest::write_file(folder.file("victim"), "the user's");
            EXPECT_EQ(replace_with(target, "new"), s.result);
            EXPECT_TRUE(s.kept(target));
            EXPECT_EQ(vektest::read_file(folder.file("victim")), "the user's");
            EXPECT_EQ(vektest::folder_names(folder.path()), (std::vector<std::string>{"a.vek", "victim"}));
        }
}

// In a folder that keeps every name it was given (chattr +a) a rename and a removal fail, so a save
// that replaces a file there is refused before anything is named and leaves no copy; a new file goes
// in under its own name when it was made without one (a named one could never leave its name). A
// file that keeps its name itself is refused the same in any folder.
TEST_F(Replace, AFolderThatKeepsItsNamesGetsNewFilesOnlyAndNoCopies) {
    vektest::AppendOnlyFolder folder("saves", [](const std::string &f) { vektest::write_file(f + "/a.vek", "old"); });
    if (!folder.made()) GTEST_SKIP() << "no append-only folder here (root, a loop device and mkfs.ext4)";
    const std::string kept = folder.root() + "/plain/kept.vek";
    vektest::write_file(kept, "old");
    ASSERT_EQ(std::system(("chattr +a '" + kept + "'").c_str()), 0);
    struct Case {
        Way way;
        std::string path;
        int result;
    };
    const Case cases[] = {
        {UNNAMED, folder.path() + "/a.vek", REPLACE_PROTECTED},
        {NAMED, folder.path() + "/a.vek", REPLACE_PROTECTED},
        {NAMED, folder.path() + "/b.vek", REPLACE_PROTECTED},
        {UNNAMED, folder.path() + "/b.vek", REPLACE_OK},
        {UNNAMED, kept, REPLACE_PROTECTED},
        {NAMED, kept, REPLACE_PROTECTED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(way_name(c.way));
        SCOPED_TRACE(c.path);
        take(c.way);
        EXPECT_EQ(replace_with(c.path, "new"), c.result);
    }
    EXPECT_EQ(vektest::folder_names(folder.path()), (std::vector<std::string>{"a.vek", "b.vek"}));
    EXPECT_EQ(vektest::read_file(folder.path() + "/a.vek"), "old");
    EXPECT_EQ(vektest::read_file(folder.path() + "/b.vek"), "new");
    EXPECT_EQ(vektest::folder_names(folder.root() + "/plain"), std::vector<std::string>{"kept.vek"});
    EXPECT_EQ(vektest::read_file(kept), "old");
    EXPECT_EQ(std::system(("chattr -a '" + kept + "'").c_str()), 0);
}

// A folder marked append-only after the save began (chattr +a while it writes): the unnamed file
// cannot be exchanged with the old one there, nor a fresh name removed again, so none is made: the
// save is refused and the folder holds what it held. Named from the start, the new file had its name
// before the mark; the exchange and the removal then fail and that name stays (README).
TEST_F(Replace, AFolderMarkedAppendOnlyDuringASaveGetsNoCopy) {
    vektest::AppendOnlyFolder folder("saves", [](const std::string &f) { vektest::write_file(f + "/a.vek", "old"); });
    if (!folder.made()) GTEST_SKIP() << "no append-only folder here (root, a loop device and mkfs.ext4)";
    const std::string quoted = "'" + folder.path() + "'";
    ASSERT_EQ(std::system(("chattr -a " + quoted).c_str()), 0);
    ReplaceJob job;
    ASSERT_EQ(replace_begin((folder.path() + "/a.vek").c_str(), &job), REPLACE_OK);
    ASSERT_TRUE(job.unnamed);
    ASSERT_TRUE(replace_write(job.fd, "new", 3));
    ASSERT_EQ(std::system(("chattr +a " + quoted).c_str()), 0);
    EXPECT_EQ(replace_commit(&job), REPLACE_PROTECTED);
    EXPECT_EQ(vektest::folder_names(folder.path()), std::vector<std::string>{"a.vek"});
    EXPECT_EQ(vektest::read_file(folder.path() + "/a.vek"), "old");
}

// While the bytes are written two writers of one file have files of their own; unnamed ones show no
// name in the folder at all, so neither can meet the other's.
TEST_F(Replace, TwoWritersOfOneFileHaveFilesOfTheirOwn) {
    for (const Way way : {UNNAMED, NAMED}) {
        SCOPED_TRACE(way_name(way));
        take(way);
        ReplaceJob first, second;
        ASSERT_EQ(replace_begin(file("a.vek").c_str(), &first), REPLACE_OK);
        ASSERT_EQ(replace_begin(file("a.vek").c_str(), &second), REPLACE_OK);
        EXPECT_EQ(first.unnamed, way == UNNAMED);
        EXPECT_EQ(vektest::folder_names(dir.path()).size(), way == UNNAMED ? 0u : 2u);
        if (way == NAMED) { EXPECT_NE(first.temp_name, second.temp_name); }
        replace_abort(&first);
        EXPECT_TRUE(replace_write(second.fd, "second", 6));
        EXPECT_EQ(replace_commit(&second), REPLACE_OK);
        EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"a.vek"});
        EXPECT_EQ(vektest::read_file(file("a.vek")), "second");
        fs::remove(file("a.vek"));
    }
}

// Another program in a shared folder puts its own file, or a link to a file of the user's, under the
// new file's name before the rename (the moment the named hook marks): that is not renamed over the
// user's file, no byte goes through the link, and what was put there is not the job's to remove.
TEST_F(Replace, ANameSwappedBeforeTheRenameIsNotRenamedOverTheTarget) {
    static std::string planted;
    static bool as_link = false;
    replace_set_named_hook([](const ReplaceJob &job) {
        planted = job.folder + "/" + job.temp_name;
        fs::remove(planted);
        if (as_link)
            fs::create_symlink("victim", planted);
        else
            vektest::write_file(planted, "planted");
    });
    for (const Way way : {UNNAMED, NAMED})
        for (const bool link : {false, true})
            for (const bool commit : {true, false}) {
                SCOPED_TRACE(way_name(way));
                SCOPED_TRACE(link ? "a link" : "a file");
                SCOPED_TRACE(commit ? "committed" : "given up");
                take(way);
                as_link = link;
                planted.clear();
                vektest::write_file(file("a.vek"), "old");
                vektest::write_file(file("victim"), "the user's");
                ReplaceJob job;
                ASSERT_EQ(replace_begin(file("a.vek").c_str(), &job), REPLACE_OK);
                EXPECT_TRUE(replace_write(job.fd, "new bytes", 9));
                if (commit)
                    EXPECT_EQ(replace_commit(&job), REPLACE_CHANGED);
                else
                    replace_abort(&job);
                EXPECT_EQ(vektest::read_file(file("victim")), "the user's");
                EXPECT_EQ(vektest::read_file(file("a.vek")), "old");
                // An unnamed file given up never had a name to swap.
                if (way == UNNAMED && !commit) {
                    EXPECT_TRUE(planted.empty());
                    continue;
                }
                EXPECT_EQ(fs::is_symlink(planted), link);
                if (!link) { EXPECT_EQ(vektest::read_file(planted), "planted"); }
                fs::remove(planted);
                EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"a.vek", "victim"}));
            }
}

// No save removes a file by its name: files of exactly the form of the job's own fresh names, for
// this file and others, plain, folders, links or held open by another program, all stay.
TEST_F(Replace, NoFileIsRemovedByItsName) {
    enum Kind { PLAIN, FOLDER, LINK };
    struct Other {
        std::string name;
        Kind kind;
    };
    const std::string base(230, 'n');  // cut to 200 in the fresh names
    const Other others[] = {
        {".a.vek.AbCd1234.tmp", PLAIN},
        {".a.vek.zzzzzzzz.tmp", PLAIN},
        {"." + base.substr(0, 200) + ".09AZaz09.tmp", PLAIN},
        {".a.vek.AbCd123.tmp", PLAIN},
        {"a.vek.tmp", PLAIN},
        {".b.vek.AbCd1234.tmp", PLAIN},
        {".a.vek.Folder00.tmp", FOLDER},
        {".a.vek.LinkLink.tmp", LINK},
    };
    vektest::write_file(file("linked"), "someone's");
    for (const Other &o : others) {
        const std::string path = file(o.name);
        if (o.kind == FOLDER) fs::create_directory(path);
        if (o.kind == LINK) fs::create_symlink("linked", path);
        if (o.kind == PLAIN) vektest::write_file(path, "another program's");
    }
    const int held = open(file(others[0].name).c_str(), O_RDONLY | O_CLOEXEC);
    for (const Way way : {UNNAMED, NAMED}) {
        SCOPED_TRACE(way_name(way));
        take(way);
        for (int save = 0; save < 3; save++) {
            ASSERT_EQ(replace_with(file("a.vek"), "new" + std::to_string(save)), REPLACE_OK);
            ASSERT_EQ(replace_with(file(base), "new"), REPLACE_OK);
        }
        for (const Other &o : others) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(file(o.name)))) << o.name;
            if (o.kind == PLAIN) { EXPECT_EQ(vektest::read_file(file(o.name)), "another program's") << o.name; }
        }
        EXPECT_EQ(vektest::read_file(file("a.vek")), "new2");
        EXPECT_EQ(vektest::folder_names(dir.path()).size(), std::size(others) + 3);
    }
    close(held);
}

// What a save killed at each step leaves. Unnamed, the folder is as it was until the fresh name is
// linked in at the very end; only a kill between that link and the rename, the next call, leaves the
// whole new file under it. Named from the start, a kill before the rename leaves the file as far as
// it was written.
TEST_F(Replace, WhatASaveKilledAtEachStepLeaves) {
    enum Step { WRITING, NAMED_BEFORE_RENAME };
    struct Case {
        Way way;
        Step step;
        int fresh_names;  // the job's fresh names left in the folder
    };
    const Case cases[] = {{UNNAMED, WRITING, 0}, {UNNAMED, NAMED_BEFORE_RENAME, 1}, {NAMED, WRITING, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(way_name(c.way));
        SCOPED_TRACE(c.step == WRITING ? "killed while writing" : "killed between its name and the rename");
        vektest::TempDir folder;
        const std::string path = folder.file("options.ini");
        vektest::write_file(path, "old=1\n");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            take(c.way);
            if (c.step == NAMED_BEFORE_RENAME) replace_set_named_hook([](const ReplaceJob &) { raise(SIGKILL); });
            ReplaceJob job;
            if (replace_begin(path.c_str(), &job) != REPLACE_OK || !replace_write(job.fd, "new=2\n", 6)) _exit(1);
            if (c.step == WRITING) raise(SIGKILL);
            (void)replace_commit(&job);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(vektest::read_file(path), "old=1\n");
        const std::vector<std::string> names = vektest::folder_names(folder.path());
        int fresh = 0;
        for (const std::string &name : names) {
            if (!is_fresh_name(name, "options.ini")) continue;
            fresh++;
            EXPECT_EQ(vektest::read_file(folder.file(name)), "new=2\n") << "what is left is whole";
        }
        EXPECT_EQ(fresh, c.fresh_names);
        EXPECT_EQ(names.size(), size_t(1 + fresh));
    }
}

// Two processes saving one file over and over, as two games started together do: no save is lost
// (every one of them succeeds), the file read meanwhile is always one writer's whole contents, and
// nothing stays beside it.
TEST_F(Replace, TwoProcessesSavingOneFileLoseNoSave) {
    constexpr int SAVES = 400;
    const std::string path = file("options.ini");
    const std::string contents[2] = {std::string(3000, 'a') + "\n", std::string(5000, 'b') + "\n"};
    vektest::write_file(path, contents[0]);
    pid_t writers[2];
    for (int w = 0; w < 2; w++) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            int lost = 0;
            for (int i = 0; i < SAVES; i++) lost += replace_with(path, contents[w]) != REPLACE_OK;
            _exit(lost > 100 ? 100 : lost);
        }
    }
    int reads = 0, torn = 0, done = 0;
    int status[2] = {0, 0};
    while (done < 2) {
        const std::string seen = vektest::read_file(path);
        reads++;
        torn += seen != contents[0] && seen != contents[1];
        done = 0;
        for (int w = 0; w < 2; w++) {
            if (writers[w] > 0 && waitpid(writers[w], &status[w], WNOHANG) == writers[w]) writers[w] = -1;
            done += writers[w] < 0;
        }
    }
    for (int w = 0; w < 2; w++) {
        ASSERT_TRUE(WIFEXITED(status[w]));
        EXPECT_EQ(WEXITSTATUS(status[w]), 0) << "saves lost by writer " << w;
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"options.ini"});
}

}  // namespace
