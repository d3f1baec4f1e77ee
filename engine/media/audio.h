// The audio device and the program's own mixer: 256 sound voices placed in the stereo field and one
// music stream, mixed inside SDL's audio callback.
#pragma once

#include <cstdint>

constexpr int AUDIO_RATE = 44100;
constexpr int AUDIO_BUFFER_FRAMES = 2048;
constexpr int VOICE_COUNT = 256;

// The audible box after halving, in listener units.
constexpr int32_t AUDIBLE_X = 192;
constexpr int32_t AUDIBLE_Y = 128;
// How far a long-reach sound is heard (|dx| + |dy| in world pixels, relative to the listener), and the
// share of its volume left at that edge, in 256ths.
constexpr int32_t AUDIBLE_REACH = 512;
constexpr int32_t REACH_EDGE_VOLUME = 64;
constexpr uint64_t ECHO_DELAY_FRAMES = 3300;
constexpr int ECHO_VOLUME_STEP = 64;

// flags of Sound
constexpr uint32_t SOUND_TWO_CHANNELS = 0x01;

// A decoded sound; `samples` is null while the sound is missing.
struct Sound {
    int16_t *samples;
    uint32_t frames;
    uint32_t step;   // 16.16 advance per output frame
    uint32_t flags;
};

// voice active bits
constexpr uint8_t VOICE_LEFT = 0x01;
constexpr uint8_t VOICE_RIGHT = 0x02;

struct Voice {
    const Sound *sound;  // null: the slot is free
    uint64_t step;
    uint64_t pos_left;
    uint64_t pos_right;
    uint64_t delay_left;
    uint64_t delay_right;
    uint16_t gain_left;
    uint16_t gain_right;
    uint8_t active;
};

// SoundFlags of a play request
constexpr int SOUND_RELATIVE = 0x01;
constexpr int SOUND_PITCH_UP = 0x02;
constexpr int SOUND_PITCH_DOWN = 0x04;
constexpr int SOUND_ECHO = 0x08;
constexpr int SOUND_NO_HALVING = 0x10;
// Long reach (the audio mode's radar): heard anywhere within AUDIBLE_REACH of the listener, quieter
// with distance and panned by side, instead of within the audible box.
constexpr int SOUND_LONG_REACH = 0x20;

// Opens the device and loads the sounds, or switches sound off for this run when the device cannot
// open (the settings file keeps what the player chose).
void audio_init();
// Harmless when audio never started and when called twice.
void audio_quit();

// Starts a voice: `volume` 0-256, `delay` output frames before it starts, `flags` SoundFlags. Main
// thread only; a request from any other thread does nothing.
void sound_play(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags);

// Frees all 256 voices.
void sound_stop_all();

// SDL's callback: mixes `length` bytes (4 a frame) of unsigned 16-bit little-endian stereo into
// `stream`. The debug capture calls it directly while it holds the device paused.
void audio_callback(void *userdata, uint8_t *stream, int length);

// What the game tells the mixer about the world. The engine knows neither objects nor maps, so the
// game installs these; without them nobody listens from a player and no ceiling gives an echo.
struct AudioListener {
    int present;  // a player object exists
    int dying;    // it is dying or dead: positioned sounds are not played
    int32_t x;
    int32_t y;
};
using AudioListenerFn = AudioListener (*)();
// The collision type of the map cell at world pixel (x, y).
using AudioEchoProbeFn = int (*)(int32_t x, int32_t y);
void audio_set_listener_probe(AudioListenerFn fn);
void audio_set_echo_probe(AudioEchoProbeFn fn);

// The debug capture's log of sound and music starts; null hooks log nothing. The sound hook is
// called only while `recording` answers non-zero.
using AudioLogSoundFn = void (*)(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags);
using AudioLogMusicFn = void (*)(int music_id);
using AudioRecordingFn = int (*)();
void audio_set_capture_log(AudioRecordingFn recording, AudioLogSoundFn log_sound, AudioLogMusicFn log_music);
// For the music module: logs a music start when the capture records.
void audio_log_music_start(int music_id);

// SDL's audio lock around changes the mixer sees; harmless without a device.
void audio_lock();
void audio_unlock();

// The mixer's view for tests and the capture.
[[nodiscard]] const Voice &audio_voice(int slot);
[[nodiscard]] int audio_voice_next();
// Frees every voice and puts the ring back at slot 0, as after opening the device.
void audio_reset_voices();
