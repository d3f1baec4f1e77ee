// The screen reader on standard output through the real state table, in each shipped language: the
// menus walked by key presses from the language select through the logo, the title, the options and
// the gameplay options, the scene select (a savegame has the first level unlocked), into the first
// level and its pause menu, out to the title and its quit button. Every line the program writes is
// checked against the texts of the shipped files, read here on their own: the language list, the
// language file, the opening's text file (its last line names it in the scene select) and the scene
// list (the level's title). A screen that speaks the wrong slot, the other language or nothing fails.
// Each language is a test of its own, since the run ends in the program's shut-down; ctest runs each
// in its own process.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"
#include "vektest.h"

namespace {
using namespace accesstest;

struct Step {
    int state;
    SDL_Scancode key;
};
constexpr SDL_Scancode ENTER = SDL_SCANCODE_RETURN, DOWN = SDL_SCANCODE_DOWN, UP = SDL_SCANCODE_UP,
                       LEFT = SDL_SCANCODE_LEFT, RIGHT = SDL_SCANCODE_RIGHT;
// After the language is chosen (Down first picks the second language): the same walk in both.
const Step WALK[] = {
    {STATE_LANGUAGE, ENTER},
    {STATE_LOGO, ENTER},
    {STATE_TITLE, RIGHT}, {STATE_TITLE, RIGHT}, {STATE_TITLE, ENTER},  // start, editor, options
    {STATE_OPTIONS, ENTER},                                            // gameplay
    {STATE_OPTIONS_GAMEPLAY, DOWN}, {STATE_OPTIONS_GAMEPLAY, DOWN},    // difficulty, speed, language
    {STATE_OPTIONS_GAMEPLAY, RIGHT}, {STATE_OPTIONS_GAMEPLAY, ENTER},  // back
    {STATE_OPTIONS, RIGHT}, {STATE_OPTIONS, RIGHT}, {STATE_OPTIONS, DOWN}, {STATE_OPTIONS, RIGHT},
    {STATE_OPTIONS, ENTER},  // gameplay, video, sound, mouse switch, back
    {STATE_TITLE, ENTER},    // start
    {STATE_SCENE_SELECT, DOWN}, {STATE_SCENE_SELECT, UP}, {STATE_SCENE_SELECT, RIGHT},
    {STATE_SCENE_SELECT, ENTER},  // the opening, back, the opening, the first level
    {STATE_INGAME, SDL_SCANCODE_ESCAPE}, {STATE_INGAME, DOWN}, {STATE_INGAME, DOWN}, {STATE_INGAME, ENTER},
    {STATE_TITLE, LEFT}, {STATE_TITLE, ENTER},  // quit
};

std::vector<Step> steps;
size_t next_step = 0;
int last_press = 0;

// A key goes down and up in one pump once the screen has settled, ten frames after the last one.
int frame() {
    begin_frame();
    if (next_step < steps.size()) {
        const Step &s = steps[next_step];
        bool settled = state_current == s.state && fade_mode == FADE_IDLE && run.state_tick > 20 &&
                       run.tick - last_press >= 10;
        if (state_current == STATE_INGAME) settled = settled && game_get_intro_timer() == 0;
        if (settled) {
            tap_key(s.key);
            last_press = run.tick;
            next_step++;
        }
    }
    if (run.state_tick > 3000) app_quit_requested = 1;  // a screen that never leaves ends the run
    return end_frame();
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The quoted words of the lines of a shipped list that start with `first`, in file order.
std::vector<std::string> quoted(const char *file, const std::string &first) {
    std::vector<std::string> out;
    for (const std::string &line : lines_of(vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + file))) {
        const size_t open = line.find('"'), close = line.rfind('"');
        if (line.rfind(first, 0) == 0 && open != std::string::npos && close > open)
            out.push_back(line.substr(open + 1, close - open - 1));
    }
    return out;
}

std::string with_param(std::string text, const std::string &param) {
    const size_t at = text.find("{param}");
    if (at != std::string::npos) text.replace(at, 7, param);
    return text;
}

void walk_in_language(int language, const char *file, const char *code) {
    run = {};
    steps.clear();
    next_step = 0;
    last_press = 0;
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    ASSERT_TRUE(walktest::open_shipped_game(-1));
    Progress progress{1, 0, SAVE_NO_CHECKPOINT, SAVE_NO_CHECKPOINT};
    save_write(&progress);
    for (int i = 0; i < language; ++i) steps.push_back({STATE_LANGUAGE, DOWN});
    for (const Step &s : WALK) steps.push_back(s);

    // The expected texts, from the shipped files.
    const std::vector<std::string> languages = quoted("system/languages", "");
    ASSERT_GT(languages.size(), size_t(language));
    IniFile *ini = ini_load((std::string("languages/") + file).c_str());
    const auto t = [ini](const char *section, const char *key) {
        const char *text = ini_get(ini, section, key, nullptr);
        EXPECT_NE(text, nullptr) << section << "." << key;
        return std::string(text ? text : "");
    };
    std::string opening;
    for (const std::string &line : lines_of(vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/cutscenes/opening." + code)))
        if (!line.empty()) opening = line;
    const std::vector<std::string> levels = quoted("system/scenes", "level ");
    ASSERT_FALSE(levels.empty());
    std::vector<std::string> expected(languages.begin(), languages.begin() + language + 1);
    const std::vector<std::string> rest = {
        t("logo", "name"),
        t("title", "start"), t("title", "editor"), t("title", "options"),
        t("options", "gameplay"),
        with_param(t("options_gameplay", "difficulty"), t("options_gameplay", "normal")),
        with_param(t("options_gameplay", "game_speed"), "100"),
        t("options_gameplay", "language"), t("options", "back"),
        t("options", "gameplay"), t("options", "video"), t("options", "sound"), t("options", "mouse"),
        t("options", "back"),
        t("title", "start"),
        opening, t("saveselect", "cancel"), opening, levels[0],
        "",  // the level says nothing until it is paused
        t("ingame", "continue"), t("ingame", "restart"), t("ingame", "quit"),
        t("title", "start"), t("title", "quit"),
        "",  // the shut-down silences the reader
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    ini_free(ini);

    testing::internal::CaptureStdout();
    const int status = walktest::run_states(STATE_LANGUAGE, frame, walktest::loading_frame);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(next_step, steps.size()) << "the walk ended early";
    EXPECT_EQ(run.visited, "13 12 3 5 6 5 3 4 0 3 ");
    EXPECT_EQ(lines_of(out), expected) << out;
}

TEST(ReaderRun, TheMenusAloudInTheFirstLanguage) { walk_in_language(0, "english.ini", "en"); }
TEST(ReaderRun, TheMenusAloudInTheSecondLanguage) { walk_in_language(1, "nederlands.ini", "nl"); }

}  // namespace
