// Fatal errors: the composed message for every combination of text and parameter, the exit status,
// and a shut-down that is harmless whatever was started.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <physfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

struct FatalCase {
    const char *name;
    int code;
    const char *slot_text;  // installed into the code's slot; null leaves it empty
    const char *param;
    std::string expected;
};

class FatalTest : public testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        language_set_builtin_texts();
    }
    void TearDown() override { language_set_builtin_texts(); }

    // Raises the error with the exit seam in place; returns the exit status.
    int raise(int code, const char *param) {
        vektest::ExitThrows guard;
        try {
            app_fatal_error(code, param);
        } catch (const vektest::AppExit &e) {
            return e.status;
        }
        return -1;
    }
};

TEST_F(FatalTest, MessageIsComposedFromTheSlotAndTheParameter) {
    const std::string long_param(5000, 'p');
    const FatalCase cases[] = {
        {"built-in mod text", ERR_MOD, "keep", "mods/x.vekm", "Could not load mod \"mods/x.vekm\"."},
        {"empty slot, no param", ERR_LOADSCENES, nullptr, nullptr, "(error code 13)"},
        {"empty slot with param", ERR_LOADLEVEL, nullptr, "levels/a.vek", "(error code 15: \"levels/a.vek\")"},
        {"text without param", ERR_INITVIDEO, "Video failed.", nullptr, "Video failed."},
        {"empty text", ERR_INITVIDEO, "", nullptr, ""},
        {"only the first {param}", ERR_LOADBG, "a {param} b {param}", "X", "a X b {param}"},
        {"param without a mark follows the text", ERR_LOADBG, "plain", "X", "plain (X)"},
        {"param alone after an empty text", ERR_UNKNOWN, "", "X", "X"},
        {"param given, no mark, slot empty", ERR_UNKNOWN, nullptr, "p", "(error code 33: \"p\")"},
        {"long parameter is cut", ERR_LOADLEVEL, "{param}", long_param.c_str(), long_param.substr(0, 4095)},
    };
    for (const FatalCase &c : cases) {
        language_set_builtin_texts();
        const int slot = TEXT_ERROR_BASE + c.code;
        if (!c.slot_text) {
            text_table[slot] = nullptr;
        } else if (std::string(c.slot_text) != "keep") {
            text_table[slot] = c.slot_text;
        }
        testing::internal::CaptureStderr();
        const int status = raise(c.code, c.param);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(std::string(app_fatal_message()), c.expected) << c.name;
        EXPECT_EQ(err, "[Error] " + c.expected + "\n") << c.name;
    }
}

TEST_F(FatalTest, NoDisplayWritesTitleAndMessageToStandardError) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(raise(ERR_NOMEMORY, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Error] Ran out of memory.\n");
}

TEST_F(FatalTest, ShutdownIsHarmlessWithNothingStartedAndTwice) {
    for (const bool started : {false, true}) {
        vektest::DataTree tree;
        if (started) {
            tree.start();
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0);
        }
        app_shutdown();
        app_shutdown();
        // Everything is stopped, nothing was started by the shut-down itself, and no file opens.
        EXPECT_EQ(SDL_WasInit(0), 0u) << started;
        EXPECT_EQ(PHYSFS_isInit(), 0) << started;
        EXPECT_EQ(file_open_save("savedata/options.ini", FILE_WRITE), nullptr) << started;
        EXPECT_FALSE(vektest::file_exists(tree.pref() + "options.ini")) << started;
        EXPECT_STREQ(text_table[TEXT_ERROR_TITLE], "Error") << started;
    }
}

// The path of a mod queued from the game's folder belongs to the file system, which the shut-down
// frees: the message still names it whole (the sanitizer build sees any read after the free).
TEST_F(FatalTest, AModQueuedFromTheGameFolderIsNamedWhenItCannotBeMounted) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "damaged" : "missing");
        vektest::DataTree tree;
        if (present) vektest::write_file(tree.base() + "/minivek.vekm", "PK\x03\x04 cut off inside its first entry");
        tree.start();
        vfs_add_mod_in_base_dir("minivek.vekm");
        testing::internal::CaptureStderr();
        int status = -1;
        {
            vektest::ExitThrows guard;
            try {
                vfs_mount_mods();
            } catch (const vektest::AppExit &e) {
                status = e.status;
            }
        }
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string expected = "Could not load mod \"" + tree.base() + "/minivek.vekm\".";
        EXPECT_EQ(status, 1);
        EXPECT_EQ(std::string(app_fatal_message()), expected);
        EXPECT_EQ(err, "[Error] " + expected + "\n");
    }
}

TEST_F(FatalTest, QuitExitsWithStatusZero) {
    vektest::ExitThrows guard;
    int status = -1;
    try {
        app_quit();
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
}

// A lost connection to the X server, told from inside Xlib: the settings are saved (the file needs no
// window system), then it ends as out of memory does, shutting nothing down (the file system is still
// up afterwards) and saying fatal error 9 on standard error.
TEST_F(FatalTest, ALostWindowSystemSavesTheSettingsAndEndsWithErrorNine) {
    vektest::DataTree tree;
    tree.start();
    settings.bgm_volume = 12;
    testing::internal::CaptureStderr();
    int status = -1;
    {
        vektest::ExitThrows guard;
        try {
            app_window_system_lost();
        } catch (const vektest::AppExit &e) {
            status = e.status;
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "[Error] (error code 9)\n");
    EXPECT_NE(vektest::read_file(tree.pref() + "options.ini").find("\nbgm_volume=12\n"), std::string::npos);
    EXPECT_NE(PHYSFS_isInit(), 0);
    vfs_deinit();
}

// After the box (or its console line, with no display), standard output's last lines go out: to a
// reader that stalls, that flush waits for ever, so the watchdog is armed again for it and the process
// ends with status 1 all the same. In a forked child whose standard output is a full pipe nobody reads.
TEST_F(FatalTest, AStalledReaderOfTheLastOutputDoesNotHoldTheEndingUp) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
        const char fill[4096] = {};
        while (write(STDOUT_FILENO, fill, sizeof fill) > 0) {
        }
        fcntl(STDOUT_FILENO, F_SETFL, 0);
        std::fputs("a reader's line not yet flushed", stdout);
        app_fatal_error(ERR_UNKNOWN);
    }
    close(pipe_fds[1]);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1200 && !ended; i++) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended) usleep(100000);
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(pipe_fds[0]);
    EXPECT_TRUE(ended) << "the ending waits for the reader";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(FatalTest, ShutdownLeavesTheTextsValid) {
    app_shutdown();
    ASSERT_NE(text_table[TEXT_ERROR_TITLE], nullptr);
    EXPECT_STREQ(text_table[TEXT_ERROR_TITLE], "Error");
}

TEST(Language, BuiltinTextsAreInstalled) {
    language_unload();
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        const bool builtin = slot == 355 || (slot >= 357 && slot <= 362) || slot == 389;
        EXPECT_EQ(text_table[slot] != nullptr, builtin) << slot;
    }
    EXPECT_STREQ(text_table[TEXT_ERROR_BASE + static_cast<int>(ERR_LANGUAGE)], "Could not load language file \"{param}\".");
}

}  // namespace
