// Game state 4: pick any scene up to the highest one unlocked and start it; with nothing unlocked
// (or nothing in range that can be chosen) the first scene starts at once.
#pragma once

struct Progress;

void scenesel_init();
void scenesel_tick();
void scenesel_draw();
void scenesel_deinit();
void scenesel_load_job();
void scenesel_layout();
void scenesel_prev();
void scenesel_next();
void scenesel_start();
void scenesel_autocycle_begin();
void scenesel_back();

// Where the screen reads the savegame's progress; null restores `save_get_progress`.
using SceneselProgressFn = Progress *(*)(Progress *out);
void scenesel_set_progress_source(SceneselProgressFn fn);

// The scene shown, whether the screen is cycling (one-switch), and whether this visit skipped the
// screen and started the first scene directly.
[[nodiscard]] unsigned scenesel_shown_scene();
[[nodiscard]] bool scenesel_is_cycling();
[[nodiscard]] bool scenesel_started_directly();
