// Replacing a file whole: what may be replaced (protected files, links, folders, leftovers under
// temporary-looking names), the permissions the new file gets, a temporary file swapped while it was
// written, and the leftovers of killed saves. The cases hold for root as for a user: a protected file, or folder, is one whose
// owner took the write permission away, which binds root here too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

class Replace : public testing::Test {
protected:
    vektest::TempDir dir;
    mode_t saved_umask = 0;
    void SetUp() override { saved_umask = umask(022); }
    void TearDown() override { umask(saved_umask); }
    std::string file(const std::string &name) const { return dir.file(name); }
};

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
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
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
        if (std::string(c.name).find("leftovers") != std::string::npos) {
            EXPECT_EQ(vektest::read_file(folder.file("a.vek.tmp")), "someone's");
        }
        // So that the folder can be removed again by a user who is not root.
        chmod(folder.path().c_str(), 0700);
        if (fs::is_directory(folder.file("sub"))) chmod(folder.file("sub").c_str(), 0700);
    }
}

TEST_F(Replace, ANewFileTakesTheUmaskAndAnOldOneKeepsItsPermissions) {
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        umask(mask);
        const std::string path = file("new" + std::to_string(mask));
        ASSERT_EQ(replace_with(path, "new"), REPLACE_OK);
        EXPECT_EQ(mode_of(path), 0666u & ~unsigned(mask));
    }
    umask(077);
    vektest::write_file(file("old"), "old");
    chmod(file("old").c_str(), 0640);
    ASSERT_EQ(replace_with(file("old"), "new"), REPLACE_OK);
    EXPECT_EQ(mode_of(file("old")), 0640u);
}

TEST_F(Replace, TwoWritersBesideOneFileGetTemporaryFilesOfTheirOwn) {
    ReplaceJob first, second;
    ASSERT_EQ(replace_begin(file("a.vek").c_str(), &first), REPLACE_OK);
    ASSERT_EQ(replace_begin(file("a.vek").c_str(), &second), REPLACE_OK);
    EXPECT_NE(first.temp_name, second.temp_name);
    EXPECT_EQ(vektest::folder_names(dir.path()).size(), 2u);
    replace_abort(&first);
    EXPECT_TRUE(replace_write(second.fd, "second", 6));
    EXPECT_EQ(replace_commit(&second), REPLACE_OK);
    EXPECT_EQ(vektest::folder_names(dir.path()), std::vector<std::string>{"a.vek"});
    EXPECT_EQ(vektest::read_file(file("a.vek")), "second");
}

// Another program puts its own file under the temporary name while the bytes are written: that file
// is not renamed over the user's, which stays as it was.
TEST_F(Replace, ATemporaryFileSwappedWhileWrittenIsNotRenamedOverTheTarget) {
    vektest::write_file(file("a.vek"), "old");
    ReplaceJob job;
    ASSERT_EQ(replace_begin(file("a.vek").c_str(), &job), REPLACE_OK);
    const std::string temp = job.folder + "/" + job.temp_name;
    fs::remove(temp);
    vektest::write_file(temp, "planted");
    EXPECT_EQ(replace_commit(&job), REPLACE_CHANGED);
    EXPECT_EQ(vektest::read_file(file("a.vek")), "old");
}

// What a killed save left beside the file goes with the file's next save, and only that: a plain
// file of exactly our temporary name for this file, held by no writer. Names that only look like
// ours, another file's leftovers, a folder or a link under our name, and a writer's file in progress
// all stay.
TEST_F(Replace, TheNextSaveRemovesOnlyOurOwnLeftovers) {
    enum Kind { PLAIN, FOLDER, LINK, HELD };
    struct Leftover {
        std::string name;
        Kind kind;
        bool removed;
    };
    const std::string base(230, 'n');  // cut to 200 in the temporary names
    const std::string cut = base.substr(0, 200);
    const Leftover leftovers[] = {
        {".a.vek.AbCd1234.tmp", PLAIN, true},
        {".a.vek.zzzzzzzz.tmp", PLAIN, true},
        {"." + cut + ".09AZaz09.tmp", PLAIN, true},
        {".a.vek.AbCd123.tmp", PLAIN, false},
        {".a.vek.AbCd12345.tmp", PLAIN, false},
        {".a.vek.AbCd-234.tmp", PLAIN, false},
        {"a.vek.AbCd1234.tmp", PLAIN, false},
        {".a.vek.AbCd1234.tmpx", PLAIN, false},
        {".a.vek.AbCd1234.TMP", PLAIN, false},
        {".b.vek.AbCd1234.tmp", PLAIN, false},
        {".a.vek.AbCd1234", PLAIN, false},
        {"." + base + ".09AZaz09.tmp", PLAIN, false},
        {".a.vek.Folder00.tmp", FOLDER, false},
        {".a.vek.LinkLink.tmp", LINK, false},
        {".a.vek.HeldHeld.tmp", HELD, false},
    };
    vektest::write_file(file("a.vek"), "old");
    vektest::write_file(file(base), "old");
    vektest::write_file(file("linked"), "someone's");
    std::vector<int> held;
    for (const Leftover &l : leftovers) {
        const std::string path = file(l.name);
        if (l.kind == FOLDER) fs::create_directory(path);
        if (l.kind == LINK) fs::create_symlink("linked", path);
        if (l.kind == PLAIN || l.kind == HELD) vektest::write_file(path, "half a fi");
        if (l.kind == HELD) {
            held.push_back(open(path.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(flock(held.back(), LOCK_EX | LOCK_NB), 0);
        }
    }
    ASSERT_EQ(replace_with(file("a.vek"), "new"), REPLACE_OK);
    ASSERT_EQ(replace_with(file(base), "new"), REPLACE_OK);
    for (const Leftover &l : leftovers) {
        EXPECT_EQ(fs::exists(fs::symlink_status(file(l.name))), !l.removed) << l.name;
    }
    EXPECT_EQ(vektest::read_file(file("a.vek")), "new");
    EXPECT_EQ(vektest::read_file(file("linked")), "someone's");
    EXPECT_EQ(vektest::read_file(file(".a.vek.HeldHeld.tmp")), "half a fi");
    for (int fd : held) close(fd);
}

// Another program swaps the temporary file's name for a link to a file of the user's between its
// making and the first byte (a folder others may rename in): the bytes still go into the file the
// job made, the linked file keeps every byte, the target stays, and what was put under the name is
// not the job's to remove.
TEST_F(Replace, ATemporaryNameSwappedForALinkSendsNoByteThroughIt) {
    vektest::write_file(file("a.vek"), "old");
    vektest::write_file(file("victim"), "the user's");
    static std::string planted;
    replace_set_begun_hook([](const ReplaceJob &job) {
        planted = job.folder + "/" + job.temp_name;
        fs::remove(planted);
        fs::create_symlink("victim", planted);
    });
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "given up");
        ReplaceJob job;
        ASSERT_EQ(replace_begin(file("a.vek").c_str(), &job), REPLACE_OK);
        EXPECT_TRUE(replace_write(job.fd, "new bytes", 9));
        if (commit)
            EXPECT_EQ(replace_commit(&job), REPLACE_CHANGED);
        else
            replace_abort(&job);
        EXPECT_EQ(vektest::read_file(file("victim")), "the user's");
        EXPECT_EQ(vektest::read_file(file("a.vek")), "old");
        EXPECT_TRUE(fs::is_symlink(planted));
        fs::remove(planted);
    }
    replace_set_begun_hook(nullptr);
    EXPECT_EQ(vektest::folder_names(dir.path()), (std::vector<std::string>{"a.vek", "victim"}));
}

}  // namespace
