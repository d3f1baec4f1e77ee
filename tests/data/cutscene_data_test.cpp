// The shipped cutscenes: every script compiles, and every set, animation, background, sound and
// track it names is shipped; every text command has a message in every language, each fitting its
// balloon in glyphs we have; the balloons exist; the scene list plays the story and takes each
// cutscene's title from its text file.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/font.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "game/flow/cutscene.h"
#include "game/flow/scenes.h"
#include "vektest.h"

namespace {

// Adapts file_read_line to the context-plus-function line reader that cutscene_compile and
// cutscene_text_parse take, as {line_of, file}.
char *line_of(void *context) { return file_read_line(static_cast<FileHandle *>(context)); }

// Existence here means the game's file lookup can open the path; the handle is closed at once.
bool game_file_exists(const std::string &path) {
    FileHandle *f = file_open_game(path.c_str(), FILE_READ);
    if (!f) return false;
    (void)file_close(f);
    return true;
}

// Languages, fonts and the file system are set up once for the whole suite; each test then changes
// only settings.language and the compiled script.
class ShippedCutscenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        // Each later language loop depends on this: with a single language, the per-language
        // checks would cover only one text file per script.
        ASSERT_GT(language_list_load(), 1) << "English and a second language";
        font_reset();
        // The fonts must be loaded before the text test measures lines with text_width and looks
        // up glyphs with font_glyph.
        font_load();
    }
    static void TearDownTestSuite() {
        cutscene_reset();
        font_free();
        font_reset();
        // The scene list loaded by the last test is freed here as well.
        scene_list_free();
        vfs_deinit();
    }
    // Every script the game data holds: the files of cutscenes/ without an ending.
    static std::vector<std::string> scripts() {
        std::vector<std::string> out;
        if (DIR *dir = opendir((std::string(VEK_OUTPUT_DIR) + "/cutscenes").c_str())) {
            while (const dirent *e = readdir(dir))
                if (e->d_name[0] != '.' && !std::strchr(e->d_name, '.')) out.emplace_back(e->d_name);
            closedir(dir);
        }
        return out;
    }
    // Compiles cutscenes/<name>; false with the message when it fails.
    static bool compile(const std::string &name, std::string *why) {
        // Resetting first keeps one script's commands and sets from adding to the previous
        // script's.
        cutscene_reset();
        const std::string path = "cutscenes/" + name;
        FileHandle *file = file_open_game(path.c_str(), FILE_READ);
        if (!file) {
            *why = "missing";
            return false;
        }
        // ExitThrows turns the compiler's fatal exit into an AppExit, so the message can be read
        // with app_fatal_message instead of the process ending.
        vektest::ExitThrows guard;
        try {
            cutscene_compile(path.c_str(), {line_of, file}, nullptr);
        } catch (const vektest::AppExit &) {
            *why = app_fatal_message();
            return false;
        }
        (void)file_close(file);
        return true;
    }
    // The messages of cutscenes/<name>.<code>, the title line after the last separator left out.
    static std::vector<std::string> messages(const std::string &name, const std::string &code, bool *found) {
        FileHandle *file = file_open_game(("cutscenes/" + name + "." + code).c_str(), FILE_READ);
        *found = file != nullptr;
        if (!file) return {};
        // The returned buffer belongs to the caller and is freed with std::free below.
        char *buffer = cutscene_text_parse({line_of, file});
        (void)file_close(file);
        // The list starts with one empty message, and each separator opens a new one. The piece
        // after the last separator is the title and is popped. For example, A, separator, B,
        // separator, T gives {A, B, T}, which becomes {A, B}.
        std::vector<std::string> out(1);
        for (const char *p = buffer; *p; ++p) {
            if (static_cast<uint8_t>(*p) == CUTSCENE_TEXT_SEPARATOR) out.emplace_back();
            else out.back() += *p;
        }
        std::free(buffer);
        out.pop_back();
        return out;
    }
};

TEST_F(ShippedCutscenes, EveryScriptCompilesAndNamesWhatWeShip) {
    const std::vector<std::string> names = scripts();
    ASSERT_GE(names.size(), 3u) << "an opening, one between themes, an ending";
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        std::string why;
        ASSERT_TRUE(compile(name, &why)) << why;
        std::vector<SpriteSet *> sets;
        // The sets are loaded in index order, so sets[i] is set i, which the background index and
        // the SETANIM commands' a[6] refer to.
        for (int i = 0; i < cutscene_set_count(); ++i) {
            const std::string folder = std::string("graphics/") + cutscene_set_name(i);
            sets.push_back(spriteset_load(folder.c_str()));
            EXPECT_NE(sets.back()->sprites, nullptr) << folder << " has no images";
        }
        // The background index is asserted non-negative before it is used to index sets.
        ASSERT_GE(cutscene_background_set(), 0) << "every cutscene has a background";
        {
            const std::string bg = std::string("graphics/") + cutscene_set_name(cutscene_background_set()) + "/background";
            vektest::ExitThrows guard;
            try {
                // Like compiling, a fatal error while loading the background becomes an AppExit;
                // FAIL then ends the test with its message.
                bg_load(bg.c_str(), sets[size_t(cutscene_background_set())]);
            } catch (const vektest::AppExit &) {
                FAIL() << bg << ": " << app_fatal_message();
            }
            EXPECT_GT(bg_layer_count(), 0);
            for (int l = 0; l < bg_layer_count(); ++l) {
                const AnimFrame *f = bg_layer(l)->anim.frame;
                EXPECT_TRUE(f && f->image && f->image->width > 0) << bg << " layer " << l;
            }
            // The background is freed before the next script loads its own.
            bg_free();
        }
        for (int c = 0; c < cutscene_command_count(); ++c) {
            const CutsceneCommand *cmd = cutscene_command(c);
            switch (cmd->op) {
                case CUT_SETANIM: {
                    const AnimFrame *f = spriteset_find_anim(sets[size_t(cmd->a[6])], cmd->anim.c_str());
                    EXPECT_TRUE(f && f->image && f->image->width > 0)
                        << cutscene_set_name(cmd->a[6]) << " " << cmd->anim;
                    break;
                }
                // These commands all carry a sound index in a[0], checked as sounds/<name>.ogg.
                case CUT_VOICE:
                case CUT_PLAY:
                case CUT_PLAYEX:
                case CUT_CLUE:
                case CUT_CLUEEX:
                    EXPECT_TRUE(game_file_exists(std::string("sounds/") + sound_names[cmd->a[0]] + ".ogg"))
                        << sound_names[cmd->a[0]];
                    break;
                case CUT_MUSIC:
                    EXPECT_TRUE(game_file_exists(std::string("music/") + music_names[cmd->a[0]] + ".ogg"))
                        << music_names[cmd->a[0]];
                    break;
                default:
                    break;
            }
        }
        // The sets are freed per script, since the next script's sets replace them.
        for (SpriteSet *set : sets) spriteset_free(set);
    }
    // The voice every cutscene starts with.
    EXPECT_TRUE(game_file_exists(std::string("sounds/") + sound_names[CUTSCENE_DEFAULT_VOICE] + ".ogg"));
}

TEST_F(ShippedCutscenes, TheBalloonsAreShipped) {
    SpriteSet *set = spriteset_load("graphics/cutscenes");
    for (const char *name : {"globe_nowhere", "globe_left", "globe_middle", "globe_right"}) {
        const Sprite *s = spriteset_find_sprite(set, name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, 288) << name;
        EXPECT_EQ(s->height, 80) << name;
    }
    spriteset_free(set);
}

TEST_F(ShippedCutscenes, EveryTextCommandHasAMessageThatFitsItsBalloon) {
    for (const std::string &name : scripts()) {
        std::string why;
        ASSERT_TRUE(compile(name, &why)) << name << ": " << why;
        int texts = 0;
        for (int c = 0; c < cutscene_command_count(); ++c)
            texts += cutscene_command(c)->op == CUT_TEXT || cutscene_command(c)->op == CUT_AUTOTEXT;
        for (int lang = 0; lang < language_count(); ++lang) {
            // language_code() follows settings.language, so setting it picks the text file this
            // pass reads.
            settings.language = lang;
            SCOPED_TRACE(name + "." + language_code());
            bool found = false;
            const std::vector<std::string> shown = messages(name, language_code(), &found);
            ASSERT_TRUE(found);
            EXPECT_EQ(int(shown.size()), texts) << "one message per text command";
            for (const std::string &m : shown) {
                ASSERT_FALSE(m.empty());
                int lines = 0;
                size_t from = 0;
                // Only lines ended by a newline are measured and counted.
                for (size_t nl; (nl = m.find('\n', from)) != std::string::npos; from = nl + 1) {
                    const std::string line = m.substr(from, nl - from);
                    ++lines;
                    EXPECT_LE(text_width(line.c_str()), 272) << line;
                    // The line is walked one UTF-8 character at a time. Spaces are skipped; every
                    // other code point needs a glyph in the loaded font.
                    for (const char *p = line.c_str(); *p; p += utf8_char_bytes(p)) {
                        if (*p == ' ') continue;
                        EXPECT_NE(font_glyph(utf8_decode(p)), nullptr) << line << ": U+" << std::hex << utf8_decode(p);
                    }
                }
                EXPECT_LE(lines, 4) << m;
            }
        }
    }
    // The language setting is put back so later tests don't run with the last language picked
    // here.
    settings.language = -1;
}

TEST_F(ShippedCutscenes, TheSceneListPlaysTheStoryWithTitlesFromTheTexts) {
    for (int lang = 0; lang < language_count(); ++lang) {
        settings.language = lang;
        // The list is reloaded per language, since each cutscene's title comes from that
        // language's text file.
        scene_list_load();
        SCOPED_TRACE(language_code());
        ASSERT_GT(scene_count(), 2u);
        EXPECT_EQ(scene_kind_at(0), unsigned(SCENE_CUTSCENE)) << "the opening comes first";
        unsigned end = 0;
        while (end < scene_count() && scene_kind_at(end) != SCENE_END) ++end;
        ASSERT_GT(end, 0u);
        EXPECT_EQ(scene_kind_at(end - 1), unsigned(SCENE_CUTSCENE)) << "the ending comes before the end";
        std::set<std::string> shipped;
        for (const std::string &s : scripts()) shipped.insert(s);
        for (unsigned i = 0; i < scene_count(); ++i) {
            if (scene_kind_at(i) != SCENE_CUTSCENE) continue;
            const std::string name = scene_name_at(i);
            EXPECT_TRUE(shipped.count(name)) << name;
            // The title is the text file's last line, never the name that stands in for a missing file.
            const std::string text = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/cutscenes/" + name + "." + language_code());
            std::string last;
            size_t from = 0;
            for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
                if (nl > from) last = text.substr(from, nl - from);
            ASSERT_NE(scene_title_at(i), nullptr) << name;
            EXPECT_EQ(scene_title_at(i), last) << name;
            EXPECT_NE(scene_title_at(i), name);
        }
    }
    settings.language = 0;
    scene_list_load();
    // The first two languages are checked by their opening titles, which also shows that changing
    // settings.language and reloading switches the titles.
    EXPECT_STREQ(scene_title_at(0), "A Day in the Park");
    settings.language = 1;
    scene_list_load();
    EXPECT_STREQ(scene_title_at(0), "Een dag in het park");
    settings.language = -1;
}

}  // namespace
