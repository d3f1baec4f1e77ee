// Two runs of the whole game through its real start-up, state table and savegame file, with scripted
// key presses and a home of their own. The first run starts the campaign, finishes its first level
// and quits as the next level begins; the second run's scene select then offers the first two scenes
// and no more. The screen reader writes to standard output, which shows what each screen offered.
// Its own test program, since each run ends in the program's shut-down.
//
// The shipped levels hold no goal object yet, so the first run reaches the goal the way the goal
// does it: save_next_scene, then game_level_complete. The score tally (on in the shipped tuning)
// then runs its course and leads to the next scene.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "frontend/scene_select.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "vektest.h"

namespace {

struct Script {
    int run = 0;
    int last_state = STATE_NONE;
    int frames_in_state = 0;
    bool goal_reached = false;
    int presses = 0;
    bool step_done = false;
    int next_frame = 0;
    std::string visited;
};
Script script;

void press(SDL_Scancode key) {
    input_on_key(key, 1);
    input_on_key(key, 0);
}

// One tick per frame. Enter on the language select and the title once they have settled; in the
// first run the goal after the level's intro, and quitting when the next level has begun; in the
// second run left, right and right on the scene select, each once the scene before it shows, then
// quitting.
int scripted_frame() {
    reader_flush();
    if (state_current != script.last_state) {
        script.last_state = state_current;
        script.frames_in_state = 0;
        script.visited += std::to_string(state_current) + " ";
    }
    script.frames_in_state++;
    const int f = script.frames_in_state;
    const bool settled = fade_mode == FADE_IDLE && f > 20;
    if (settled && (state_current == STATE_LANGUAGE || state_current == STATE_TITLE ||
                    state_current == STATE_CUTSCENE) && f % 10 == 0)
        press(SDL_SCANCODE_RETURN);
    if (script.run == 1 && state_current == STATE_INGAME) {
        if (!script.goal_reached && settled && game_get_intro_timer() == 0 && f > 240) {
            save_next_scene();
            game_level_complete();
            script.goal_reached = true;
        }
        if (script.goal_reached && scene_get_current() == 2 && game_get_intro_timer() != 0) app_quit_requested = 1;
    }
    if (script.run == 2 && state_current == STATE_SCENE_SELECT && settled) {
        // Each key once the scene before it shows: left to the first level, right to the second,
        // right again, which wraps to the opening cutscene.
        const SDL_Scancode keys[] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT};
        const unsigned after[] = {1, 2, 0};
        if (script.presses > 0 && scenesel_shown_scene() == after[script.presses - 1]) script.step_done = true;
        if (script.presses < 3 && (script.presses == 0 || script.step_done) && f > script.next_frame) {
            press(keys[script.presses++]);
            script.step_done = false;
            script.next_frame = f + 30;
        } else if (script.presses == 3 && script.step_done && f > script.next_frame) {
            app_quit_requested = 1;
        }
    }
    if (script.run == 2 && state_current == STATE_INGAME) app_quit_requested = 1;
    if (f > 3000) app_quit_requested = 1;  // a screen that never leaves ends the run
    return 1;
}

// The loading screens only pass the reader's text on; the script counts the frames of the states.
int loading_frame() {
    reader_flush();
    return 1;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string visited;
};

RunResult run_game(int run) {
    script = {};
    script.run = run;
    app_set_wait_hook(scripted_frame);
    loading_set_frame_fn(loading_frame);
    std::vector<std::string> words = {"vek", "-w", "-sr4", "-ns"};
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    RunResult r;
    testing::internal::CaptureStdout();
    {
        vektest::ExitThrows guard;
        try {
            app_main(int(argv.size()), argv.data());
        } catch (const vektest::AppExit &e) {
            r.status = e.status;
        }
    }
    r.out = testing::internal::GetCapturedStdout();
    r.visited = script.visited;
    app_set_wait_hook(nullptr);
    loading_set_frame_fn(nullptr);
    return r;
}

TEST(CampaignRoad, TheSecondRunOffersTheSceneAfterTheLevelTheFirstFinished) {
    vektest::TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    const std::string save = home.path() + "/.local/share/veltrano/tarvine/vek.sav";

    const RunResult first = run_game(1);
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(first.visited, "13 12 3 4 1 0 ") << "language, logo, title, scene select, opening, in-game";
    EXPECT_TRUE(script.goal_reached);
    const std::string bytes = vektest::read_file(save);
    // Level 2 ("Over the Hill", index 2 after the opening) unlocked and started, no checkpoint.
    EXPECT_EQ(bytes, std::string("\x1A\x76\x45\x4B\x01\x00\x02\x02\x02\x02\xFF\xFF\xFF\xFF", 14));

    const RunResult second = run_game(2);
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(second.visited, "12 3 4 ") << "the language is known now: logo, title, scene select";
    // The scene select opens on the scene last started, left goes back to the first level, and right
    // wraps after the second to the opening: nothing beyond what the first run reached is offered.
    const std::string &out = second.out;
    const size_t shown = out.find("Over the Hill\n");
    const size_t left = out.find("Park Gate\n", shown == std::string::npos ? 0 : shown);
    const size_t right = out.find("Over the Hill\n", left == std::string::npos ? 0 : left);
    const size_t wrapped = out.find("A Day in the Park", right == std::string::npos ? 0 : right);
    EXPECT_NE(shown, std::string::npos) << out;
    EXPECT_NE(left, std::string::npos) << out;
    EXPECT_NE(right, std::string::npos) << out;
    EXPECT_NE(wrapped, std::string::npos) << out;
    EXPECT_EQ(script.presses, 3);
    EXPECT_TRUE(script.step_done) << "the last right wraps to the opening";
    EXPECT_EQ(out.find("Down the Drain"), std::string::npos) << out;
    EXPECT_EQ(vektest::read_file(save), bytes) << "looking at the scene select writes nothing";
    vfs_set_base_dir(nullptr);
}

}  // namespace
