// The audio device and the mixer: owns the SDL device, the ring of 256 voices, the placement of a
// sound in the stereo field (gains, far-ear delay, pitch, the audio mode's ceiling echo, the beeper
// mode) and the callback that mixes voices and music into the output.
#include "engine/media/audio.h"
#include "engine/media/vectorise.h"

#include <SDL.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"

namespace {

constexpr int MONO_FOLD_NUM = 707;
constexpr int MONO_FOLD_DEN = 1000;
// A sound this far to one side (in listener units) is full on that ear and silent on the other.
constexpr int64_t FULL_PAN = 64;

struct AudioState {
    Voice voices[VOICE_COUNT];
    int voice_next;
    bool device_open;
    AudioListenerFn listener;
    AudioEchoProbeFn echo_probe;
    AudioRecordingFn recording;
    AudioLogSoundFn log_sound;
    AudioLogMusicFn log_music;
};

AudioState audio;

void sdl_callback(void *userdata, Uint8 *stream, int length) { audio_callback(userdata, stream, length); }

bool is_echo_wall(int type) {
    return (type >= 1 && type <= 5) || (type >= 8 && type <= 11) || type == 14 || type == 15;
}

// The audio mode's ceiling cue: the sound, then quieter copies spaced 75 ms apart, the fewer and
// quieter the lower the ceiling above it.
void play_with_echo(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags) {
    const int plain = flags & ~SOUND_ECHO;
    if (!(settings.overrides & OPT_NO_SOUND)) sound_play(sound_id, x, y, volume, delay, plain);

    int depth = 4;
    if (audio.echo_probe) {
        for (int d = 1; d <= 3; ++d) {
            if (is_echo_wall(audio.echo_probe(x, y - 32 * d))) {
                depth = d;
                break;
            }
        }
    }
    const int a = 32 * depth;
    for (int k = 0; a + ECHO_VOLUME_STEP * k < volume; ++k) {
        if (settings.overrides & OPT_NO_SOUND) continue;
        sound_play(sound_id, x, y, volume - a - ECHO_VOLUME_STEP * k,
                   delay + ECHO_DELAY_FRAMES * static_cast<uint64_t>(k), plain);
    }
}

// The radar measures up to AUDIBLE_REACH away, far beyond the audible box: its pings are placed by
// distance instead. The volume falls linearly to REACH_EDGE_VOLUME / 256 at the edge, so the nearest
// is the loudest, and the side alone sets the pan, reaching one ear fully at the edge.
bool place_long_reach(int32_t *x, int32_t *y, int *volume) {
    const int64_t dx = *x, dy = *y;
    const int64_t d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    if (d >= AUDIBLE_REACH) return false;
    const int64_t lost = int64_t(*volume) * (256 - REACH_EDGE_VOLUME) * d / (int64_t(256) * AUDIBLE_REACH);
    *volume = static_cast<int>(*volume - lost);
    *x = static_cast<int32_t>(dx * FULL_PAN / AUDIBLE_REACH);
    *y = 0;
    return true;
}

void free_voices() {
    for (Voice &v : audio.voices) v.sound = nullptr;
}

inline uint8_t clamp_u16_high(int64_t v, uint8_t *hi) {
    int64_t u = v + 0x8000;
    if (u < 0) u = 0;
    if (u > 0xFFFF) u = 0xFFFF;
    *hi = static_cast<uint8_t>(u >> 8);
    return static_cast<uint8_t>(u & 0xFF);
}

}  // namespace

void audio_lock() {
    if (audio.device_open) SDL_LockAudio();
}

void audio_unlock() {
    if (audio.device_open) SDL_UnlockAudio();
}

void audio_reset_voices() {
    audio_lock();
    free_voices();
    audio.voice_next = 0;
    audio_unlock();
}

void audio_init() {
    if (settings.overrides & OPT_NO_SOUND) return;

    bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (ok) {
        SDL_AudioSpec want{};
        want.freq = AUDIO_RATE;
        want.format = AUDIO_U16LSB;
        want.channels = 2;
        want.samples = AUDIO_BUFFER_FRAMES;
        want.callback = sdl_callback;
        want.userdata = nullptr;
        ok = SDL_OpenAudio(&want, nullptr) == 0;
        if (!ok) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (!ok) {
        // A device that will not open silences this run only; the settings file keeps the choice.
        settings.overrides |= OPT_NO_SOUND;
        settings_runtime_overrides |= OPT_NO_SOUND;
        return;
    }
    audio.device_open = true;

    audio_lock();
    music_stop();
    audio.voice_next = 0;
    free_voices();
    audio_unlock();
    SDL_PauseAudio(0);

    // Decoding the sounds was most of start-up: it runs on every processor while start-up goes on,
    // and the first sound played waits for it.
    sound_load_start(0);
}

void audio_quit() {
    if (audio.device_open) {
        audio_lock();
        SDL_PauseAudio(1);
        audio_unlock();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        audio.device_open = false;
    }
    free_voices();
    music_unload_all();
    // Nothing needs the sounds still to decode; a fatal error may have stopped a thread in one.
    sound_load_stop();
    if (sound_load_abandoned()) return;
    for (int i = 0; i < SND_COUNT; ++i) sound_free(sound_record(i));
}

void sound_play(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags) {
    // Object inits may run on the loading thread; the voice ring belongs to the main thread.
    if (!app_on_main_thread()) return;
    const Sound *sound = sound_get(sound_id);
    if (!sound || !sound->samples) return;

    if (settings.extra_modes & EXTRA_BEEPER) {
        audio_lock();
        free_voices();
        audio_unlock();
        x = 0;
        y = 0;
        flags = SOUND_RELATIVE;
    }
    const bool audio_mode = settings.flags & FLAG_AUDIO_MODE;
    const bool ingame = state_current == STATE_INGAME;
    if (!audio_mode) flags &= ~SOUND_ECHO;
    if ((flags & SOUND_ECHO) && ingame) {
        play_with_echo(sound_id, x, y, volume, delay, flags);
        return;
    }
    if ((flags & SOUND_PITCH_UP) && (flags & SOUND_PITCH_DOWN)) flags &= ~(SOUND_PITCH_UP | SOUND_PITCH_DOWN);

    if (!(flags & SOUND_RELATIVE) && ingame) {
        if (audio.listener) {
            const AudioListener who = audio.listener();
            if (who.present && who.dying) return;
            if (who.present) {
                x -= who.x;
                y -= who.y;
            }
        }
        flags |= SOUND_RELATIVE;
    }
    const bool long_reach = flags & SOUND_LONG_REACH;
    if (!(flags & SOUND_NO_HALVING) && !(audio_mode && ingame) && !long_reach) {
        x >>= 1;
        y >>= 1;
    }
    if (audio.log_sound && audio.recording && audio.recording())
        audio.log_sound(sound_id, x, y, volume, delay, flags);

    if (long_reach) {
        if (!place_long_reach(&x, &y, &volume)) return;
    } else if (x < -AUDIBLE_X || x > AUDIBLE_X || y < -AUDIBLE_Y || y > AUDIBLE_Y) {
        return;
    }

    uint64_t step = sound->step;
    if (flags & SOUND_PITCH_UP) step = step * 1122 / 1000;
    if (flags & SOUND_PITCH_DOWN) step = step * 891 / 1000;

    // Gains from the first half turn of the sine table (0 to 256): a centred sound gets 181 per ear.
    const uint32_t l = (x >= -191 && x <= 63) ? uint32_t(sin_table[(x + 192) >> 1]) : 0;
    const uint32_t r = (x >= -63 && x <= 191) ? uint32_t(sin_table[(x + 64) >> 1]) : 0;
    const uint32_t v = (y >= -127 && y <= 127) ? uint32_t(sin_table[(y + 128) >> 1]) : 0;
    const uint32_t vol = static_cast<uint32_t>(volume);

    const int slot = audio.voice_next;
    audio.voice_next = (audio.voice_next + 1) % VOICE_COUNT;

    audio_lock();
    Voice &voice = audio.voices[slot];
    voice.sound = sound;
    voice.step = step;
    voice.active = VOICE_LEFT | VOICE_RIGHT;
    voice.pos_left = 0;
    voice.pos_right = 0;
    voice.gain_left = static_cast<uint16_t>((l * v * vol) >> 16);
    voice.gain_right = static_cast<uint16_t>((r * v * vol) >> 16);
    voice.delay_left = static_cast<uint64_t>(x > 0 ? x : 0) + delay;
    voice.delay_right = static_cast<uint64_t>(x < 0 ? -x : 0) + delay;
    audio_unlock();
}

void sound_stop_all() {
    audio_lock();
    free_voices();
    audio_unlock();
}

namespace {

// Output frames mixed at a time: each voice runs through a whole block before the next voice.
constexpr int MIX_BLOCK = 256;
// One voice adds at most 65535 * 32768 / 256 to a frame, so the sums of all voices fit 32 bits.
static_assert(VOICE_COUNT <= 256);

// The gain times a sample, scaled back, added to one frame: the same term for every frame kind.
inline int32_t voice_term(int32_t gain, int16_t sample) { return (gain * sample) >> 8; }

// One ear of a voice through `n` frames of `sum`: while its delay runs it holds its first sample,
// then it moves by its step and falls silent after its last frame.
VEK_VECTORISE void mix_ear(Voice &v, int ear, int32_t *__restrict sum, int n) {
    const uint8_t bit = ear ? VOICE_RIGHT : VOICE_LEFT;
    if (!(v.active & bit)) return;
    const Sound *s = v.sound;
    uint64_t &pos = ear ? v.pos_right : v.pos_left;
    uint64_t &delay = ear ? v.delay_right : v.delay_left;
    const int32_t gain = ear ? v.gain_right : v.gain_left;
    const bool two = s->flags & SOUND_TWO_CHANNELS;
    const uint64_t stride = two ? 2 : 1;
    const int16_t *samples = s->samples + (two ? ear : 0);

    int f = 0;
    if (delay) {
        const int wait = static_cast<int>(std::min<uint64_t>(delay, static_cast<uint64_t>(n)));
        const int32_t held = voice_term(gain, samples[(pos >> 16) * stride]);
        for (; f < wait; ++f) sum[f] += held;
        delay -= static_cast<uint64_t>(wait);
        if (f == n) return;
    }
    if (v.step == 0x10000) {
        // Recorded at the output rate: one sample per frame, a straight run the compiler vectorises.
        const uint64_t at = pos >> 16;
        const int run = static_cast<int>(std::min<uint64_t>(s->frames - at, static_cast<uint64_t>(n - f)));
        const int16_t *p = samples + at * stride;
        int32_t *out = sum + f;
        if (stride == 1) {
            int i = 0;
#if defined(__SSE2__)
            if (gain <= INT16_MAX) {
                // Eight samples at a time: the low and high halves of each 16 x 16-bit product,
                // joined into the full 32-bit product, then the same shift as voice_term.
                const __m128i g = _mm_set1_epi16(static_cast<int16_t>(gain));
                for (; i + 8 <= run; i += 8) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
                    const __m128i lo = _mm_mullo_epi16(x, g);
                    const __m128i hi = _mm_mulhi_epi16(x, g);
                    const __m128i t0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8);
                    const __m128i t1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8);
                    __m128i *o = reinterpret_cast<__m128i *>(out + i);
                    _mm_storeu_si128(o, _mm_add_epi32(_mm_loadu_si128(o), t0));
                    _mm_storeu_si128(o + 1, _mm_add_epi32(_mm_loadu_si128(o + 1), t1));
                }
            }
#endif
            for (; i < run; ++i) out[i] += voice_term(gain, p[i]);
        } else {
            for (int i = 0; i < run; ++i) out[i] += voice_term(gain, p[2 * i]);
        }
        pos += static_cast<uint64_t>(run) << 16;
    } else {
        for (; f < n; ++f) {
            sum[f] += voice_term(gain, samples[(pos >> 16) * stride]);
            pos += v.step;
            if ((pos >> 16) >= s->frames) break;
        }
    }
    if ((pos >> 16) >= s->frames) v.active &= static_cast<uint8_t>(~bit);
}

}  // namespace

void audio_callback(void *, uint8_t *stream, int length) {
    const int frames = length / 4;
    const int64_t sfx = settings.sfx_volume;
    const bool stereo = settings.sound_flags & SOUND_STEREO;
    const bool reverse = settings.sound_flags & SOUND_REVERSE;

    int32_t sum_left[MIX_BLOCK];
    int32_t sum_right[MIX_BLOCK];
    for (int base = 0; base < frames; base += MIX_BLOCK) {
        const int n = std::min(MIX_BLOCK, frames - base);
        std::fill(sum_left, sum_left + n, 0);
        std::fill(sum_right, sum_right + n, 0);
        for (Voice &v : audio.voices) {
            if (!v.sound) continue;
            mix_ear(v, 0, sum_left, n);
            mix_ear(v, 1, sum_right, n);
            if (!v.active) v.sound = nullptr;
        }
        for (int i = 0; i < n; ++i) {
            // 64-bit from here: the volume, the music and the mono fold would overflow 32 bits.
            int64_t left = sum_left[i] * sfx / 100;
            int64_t right = sum_right[i] * sfx / 100;

            if (music_stream_flags() & MUSIC_OPEN) music_next_frame(&left, &right);

            if (!stereo) {
                left = (left + right) * MONO_FOLD_NUM / MONO_FOLD_DEN;
                right = left;
            }
            uint8_t *out = stream + static_cast<ptrdiff_t>(base + i) * 4;
            const int64_t first = reverse ? right : left;
            const int64_t second = reverse ? left : right;
            out[0] = clamp_u16_high(first, &out[1]);
            out[2] = clamp_u16_high(second, &out[3]);
        }
    }
    // A length that is not a whole number of frames leaves its last bytes at silence.
    for (int i = frames * 4; i < length; ++i) stream[i] = (i & 1) ? 0x80 : 0x00;
}

void audio_set_listener_probe(AudioListenerFn fn) { audio.listener = fn; }
void audio_set_echo_probe(AudioEchoProbeFn fn) { audio.echo_probe = fn; }

void audio_set_capture_log(AudioRecordingFn recording, AudioLogSoundFn log_sound, AudioLogMusicFn log_music) {
    audio.recording = recording;
    audio.log_sound = log_sound;
    audio.log_music = log_music;
}

void audio_log_music_start(int music_id) {
    if (audio.log_music && audio.recording && audio.recording()) audio.log_music(music_id);
}

const Voice &audio_voice(int slot) { return audio.voices[slot & (VOICE_COUNT - 1)]; }
int audio_voice_next() { return audio.voice_next; }
