// Every reader of text lines over a file it cannot read: a folder in the file's place, and an entry
// of a zip mod whose compressed data is damaged (the same mod undamaged shows that the entry is what
// the reader reads). PhysFS never reports the end of such a file, so each case runs in a child
// process of its own, which is ended when it hangs.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/tuning.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/font.h"
#include "engine/media/sprite.h"
#include "game/flow/cutscene.h"
#include "game/flow/scenes.h"

namespace {

using vektest::DataTree;

// A read that ends as it should takes milliseconds; a hang is ended after this.
constexpr double HANG_SECONDS = 10;
// The reading itself (mounting the mod and running the reader) must be done within this.
constexpr double READ_SECONDS = 1;

int one_frame() { return 1; }

std::string with_language() {
    language_list_load();
    settings.language = 0;
    return "";
}

std::string tuning_jump() {
    settings_defaults();
    tweaks_load();
    return "jump " + std::to_string(settings.player_jump);
}

std::string cutscene_outcome() {
    with_language();
    loading_set_frame_fn(one_frame);
    cutscene_load_job();
    return cutscene_text_buffer() ? "text" : "no text";
}

struct Reader {
    const char *name;
    const char *path;  // in the game data, or in the save folder when it begins with "savedata/"
    std::string content;  // of the mod's entry (or the player's file), long enough to be deflated
    std::string (*run)();
    const char *intact;  // what the reader ends with over `content`
    const char *unreadable;  // and over a file it cannot read
};

// A comment that every one of these readers skips, so that zip deflates the small files.
const std::string PAD = "# " + std::string(200, 'p') + "\n";

const Reader READERS[] = {
    {"scene list", "system/scenes", PAD + "level one \"One\"\nend\n",
     [] {
         scene_list_load();
         return std::to_string(scene_count()) + " scenes";
     },
     "2 scenes", "fatal: (error code 13)"},
    {"language list", "system/languages", PAD + "nl nederlands \"Nederlands\"\n",
     [] {
         const int count = language_list_load();
         return std::to_string(count) + " " + language_code();
     },
     "1 nl",
     "fatal: No languages listed."},
    {"language file", "languages/english.ini", PAD + "[title]\nstart = Begin\n",
     [] {
         with_language();
         language_load();
         return "start \"" + std::string(text_table[TEXT_TITLE_START]) + "\"";
     },
     "start \"Begin\"", "start \"\""},
    {"tuning file", "system/tweaks.ini", PAD + "[player]\njump = 300\n", tuning_jump, "jump 300", "jump 1600"},
    {"tuning overlay", "system/tweaks.ini.patch", PAD + "[player]\njump = 200\n", tuning_jump, "jump 200",
     "jump 100"},
    {"settings file", "savedata/options.ini", PAD + "[sound]\nbgm_volume = 20\n",
     [] {
         settings.bgm_volume = 5;
         settings_load();
         return "volume " + std::to_string(settings.bgm_volume);
     },
     "volume 20", "volume 70"},
    {"font charset", "graphics/font/charset", PAD + "# no pages\n",
     [] {
         font_load();
         return std::string("font");
     },
     "font", "fatal: (error code 12)"},
    {"animation script", "graphics/x/animation", PAD + "run\n- a 0 0 1\n",
     [] {
         SpriteSet *set = spriteset_load("graphics/x");
         const std::string found = spriteset_find_anim(set, "run") ? "run" : "no animation";
         spriteset_free(set);
         return found;
     },
     "run", "no animation"},
    {"background", "graphics/x/background", PAD + "bgcolor 405060\n",
     [] {
         bg_load("graphics/x/background", nullptr);
         char colour[16];
         std::snprintf(colour, sizeof colour, "%06x", static_cast<unsigned>(bg_get_color()));
         bg_free();
         return std::string(colour);
     },
     "405060", "fatal: (error code 18: \"graphics/x/background\")"},
    {"cutscene script", "cutscenes/t", PAD + "delay 2\n", cutscene_outcome, "text",
     "fatal: (error code 17: \"cutscenes/t\")"},
    {"cutscene text", "cutscenes/t.en", std::string(200, 't') + "\n--\nLast line\n", cutscene_outcome, "text",
     "no text"},
    {"cutscene title from its text", "cutscenes/t.en", std::string(200, 't') + "\n--\nLast line\n",
     [] {
         with_language();
         scene_list_load();
         return std::string(scene_title_at(0));
     },
     "Last line", "t"},
};

enum Place { MOD_INTACT, MOD_DAMAGED, FOLDER };
constexpr const char *PLACE_NAMES[] = {"an intact zip mod", "a damaged zip mod", "a folder in its place"};

// Game data every reader finds readable, with a two-word cutscene first so that its title comes
// from its text.
void write_base(const DataTree &tree) {
    tree.write("system/scenes", "cutscene t\nlevel one \"One\"\nend\n");
    tree.write("system/languages", "en english \"English\"\n");
    tree.write("languages/english.ini", "[title]\nstart = Start\n");
    tree.write("system/tweaks.ini", "[player]\njump = 100\n");
    tree.write("graphics/font/charset", "\n");
    tree.write("graphics/x/animation", "walk\n- a 0 0 1\n");
    tree.write("graphics/x/background", "bgcolor 102030\n");
    tree.write("cutscenes/t", "wait\n");
    tree.write("cutscenes/t.en", "First line\n");
}

struct Outcome {
    std::string text;
    double read_seconds = 0;
};

// Starts the file system over `tree` in a child process, mounts `mod` (when given) and runs the
// reader; what it ends with, or "hung".
Outcome run_in_child(const DataTree &tree, const std::string &mod, std::string (*run)()) {
    int fds[2];
    if (pipe(fds) != 0) return {"no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Outcome out;
        vektest::ExitThrows guard;
        try {
            language_set_builtin_texts();
            app_note_main_thread();
            tree.start();
            const auto start = std::chrono::steady_clock::now();
            if (!mod.empty()) {
                vfs_add_mod(mod.c_str());
                vfs_mount_mods();
            }
            out.text = run();
            out.read_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } catch (const vektest::AppExit &) {
            out.text = std::string("fatal: ") + app_fatal_message();
        }
        const std::string report = std::to_string(out.read_seconds) + "\n" + out.text;
        (void)!write(fds[1], report.data(), report.size());
        _exit(0);
    }
    close(fds[1]);
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(HANG_SECONDS);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            report.clear();
            break;
        }
        char buffer[512];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        report.append(buffer, static_cast<size_t>(got));
    }
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    const size_t newline = report.find('\n');
    if (newline == std::string::npos) return {"hung"};
    return {report.substr(newline + 1), std::strtod(report.c_str(), nullptr)};
}

TEST(LineReaders, AFileThatCannotBeReadEndsAsEachReaderSays) {
    for (const Reader &reader : READERS) {
        const bool save = std::string(reader.path).rfind("savedata/", 0) == 0;
        for (Place place : {MOD_INTACT, MOD_DAMAGED, FOLDER}) {
            // A mod cannot reach the player's folder; the player's file stands in for it.
            if (save && place == MOD_DAMAGED) continue;
            SCOPED_TRACE(std::string(reader.name) + " with " + PLACE_NAMES[place]);
            DataTree tree;
            write_base(tree);
            const std::string native = save ? tree.pref() + (reader.path + 9) : tree.base() + "/" + reader.path;
            std::string mod;
            if (place == FOLDER) {
                std::filesystem::remove(native);
                std::filesystem::create_directories(native + "/inside");
            } else if (save) {
                std::filesystem::create_directories(tree.pref());
                vektest::write_file(native, reader.content);
            } else {
                const std::string source = tree.root() + "/mod";
                const std::string entry = source + "/" + reader.path;
                std::filesystem::create_directories(std::filesystem::path(entry).parent_path());
                vektest::write_file(entry, reader.content);
                mod = tree.root() + "/mod.zip";
                vektest::make_zip(source, mod);
                if (place == MOD_DAMAGED) {
                    ASSERT_TRUE(vektest::damage_zip_entry(mod, reader.path));
                }
            }
            const Outcome out = run_in_child(tree, mod, reader.run);
            EXPECT_EQ(out.text, place == MOD_INTACT ? reader.intact : reader.unreadable);
            EXPECT_LT(out.read_seconds, READ_SECONDS);
        }
    }
}

}  // namespace
