// The sound layer made audible to a recorder for the world tests: every sound id gets one silent
// sample so the mixer accepts it, and each start is logged through the audio module's capture log
// with the step it happened in. The in-game state is current, so placed sounds reach the log with
// the positions and flags the mixer uses there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"

namespace worldtest {

struct SoundStart {
    uint32_t step;
    int id;
    int32_t x, y;
    int volume;
    int flags;
};

inline std::vector<SoundStart> sound_log;
inline int16_t silent_sample[2] = {};

inline int sound_log_on() { return 1; }
inline void sound_log_add(int id, int32_t x, int32_t y, int volume, uint64_t, int flags) {
    sound_log.push_back({game_frame_counter, id, x, y, volume, flags});
}

// Installs the recorder; undone by sound_log_stop.
inline void sound_log_start() {
    app_note_main_thread();
    sound_log.clear();
    state_current = STATE_INGAME;
    for (int id = 0; id < SND_COUNT; ++id) *sound_get(id) = Sound{silent_sample, 1, 1u << 16, 0};
    audio_set_capture_log(sound_log_on, sound_log_add, nullptr);
}

inline void sound_log_stop() {
    audio_set_capture_log(nullptr, nullptr, nullptr);
    for (int id = 0; id < SND_COUNT; ++id) *sound_get(id) = Sound{};
    audio_reset_voices();
    sound_log.clear();
}

// The steps at which sound `id` started at full volume (an echo's quieter copies left out).
inline std::vector<uint32_t> steps_of(int id) {
    std::vector<uint32_t> out;
    for (const SoundStart &s : sound_log)
        if (s.id == id && s.volume == 256) out.push_back(s.step);
    return out;
}

}  // namespace worldtest
