// One second of output with all 256 voices playing and a music track streaming: our mixer's callback
// against SDL_mixer mixing the same voices and the same Ogg track, both on the calling thread.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace {

constexpr int SOUND_FRAMES = 48000;  // a little over a second, so every voice plays throughout
constexpr int SECOND_FRAMES = 44100;

std::string read_all(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string &music_bytes() {
    static const std::string bytes = read_all(std::string(VEK_OUTPUT_DIR) + "/music/menu.ogg");
    return bytes;
}

int16_t tone_sample(int i) { return static_cast<int16_t>(((i * 440 / 441) % 100) < 50 ? 12000 : -12000); }

// SDL_mixer hands its mixing callback to SDL when it opens the device. The benchmark takes the
// callback instead of opening a device, so SDL_mixer mixes on this thread, as our callback does.
SDL_AudioCallback captured_callback = nullptr;
void *captured_userdata = nullptr;

}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char *, int, const SDL_AudioSpec *desired,
                                                 SDL_AudioSpec *obtained, int) {
    captured_callback = desired->callback;
    captured_userdata = desired->userdata;
    if (obtained) *obtained = *desired;
    return 1;
}

namespace {

void BM_VekMixer(benchmark::State &state) {
    settings_defaults();
    settings.overrides = 0;
    settings.extra_modes = 0;
    settings.sfx_volume = 80;
    settings.bgm_volume = 80;
    settings.sound_flags = SOUND_STEREO;

    Sound *s = sound_get(SND_JUMP);
    sound_free(s);
    s->samples = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * SOUND_FRAMES));
    for (int i = 0; i < SOUND_FRAMES; ++i) s->samples[i] = tone_sample(i);
    s->frames = SOUND_FRAMES;
    s->step = 65536;

    const std::string &ogg = music_bytes();
    uint8_t *copy = static_cast<uint8_t *>(std::malloc(ogg.size()));
    std::memcpy(copy, ogg.data(), ogg.size());
    music_set_track(BGM_MENU, copy, ogg.size());

    std::vector<uint8_t> buffer(AUDIO_BUFFER_FRAMES * 4);
    for (auto _ : state) {
        audio_reset_voices();
        for (int v = 0; v < VOICE_COUNT; ++v) sound_play(SND_JUMP, (v % 129) - 64, 0, 200, 0, SOUND_RELATIVE);
        music_play(BGM_MENU);
        for (int done = 0; done < SECOND_FRAMES; done += AUDIO_BUFFER_FRAMES) {
            const int frames = std::min(AUDIO_BUFFER_FRAMES, SECOND_FRAMES - done);
            audio_callback(nullptr, buffer.data(), frames * 4);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    audio_reset_voices();
    music_reset();
    sound_free(s);
}
BENCHMARK(BM_VekMixer)->Unit(benchmark::kMillisecond);

void BM_SdlMixer(benchmark::State &state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (Mix_OpenAudio(SECOND_FRAMES, AUDIO_S16LSB, 2, AUDIO_BUFFER_FRAMES) != 0 || !captured_callback) {
        state.SkipWithError("SDL_mixer did not open");
        return;
    }
    Mix_AllocateChannels(VOICE_COUNT);
    // SDL_mixer plays chunks in the output format: the same tone, as stereo frames.
    std::vector<int16_t> stereo(static_cast<size_t>(SOUND_FRAMES) * 2);
    for (int i = 0; i < SOUND_FRAMES; ++i) stereo[static_cast<size_t>(i) * 2] = stereo[static_cast<size_t>(i) * 2 + 1] = tone_sample(i);
    Mix_Chunk *chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(stereo.data()),
                                         static_cast<Uint32>(stereo.size() * sizeof(int16_t)));
    const std::string &ogg = music_bytes();
    Mix_Music *music = Mix_LoadMUS_RW(SDL_RWFromConstMem(ogg.data(), static_cast<int>(ogg.size())), 1);
    if (!chunk || !music) {
        state.SkipWithError("SDL_mixer could not load the sound or the track");
        Mix_CloseAudio();
        return;
    }
    for (int v = 0; v < VOICE_COUNT; ++v) {
        const int x = (v % 129) - 64;  // the same spread of positions as our voices
        Mix_SetPanning(v, static_cast<Uint8>(127 - x), static_cast<Uint8>(127 + x));
        Mix_Volume(v, 100);
    }
    Mix_VolumeMusic(100);

    std::vector<uint8_t> buffer(AUDIO_BUFFER_FRAMES * 4);
    for (auto _ : state) {
        for (int v = 0; v < VOICE_COUNT; ++v) Mix_PlayChannel(v, chunk, 0);
        Mix_PlayMusic(music, -1);
        for (int done = 0; done < SECOND_FRAMES; done += AUDIO_BUFFER_FRAMES) {
            const int frames = std::min(AUDIO_BUFFER_FRAMES, SECOND_FRAMES - done);
            captured_callback(captured_userdata, buffer.data(), frames * 4);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_FreeChunk(chunk);
    Mix_CloseAudio();
}
BENCHMARK(BM_SdlMixer)->Unit(benchmark::kMillisecond);

}  // namespace

