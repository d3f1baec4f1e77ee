// The debug capture. Owns the running flag, the frame counter, the music that played at the start
// and the growing log of sound and music starts; writes the numbered pictures while it runs and the
// WAV file, mixed again offline from the log, when it stops.
//
// Every file is written whole or not at all (file_save_whole), so a capture that fails or is killed
// halfway never leaves a cut-off picture or sound file where an earlier capture's good one was.
#include "engine/media/capture.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/image.h"
#include "engine/media/sound.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

namespace {

constexpr const char *WAV_PATH = "videos/audio.wav";
constexpr size_t PATH_SIZE = 64;
constexpr uint32_t WAV_RATE = 44100;
constexpr uint16_t WAV_CHANNELS = 2;
constexpr uint16_t WAV_BITS = 16;
constexpr uint16_t WAV_BLOCK = WAV_CHANNELS * WAV_BITS / 8;
// Replayed sounds take their position and scale as logged, not again from the listener.
constexpr int REPLAY_SOUND_FLAGS = SOUND_RELATIVE | SOUND_NO_HALVING;
constexpr int INITIAL_EVENTS = 256;

struct CaptureEvent {
    uint32_t frame;
    int32_t music;  // -1 for a sound event
    int32_t sound;  // -1 for a music event
    int64_t delay;
    uint32_t flags;
    int32_t x;
    int32_t y;
    uint16_t volume;
};
static_assert(sizeof(CaptureEvent) == 40);

struct CaptureState {
    int active;
    uint32_t frame_counter;
    int start_music;
    CaptureEvent *events;
    int event_count;
    int event_capacity;
};

CaptureState capture;

void free_events() {
    std::free(capture.events);
    capture.events = nullptr;
    capture.event_count = 0;
    capture.event_capacity = 0;
}

void add_event(const CaptureEvent &event) {
    if (capture.event_count == capture.event_capacity) {
        const int grown = capture.event_capacity ? capture.event_capacity * 2 : INITIAL_EVENTS;
        void *p = std::realloc(capture.events, static_cast<size_t>(grown) * sizeof(CaptureEvent));
        if (!p) app_fatal_error(ERR_NOMEMORY);
        capture.events = static_cast<CaptureEvent *>(p);
        capture.event_capacity = grown;
    }
    capture.events[capture.event_count++] = event;
}

int write_save_file(void *context, const void *data, size_t n) {
    return file_write(static_cast<FileHandle *>(context), data, n) == 0 ? 0 : -1;
}

// The new file is gone (file_save_whole dropped it) and the old file untouched; the capture
// ends with the fatal message.
[[noreturn]] void fail() {
    capture.active = 0;
    free_events();
    app_fatal_error(ERR_UNKNOWN);
}

int write_picture(FileHandle *file, void *) {
    return image_encode_png(write_save_file, file, screen_framebuffer, screen_width, screen_height, screen_width, false);
}

void save_picture(uint32_t number) {
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "videos/%04u.png", static_cast<unsigned>(number));
    if (file_save_whole(path, write_picture, nullptr) != 0) fail();
}

bool write_wav_header(FileHandle *file, uint32_t frames) {
    const uint32_t data_size = frames * CAPTURE_BYTES_PER_FRAME;
    return file_write(file, "RIFF", 4) == 0 && file_write_u32le(file, data_size + 36) == 0 &&
           file_write(file, "WAVEfmt ", 8) == 0 && file_write_u32le(file, 16) == 0 &&
           file_write_u16le(file, 1) == 0 && file_write_u16le(file, WAV_CHANNELS) == 0 &&
           file_write_u32le(file, WAV_RATE) == 0 && file_write_u32le(file, WAV_RATE * WAV_BLOCK) == 0 &&
           file_write_u16le(file, WAV_BLOCK) == 0 && file_write_u16le(file, WAV_BITS) == 0 &&
           file_write(file, "data", 4) == 0 && file_write_u32le(file, data_size) == 0;
}

void replay_event(const CaptureEvent &e) {
    if (e.music >= 0) {
        music_play(e.music);
    } else {
        sound_play_ex(e.sound, e.x, e.y, e.volume, static_cast<uint64_t>(e.delay),
                      static_cast<int>(e.flags) | REPLAY_SOUND_FLAGS);
    }
}

// The header, then every captured frame's samples, mixed again on this thread from the state the
// capture began with.
int write_wav(FileHandle *file, void *) {
    const uint32_t frames = capture.frame_counter;
    if (!write_wav_header(file, frames)) return -1;
    SDL_PauseAudio(1);
    music_stop();
    sound_stop_all();
    music_play(capture.start_music);

    uint8_t block[CAPTURE_BYTES_PER_FRAME];
    int next = 0;
    for (uint32_t f = 0; f < frames; f++) {
        while (next < capture.event_count && capture.events[next].frame == f) replay_event(capture.events[next++]);
        audio_callback(nullptr, block, static_cast<int>(sizeof block));
        // The mixer's unsigned samples become the signed ones of the WAV format.
        for (size_t i = 1; i < sizeof block; i += 2) block[i] ^= 0x80;
        if (file_write(file, block, sizeof block) != 0) return -1;
    }
    SDL_PauseAudio(0);
    return 0;
}

}  // namespace

int capture_is_recording() { return capture.active; }

uint32_t capture_frame_count() { return capture.frame_counter; }

int capture_event_count() { return capture.event_count; }

void capture_start() {
    free_events();
    capture.active = 1;
    capture.frame_counter = 0;
    capture.start_music = music_current();
    audio_set_capture_log(capture_is_recording, capture_log_sound, capture_log_music);
}

void capture_frame() {
    if (!capture.active || (settings.mode & MODE_FREEZE)) return;
    if (capture.frame_counter % 2 == 0) save_picture(capture.frame_counter / 2);
    capture.frame_counter++;
}

void capture_draw_overlay() {
    const uint32_t n = capture.frame_counter;
    char time[32];
    std::snprintf(time, sizeof time, "%u:%02u.%02u", static_cast<unsigned>(n / 3600),
                  static_cast<unsigned>((n / 60) % 60), static_cast<unsigned>((n % 60) * 100 / 60));
    text_draw("REC", screen_width - 16, 8, 0, ALIGN_TOP_RIGHT);
    text_draw(time, screen_width - 16, 24, 0, ALIGN_TOP_RIGHT);
}

void capture_log_music(int music_id) {
    if (!capture.active) return;
    add_event({capture.frame_counter, music_id, -1, 0, 0, 0, 0, 0});
}

void capture_log_sound(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags) {
    if (!capture.active) return;
    add_event({capture.frame_counter, -1, sound_id, static_cast<int64_t>(delay), static_cast<uint32_t>(flags), x, y,
               static_cast<uint16_t>(volume)});
}

void capture_stop() {
    if (!capture.active) return;
    capture.active = 0;
    if (file_save_whole(WAV_PATH, write_wav, nullptr) != 0) fail();
    free_events();
}
