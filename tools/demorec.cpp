// demorec: records a demo with the game's own in-game state. It plays a level of the built game data
// under an input list and writes what the recording mode saw as a replay file, and, when asked, the
// end state of the recording (tools/demo_end.h) for the data test to compare the shipped demo with.
//   demorec <data folder> <input list> <out.vekr> [<end-state note>]
// The end state is taken at the step that asks to leave the level: the recording's last step, or a
// death or the goal before it, where the demo will end too (the tool says so).
// The input list: "scene <level name>", "difficulty <0-2>", then lines "<steps> <keys>" with keys from
// u d l r j ("-" for none), played in turn; the last line holds until the recording is full.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tools/demo_end.h"

namespace {

struct Run {
    int steps;
    uint8_t bits;
};

int one_frame() { return 1; }

[[noreturn]] void fail(const char *what, const char *detail) {
    std::fprintf(stderr, "demorec: %s: %s\n", what, detail);
    std::exit(1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) fail("usage", "demorec <data folder> <input list> <out.vekr> [<end-state note>]");
    FILE *in = std::fopen(argv[2], "r");
    if (!in) fail("cannot read", argv[2]);
    std::string scene_name;
    int difficulty = 1;
    std::vector<Run> runs;
    char line[256];
    while (std::fgets(line, sizeof line, in)) {
        char word[128] = "", keys[16] = "";
        if (line[0] == '#' || std::sscanf(line, "%127s", word) != 1) continue;
        if (std::strcmp(word, "scene") == 0 && std::sscanf(line, "%*s %127s", word) == 1) {
            scene_name = word;
        } else if (std::strcmp(word, "difficulty") == 0 && std::sscanf(line, "%*s %d", &difficulty) == 1) {
        } else {
            Run r{0, 0};
            if (std::sscanf(line, "%d %15s", &r.steps, keys) != 2 || r.steps <= 0) fail("bad line", line);
            for (const char *k = keys; *k; ++k) {
                const char *at = std::strchr("udlrj", *k);
                if (*k != '-' && !at) fail("bad key", line);
                if (at) r.bits |= uint8_t(1u << (at - "udlrj"));
            }
            runs.push_back(r);
        }
    }
    std::fclose(in);
    if (runs.empty() || difficulty < 0 || difficulty > 2) fail("bad input list", argv[2]);

    app_note_main_thread();
    settings_defaults();
    vfs_set_base_dir(argv[1]);
    vfs_init("vek");
    scene_list_load();
    // Checkpoints passed while recording write the savegame: a file of the tool's own home.
    save_set_name("demorec");
    save_load();
    // The sizes and modes every demo is recorded with.
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    unsigned scene = 0;
    while (scene < scene_count() && !(scene_name_at(scene) && scene_name == scene_name_at(scene))) ++scene;
    if (scene >= scene_count() || scene_kind_at(scene) == SCENE_CUTSCENE) fail("no level", scene_name.c_str());

    settings.mode |= MODE_RECORD;
    settings.difficulty = static_cast<uint8_t>(difficulty);
    if (!scene_start(scene)) fail("cannot start", scene_name.c_str());
    fade_reset();
    game_init();
    size_t run = 0;
    int left = runs[0].steps;
    int end_steps = 0;
    uint64_t end_hash = 0;
    input_state = {};
    for (int t = 0; t < REPLAY_LENGTH; ++t) {
        const uint8_t b = runs[run].bits;
        constexpr int ACTIONS[] = {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT, ACTION_JUMP};
        for (int i = 0; i < 5; ++i) {
            const int on = (b >> i) & 1;
            input_state.pressed[ACTIONS[i]] = on && !input_state.held[ACTIONS[i]];
            input_state.held[ACTIONS[i]] = on;
        }
        game_tick();
        // As the state loop does after every tick: a fade that never ends would refuse the next
        // scene at the goal, which the game itself starts.
        fade_step();
        if (fade_mode == FADE_OUT && end_steps == 0) {
            end_steps = replay_position();
            end_hash = demo_end_hash();
            if (end_steps < REPLAY_LENGTH)
                std::printf("demorec: %s: the level ends at step %d, and the demo with it\n", scene_name.c_str(),
                            end_steps);
        }
        if (--left == 0 && run + 1 < runs.size()) left = runs[++run].steps;
    }
    if (replay_position() < REPLAY_LENGTH) fail("the level ended early", scene_name.c_str());
    if (argc == 5 && demo_end_write(argv[4], end_steps, end_hash) != 0) fail("cannot write", argv[4]);

    FILE *out = std::fopen(argv[3], "wb");
    if (!out) fail("cannot write", argv[3]);
    uint8_t header[REPLAY_HEADER_SIZE];
    std::memcpy(header, REPLAY_MAGIC, sizeof REPLAY_MAGIC);
    header[6] = static_cast<uint8_t>(scene);
    header[7] = static_cast<uint8_t>(difficulty);
    const bool ok = std::fwrite(header, 1, sizeof header, out) == sizeof header &&
                    std::fwrite(replay_data(), 1, REPLAY_BUFFER_SIZE, out) == size_t(REPLAY_BUFFER_SIZE);
    if (std::fclose(out) != 0 || !ok) fail("cannot write", argv[3]);
    std::printf("demorec: %s, %u steps\n", scene_name.c_str(), unsigned(replay_position()));
    return 0;
}
