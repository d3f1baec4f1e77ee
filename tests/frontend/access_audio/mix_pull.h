// The audio runs' ear on the real mixer: the device opened with the dummy driver and held paused,
// the sounds' decoded samples kept (the shut-down at a run's end frees the mixer's own), one tick of
// mixed sound pulled at a time as the debug capture pulls it, and how well the mix follows a sound.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace audiotest {

constexpr int FRAMES_PER_TICK = AUDIO_RATE / 60;
constexpr uint64_t CORRELATION_FRAMES = 1024;

struct Decoded {
    std::vector<int16_t> samples;
    uint32_t frames = 0, step = 0, flags = 0;
};

// Opens the device and pauses it, so that only pull_tick mixes; false, with a test failure, when
// sound stays off. Then every sound's samples, by sound id (empty for a missing one).
[[nodiscard]] inline bool open_paused_audio(std::vector<Decoded> *decoded) {
    audio_init();
    if (settings.overrides & OPT_NO_SOUND) {
        ADD_FAILURE() << "the dummy audio driver does not open";
        return false;
    }
    audio_lock();
    SDL_PauseAudio(1);
    audio_unlock();
    decoded->clear();
    for (int i = 0; i < SND_COUNT; ++i) {
        const Sound *s = sound_get(i);
        Decoded d;
        if (s->samples) {
            const size_t n = size_t(s->frames) * ((s->flags & SOUND_TWO_CHANNELS) ? 2 : 1);
            d = {std::vector<int16_t>(s->samples, s->samples + n), s->frames, s->step, s->flags};
        }
        decoded->push_back(d);
    }
    return true;
}

// One tick of output, appended to each channel's buffer.
inline void pull_tick(std::vector<int16_t> *left, std::vector<int16_t> *right) {
    uint8_t block[FRAMES_PER_TICK * 4];
    audio_callback(nullptr, block, sizeof block);
    for (int i = 0; i < FRAMES_PER_TICK; ++i) {
        left->push_back(int16_t(int(block[4 * i] | block[4 * i + 1] << 8) - 0x8000));
        right->push_back(int16_t(int(block[4 * i + 2] | block[4 * i + 3] << 8) - 0x8000));
    }
}

// How well the mix from `first` follows the sound's own samples as a voice plays them at `step`
// (nearest sample, one channel): 1 for the sound alone, near 0 for anything unrelated.
inline double correlation(const std::vector<int16_t> &mix, uint64_t first, const Decoded &s, uint64_t step,
                          bool right) {
    const int channels = (s.flags & SOUND_TWO_CHANNELS) ? 2 : 1;
    double dot = 0, mm = 0, ee = 0;
    for (uint64_t i = 0; i < CORRELATION_FRAMES; ++i) {
        const uint64_t src = (i * step) >> 16;
        if (src >= s.frames || first + i >= mix.size()) break;
        const double e = s.samples[src * channels + (right && channels == 2 ? 1 : 0)];
        const double m = mix[first + i];
        dot += e * m;
        mm += m * m;
        ee += e * e;
    }
    return (mm > 0 && ee > 0) ? dot / std::sqrt(mm * ee) : 0;
}

}  // namespace audiotest
