// Sound effects and music: owns the sound and music name tables, the decoded sound records and what
// they may hold, the beeper mode's square-wave conversion, the music tracks (their open files), the
// bytes of the track that plays, and the music stream that the mixer decodes from them on the fly.
#include "engine/media/sound.h"

#include <physfs.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"

const char *const sound_names[SND_COUNT] = {
    "jump", "fall", "skid", "hurt", "fly", "hammer", "footstep", "land", "wall", "ceiling", "pinball",
    "destroy", "warning", "warning_alt", "robot_footstep", "robot_climb_up", "robot_climb_down",
    "robot_drive", "robot_roll", "robot_idle", "robot_heli", "explosion", "big_explosion", "crash",
    "crush", "break", "crack", "spring", "clue_spring", "balloon", "clue_balloon", "heart", "clue_heart",
    "shield", "clue_shield", "clue_invincibility", "powerup", "clue_powerup", "yupee", "checkpoint",
    "clue_checkpoint", "goal", "clue_goal", "blue_star", "clue_blue_star", "switch", "clue_switch",
    "drop", "shoot", "missile", "fire", "shock", "clue_stalactite", "clue_projectile", "clue_bouncing",
    "clue_liquid", "clue_coil", "clue_buzzsaw", "static", "sonar_left", "sonar_right", "sonar_up",
    "sonar_down", "beep", "ok", "cancel", "speak_robot", "speak_vek", "speak_ruby", "speak_evil", "logo",
    "cheat",
};

const char *const music_names[BGM_COUNT] = {
    "virtual", "park", "sewer", "harbor", "desert", "cave", "factory", "carnival", "boss", "final_boss",
    "cutscene", "cutscene_2", "mrevil", "title", "menu", "ending", "invincibility", "finish", "trailer",
};

namespace {

constexpr int DECODE_BUFFER_BYTES = 4096;
constexpr uint32_t MAX_RATE = 0xFFFFFF;

// Beeper mode
constexpr uint32_t BEEPER_BLOCKS_PER_SECOND = 60;
constexpr int32_t BEEPER_EDGE = 256;
constexpr int32_t BEEPER_BLOCK_RANGE = 0x4FFF;
constexpr int32_t BEEPER_SOUND_RANGE = 0x3FFF;
constexpr int16_t BEEPER_HIGH = 0x4000;

// A loaded track is its open file, read whole when it starts to play; or, handed in by a test, its
// bytes in memory.
struct MusicTrack {
    FileHandle *file;
    uint8_t *data;
    size_t size;
};

// The bytes the stream decodes: the playing track's, read from its file by the thread that started it
// (the mixer never reads a file: a slow disk or a busy archive would hold the sound and SDL's lock).
struct TrackBytes {
    const uint8_t *data;
    size_t size;
};

struct TrackReader {
    TrackBytes bytes;
    size_t offset;
};

struct SoundState {
    Sound sounds[SND_COUNT];
    MusicTrack tracks[BGM_COUNT];
    // What was read for the last track started from its file (`held_id`, or BGM_NONE): only that one
    // track is held, and only the threads that start and stop music touch these.
    uint8_t *held;
    TrackBytes held_bytes;
    int held_id;

    // The stream; the mixer reads and writes these on the audio thread, the main thread only under
    // the audio lock.
    int current;
    uint8_t flags;
    OggVorbis_File decoder;
    bool decoder_open;
    bool decoded_since_open;
    uint32_t step;
    char buffer[DECODE_BUFFER_BYTES];
    int buf_frames;
    int buf_pos;
    uint32_t frac;
    // The bytes of `current`, set with it under the audio lock.
    TrackBytes stream_bytes;
    TrackReader reader;
};

SoundState snd;

// Samples held by every decoded sound together, counted as they are decoded: sounds decode on several
// threads at once, and none holds back more than it decoded, so within the budget no sound can
// starve another.
std::atomic<uint64_t> samples_held{0};
std::atomic<uint64_t> samples_budget{SOUND_SAMPLES_TOTAL_MAX};

// Start-up's table: the entries end in any order, and each gets its verdict in table order, as one
// thread would give it. An entry that ended past the first without one waits with its samples; a
// decoding entry that would pass the budget waits for its turn, then counts only the kept entries
// before it. So the budget is exceeded, if at all, by the one entry whose turn it is.
struct Table {
    std::mutex lock;
    std::condition_variable turn_taken;
    int turn = SND_COUNT;  // the first entry without a verdict; all have one while no table decodes
    bool ended[SND_COUNT] = {};
    uint64_t kept = 0;  // samples held before the table began and by its kept entries before `turn`
};
Table table;

constexpr auto TURN_POLL = std::chrono::milliseconds(10);

// Adds `add` samples to what a sound holding `own` holds, when they fit the budget; false otherwise.
// `entry` is the sound's entry of start-up's table, or -1 for a sound decoded alone, which fits only
// beside everything held.
bool take_samples(int entry, uint64_t own, uint64_t add) {
    const uint64_t budget = samples_budget.load(std::memory_order_relaxed);
    uint64_t held = samples_held.load(std::memory_order_relaxed);
    while (held + add <= budget) {
        if (samples_held.compare_exchange_weak(held, held + add, std::memory_order_relaxed)) return true;
    }
    if (entry < 0) return false;
    std::unique_lock<std::mutex> hold(table.lock);
    while (table.turn < entry) {
        // A fatal error ending the program may have stopped the thread of an entry before this one.
        if (app_ending_fatally()) return false;
        table.turn_taken.wait_for(hold, TURN_POLL);
    }
    if (table.turn != entry || table.kept + own + add > budget) return false;
    samples_held.fetch_add(add, std::memory_order_relaxed);
    return true;
}

// A record filled by hand (a test's) was never reserved: the count never runs below zero.
void release_samples(uint64_t n) {
    uint64_t held = samples_held.load(std::memory_order_relaxed);
    while (!samples_held.compare_exchange_weak(held, held - std::min(held, n), std::memory_order_relaxed)) {
    }
}

uint64_t samples_of(const Sound &sound) {
    return uint64_t{sound.frames} * ((sound.flags & SOUND_TWO_CHANNELS) ? 2 : 1);
}

// vorbisfile reports a read error past the headers as the end of the stream, so the decoder also
// remembers it: a sound whose file failed half-way is dropped, not kept cut short.
struct DecodeContext {
    const SoundSource *source;
    bool read_failed;
};

size_t sound_read_cb(void *buffer, size_t size, size_t count, void *datasource) {
    DecodeContext *ctx = static_cast<DecodeContext *>(datasource);
    const SoundSource *source = ctx->source;
    errno = 0;
    const size_t want = size * count;
    const size_t got = source->read(source->context, buffer, want);
    if (got < want && !source->at_end(source->context)) {
        errno = -1;
        ctx->read_failed = true;
        return 0;
    }
    return got;
}

size_t music_read_cb(void *buffer, size_t size, size_t count, void *datasource) {
    TrackReader *r = static_cast<TrackReader *>(datasource);
    errno = 0;
    size_t n = size * count;
    const size_t left = r->bytes.size - r->offset;
    if (n > left) n = left;
    if (n) std::memcpy(buffer, r->bytes.data + r->offset, n);
    r->offset += n;
    return n;
}

inline int16_t be_unsigned_to_signed(const char *p) {
    const unsigned hi = static_cast<unsigned char>(p[0]);
    const unsigned lo = static_cast<unsigned char>(p[1]);
    return static_cast<int16_t>(static_cast<int32_t>(hi * 256 + lo) - 32768);
}

// One chunk of 16-bit big-endian unsigned samples: > 0 bytes of the first logical stream, 0 at its
// end, < 0 for a decoding error. An unseekable chained file reports a hole just before the next
// stream begins; that is the end of the first stream, not damage.
long read_chunk(OggVorbis_File *vf, char *buffer) {
    int section = 0;
    long n = ov_read(vf, buffer, DECODE_BUFFER_BYTES, 1, 2, 0, &section);
    if (n == OV_HOLE) {
        const long next = ov_read(vf, buffer, DECODE_BUFFER_BYTES, 1, 2, 0, &section);
        if (next >= 0 && section != 0) return 0;
        return n;
    }
    if (n > 0 && section != 0) return 0;
    return n;
}

bool is_play_once(int id) {
    return id == BGM_TITLE || id == BGM_ENDING || id == BGM_FINISH || id == BGM_TRAILER;
}

// Main thread under the audio lock, or the mixer itself.
void close_stream() {
    if (snd.decoder_open) ov_clear(&snd.decoder);
    snd.decoder_open = false;
    snd.flags &= static_cast<uint8_t>(~(MUSIC_OPEN | MUSIC_RESTART));
}

bool open_stream() {
    snd.reader = TrackReader{snd.stream_bytes, 0};
    const ov_callbacks cb{music_read_cb, nullptr, nullptr, nullptr};
    if (!snd.reader.bytes.data || ov_open_callbacks(&snd.reader, &snd.decoder, nullptr, 0, cb) != 0) {
        snd.flags &= static_cast<uint8_t>(~MUSIC_OPEN);
        return false;
    }
    snd.decoder_open = true;
    const vorbis_info *info = ov_info(&snd.decoder, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate <= 0 ||
        static_cast<unsigned long>(info->rate) > MAX_RATE) {
        close_stream();
        return false;
    }
    if (info->channels == 2)
        snd.flags |= MUSIC_STEREO;
    else
        snd.flags &= static_cast<uint8_t>(~MUSIC_STEREO);
    snd.step = static_cast<uint32_t>((static_cast<uint64_t>(info->rate) << 16) / AUDIO_RATE);
    snd.buf_frames = 0;
    snd.buf_pos = 0;
    snd.frac = 0;
    snd.decoded_since_open = false;
    snd.flags &= static_cast<uint8_t>(~MUSIC_RESTART);
    return true;
}

bool valid_music(int id) { return id >= 0 && id < BGM_COUNT; }

size_t file_source_read(void *context, void *buffer, size_t n) {
    return file_read(static_cast<FileHandle *>(context), buffer, n);
}

int file_source_at_end(void *context) { return file_eof(static_cast<FileHandle *>(context)); }

}  // namespace

// ---- sounds ----

void sound_play_ui(int sound_id) { sound_play_ex(sound_id, 0, 0, 256, 0, SOUND_RELATIVE); }

void sound_play_at(int sound_id, int32_t x, int32_t y) { sound_play_ex(sound_id, x, y, 256, 0, SOUND_ECHO); }

void sound_play_ex(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags) {
    if ((settings.overrides & OPT_NO_SOUND) || sound_id == SND_NONE) return;
    sound_play(sound_id, x, y, volume, delay, flags);
}

int sound_id(const char *name) {
    if (!name) return SND_NONE;
    for (int i = 0; i < SND_COUNT; ++i)
        if (std::strcmp(sound_names[i], name) == 0) return i;
    return SND_NONE;
}

Sound *sound_get(int sound_id) {
    if (sound_id < 0 || sound_id >= SND_COUNT) return nullptr;
    sound_load_finish();
    return &snd.sounds[sound_id];
}

Sound *sound_record(int sound_id) {
    if (sound_id < 0 || sound_id >= SND_COUNT) return nullptr;
    return &snd.sounds[sound_id];
}

uint64_t sound_samples_held() { return samples_held.load(std::memory_order_relaxed); }

void sound_set_samples_budget(uint64_t samples) {
    samples_budget.store(samples ? samples : SOUND_SAMPLES_TOTAL_MAX, std::memory_order_relaxed);
}

void sound_free(Sound *sound) {
    if (!sound) return;
    if (sound->samples) release_samples(samples_of(*sound));
    std::free(sound->samples);
    *sound = Sound{};
}

namespace {

void decode(const SoundSource &source, Sound *sound, int entry) {
    *sound = Sound{};
    OggVorbis_File vf;
    const ov_callbacks cb{sound_read_cb, nullptr, nullptr, nullptr};
    DecodeContext ctx{&source, false};
    if (ov_open_callbacks(&ctx, &vf, nullptr, 0, cb) != 0) return;

    const vorbis_info *info = ov_info(&vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 ||
        static_cast<unsigned long>(info->rate) > MAX_RATE) {
        ov_clear(&vf);
        return;
    }
    const uint32_t channels = static_cast<uint32_t>(info->channels);
    const uint32_t rate = static_cast<uint32_t>(info->rate);
    if (channels == 2) sound->flags = SOUND_TWO_CHANNELS;
    sound->step = static_cast<uint32_t>((static_cast<uint64_t>(rate) << 16) / AUDIO_RATE);

    char buffer[DECODE_BUFFER_BYTES];
    // The sample buffer grows geometrically: a long track arrives in thousands of small chunks. Each
    // chunk's samples are taken from all sounds' budget before they are stored, and the buffer never
    // grows past the sound's own.
    const size_t limit = size_t{SOUND_FRAMES_MAX} * channels;
    size_t capacity = 0;
    for (;;) {
        const long n = read_chunk(&vf, buffer);
        if (n == 0) break;
        bool failed = n < 0 || ctx.read_failed;
        const uint32_t add = failed ? 0 : static_cast<uint32_t>(n) / 2 / channels;
        if (uint64_t{sound->frames} + add > SOUND_FRAMES_MAX) failed = true;
        const size_t more = static_cast<size_t>(add) * channels;
        if (!failed && add && !take_samples(entry, samples_of(*sound), more)) failed = true;
        if (!failed && add) {
            const size_t total = static_cast<size_t>(sound->frames) * channels + more;
            if (total > capacity) {
                const size_t wanted = std::min(limit, std::max(total, std::max<size_t>(capacity * 2, 65536)));
                void *grown = std::realloc(sound->samples, wanted * sizeof(int16_t));
                if (!grown) app_fatal_error(ERR_NOMEMORY);
                sound->samples = static_cast<int16_t *>(grown);
                capacity = wanted;
            }
            int16_t *out = sound->samples + static_cast<size_t>(sound->frames) * channels;
            for (size_t i = 0; i < more; ++i) out[i] = be_unsigned_to_signed(buffer + 2 * i);
            sound->frames += add;
        }
        if (failed) {
            sound_free(sound);
            ov_clear(&vf);
            return;
        }
    }
    // The record keeps what it decoded.
    if (capacity > samples_of(*sound) && sound->frames > 0) {
        if (void *cut = std::realloc(sound->samples, samples_of(*sound) * sizeof(int16_t)))
            sound->samples = static_cast<int16_t *>(cut);
    }
    if (sound->frames == 0 || ctx.read_failed) sound_free(sound);
    if (sound->samples && (settings.extra_modes & EXTRA_BEEPER)) sound_beeper_convert(sound, rate);
    ov_clear(&vf);
}

void decode_file(FileHandle *h, Sound *sound, int entry) {
    *sound = Sound{};
    if (!h) return;
    const SoundSource source{file_source_read, file_source_at_end, h};
    decode(source, sound, entry);
    (void)file_close(h);
}

// Entry `id` of the table has ended: each entry that has ended from the turn on gets its verdict.
void table_entry_ended(int id) {
    const std::lock_guard<std::mutex> hold(table.lock);
    table.ended[id] = true;
    const uint64_t budget = samples_budget.load(std::memory_order_relaxed);
    bool moved = false;
    for (; table.turn < SND_COUNT && table.ended[table.turn]; ++table.turn) {
        Sound &s = snd.sounds[table.turn];
        const uint64_t held = s.samples ? samples_of(s) : 0;
        if (table.kept + held <= budget)
            table.kept += held;
        else
            sound_free(&s);
        moved = true;
    }
    if (moved) table.turn_taken.notify_all();
}

}  // namespace

void sound_decode(const SoundSource &source, Sound *sound) { decode(source, sound, -1); }

void sound_table_begin() {
    const std::lock_guard<std::mutex> hold(table.lock);
    table.turn = 0;
    // What is held already comes first, as it would for one thread decoding the table now.
    table.kept = samples_held.load(std::memory_order_relaxed);
    std::fill(std::begin(table.ended), std::end(table.ended), false);
}

void sound_decode_entry(FileHandle *h, int id) {
    if (id < 0 || id >= SND_COUNT) {
        (void)file_close(h);
        return;
    }
    decode_file(h, &snd.sounds[id], id);
    table_entry_ended(id);
}

FileHandle *sound_open(const char *path) { return file_open_game_within(path, SOUND_FILE_SIZE_MAX); }

void sound_decode_file(FileHandle *h, Sound *sound) { decode_file(h, sound, -1); }

void sound_load(const char *path, Sound *sound) { sound_decode_file(sound_open(path), sound); }

void sound_beeper_convert(Sound *sound, uint32_t rate) {
    if (!sound || !sound->samples) return;
    const uint64_t channels = (sound->flags & SOUND_TWO_CHANNELS) ? 2 : 1;
    // Below 60 Hz a block would be zero frames long: such a sound is dropped like one too short.
    const uint64_t block = rate / BEEPER_BLOCKS_PER_SECOND;
    const uint64_t blocks = block ? sound->frames / block : 0;
    if (blocks == 0) {
        sound_free(sound);
        return;
    }
    int32_t all_min = 0;
    int32_t all_max = 0;
    for (uint64_t b = 0; b < blocks; ++b) {
        int16_t *p = sound->samples + b * block * channels;
        const uint64_t count = block * channels;
        int32_t lo = 0;
        int32_t hi = 0;
        uint64_t rises = 0;
        bool above = false;
        for (uint64_t i = 0; i < count; ++i) {
            const int32_t v = p[i];
            if (v < lo) lo = v;
            if (v > hi) hi = v;
            const bool now = v > BEEPER_EDGE;
            if (now && !above) ++rises;
            above = now;
        }
        if (lo < all_min) all_min = lo;
        if (hi > all_max) all_max = hi;
        // 64-bit: at high rates c * 65536 and m * s both pass 32 bits.
        const uint64_t s = (hi - lo > BEEPER_BLOCK_RANGE) ? rises * 65536 / block : 0;
        for (uint64_t m = 0; m < block; ++m) {
            const int16_t v = ((m * s) & 0x8000) ? BEEPER_HIGH : 0;
            for (uint64_t c = 0; c < channels; ++c) p[m * channels + c] = v;
        }
    }
    const uint64_t before = samples_of(*sound);
    sound->frames = static_cast<uint32_t>(blocks * block);
    release_samples(before - samples_of(*sound));
    if (all_max - all_min <= BEEPER_SOUND_RANGE) sound_free(sound);
}

// ---- music ----

void music_set_track(int music_id, uint8_t *data, size_t size) {
    if (!valid_music(music_id)) {
        std::free(data);
        return;
    }
    music_unload(music_id);
    snd.tracks[music_id] = MusicTrack{nullptr, data, size};
}

int music_is_loaded(int music_id) {
    return valid_music(music_id) && (snd.tracks[music_id].file || snd.tracks[music_id].data) ? 1 : 0;
}

void music_load(int music_id) {
    if ((settings.overrides & OPT_NO_SOUND) || (settings.extra_modes & EXTRA_BEEPER)) return;
    if (!valid_music(music_id) || music_is_loaded(music_id)) return;
    char path[64];
    std::snprintf(path, sizeof path, "music/%s.ogg", music_names[music_id]);
    // Not read here: only the track that plays is held, read when it starts, so a track costs its
    // open file, not its length, however many a screen loads.
    FileHandle *h = file_open_game_within(path, MUSIC_FILE_SIZE_MAX);
    if (h) snd.tracks[music_id] = MusicTrack{h, nullptr, 0};
}

namespace {

void drop_held() {
    std::free(snd.held);
    snd.held = nullptr;
    snd.held_bytes = TrackBytes{};
    snd.held_id = BGM_NONE;
}

// The file whole, in one read as far as the file layer goes: its length is known, and capped, since
// it opened (an archive may state more than its entry holds: the cap bounds what that reserves). A
// file that cannot be read whole gives no bytes, as a missing one.
void read_held(int music_id, FileHandle *file) {
    drop_held();
    const int64_t length = file_length(file);
    if (length <= 0 || static_cast<uint64_t>(length) > MUSIC_FILE_SIZE_MAX || file_rewind(file) != 0) return;
    const size_t n = static_cast<size_t>(length);
    uint8_t *data = static_cast<uint8_t *>(std::malloc(n));
    if (!data) app_fatal_error(ERR_NOMEMORY);
    if (file_read_exact(file, data, n) != 0) {
        std::free(data);
        return;
    }
    snd.held = data;
    snd.held_bytes = TrackBytes{data, n};
    snd.held_id = music_id;
}

// The bytes `music_id` plays from: a track handed in whole is its own; one from a file is read
// here, on the thread that starts it, unless it is the track already held.
TrackBytes bytes_to_play(int music_id) {
    const MusicTrack &t = snd.tracks[music_id];
    if (t.data) {
        drop_held();
        return TrackBytes{t.data, t.size};
    }
    if (snd.held_id != music_id || !snd.held) read_held(music_id, t.file);
    return snd.held_bytes;
}

}  // namespace

void music_play(int music_id) {
    audio_lock();
    close_stream();
    audio_unlock();
    if (!music_is_loaded(music_id)) {
        drop_held();
        return;
    }
    // The stream is closed: the mixer reads no bytes until it is opened again. A track whose file
    // gives nothing is silent, as a broken one is.
    const TrackBytes bytes = bytes_to_play(music_id);
    if (bytes.data) {
        audio_lock();
        snd.stream_bytes = bytes;
        snd.current = music_id;
        snd.flags |= MUSIC_OPEN | MUSIC_RESTART;
        snd.flags &= static_cast<uint8_t>(~MUSIC_PAUSED);
        audio_unlock();
    }
    audio_log_music_start(music_id);
}

void music_pause() {
    audio_lock();
    snd.flags |= MUSIC_PAUSED;
    audio_unlock();
}

void music_resume() {
    audio_lock();
    snd.flags &= static_cast<uint8_t>(~MUSIC_PAUSED);
    audio_unlock();
}

void music_stop() {
    audio_lock();
    close_stream();
    audio_unlock();
    drop_held();
}

int music_current() {
    audio_lock();
    const int current = (snd.flags & MUSIC_OPEN) ? snd.current : BGM_NONE;
    audio_unlock();
    return current;
}

namespace {

// The stream no longer reads the track.
void free_track(MusicTrack &t) {
    // Ending with a fatal error the file stays open: closing takes PhysFS's lock, which the failed
    // allocation may have left held. The process ends anyway.
    if (!app_ending_fatally()) (void)file_close(t.file);
    std::free(t.data);
    t = MusicTrack{};
}

}  // namespace

void music_unload(int music_id) {
    if (!valid_music(music_id)) return;
    audio_lock();
    if ((snd.flags & MUSIC_OPEN) && snd.current == music_id) close_stream();
    audio_unlock();
    if (snd.held_id == music_id) drop_held();
    free_track(snd.tracks[music_id]);
}

void music_unload_all() {
    for (int i = 0; i < BGM_COUNT; ++i) music_unload(i);
}

int music_exists(int music_id) {
    if (music_id == BGM_NONE) return 1;
    if (!valid_music(music_id)) return 0;
    if (!PHYSFS_isInit()) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "gamefs/music/%s.ogg", music_names[music_id]);
    return PHYSFS_exists(path) ? 1 : 0;
}

int music_id(const char *name) {
    if (!name) return BGM_NONE;
    for (int i = 0; i < BGM_COUNT; ++i)
        if (std::strcmp(music_names[i], name) == 0) return i;
    return BGM_NONE;
}

uint8_t music_stream_flags() { return snd.flags; }

void music_next_frame(int64_t *left, int64_t *right) {
    for (;;) {
        if ((snd.flags & MUSIC_RESTART) && !open_stream()) return;
        if (!(snd.flags & MUSIC_OPEN) || (snd.flags & MUSIC_PAUSED)) return;

        const uint32_t t = snd.frac + snd.step;
        snd.frac = t & 0xFFFF;
        snd.buf_pos += static_cast<int>(t >> 16);

        bool restart = false;
        while (snd.buf_pos >= snd.buf_frames) {
            snd.buf_pos -= snd.buf_frames;
            const long n = read_chunk(&snd.decoder, snd.buffer);
            if (n < 0) {
                close_stream();
                return;
            }
            if (n == 0) {
                // A track without a single frame would reopen for ever inside one output frame.
                if (is_play_once(snd.current) || !snd.decoded_since_open) {
                    close_stream();
                    return;
                }
                ov_clear(&snd.decoder);
                snd.decoder_open = false;
                snd.flags |= MUSIC_RESTART;
                restart = true;
                break;
            }
            snd.buf_frames = static_cast<int>(n / ((snd.flags & MUSIC_STEREO) ? 4 : 2));
            snd.decoded_since_open = true;
        }
        if (restart) continue;

        const bool stereo = snd.flags & MUSIC_STEREO;
        const char *frame = snd.buffer + snd.buf_pos * (stereo ? 4 : 2);
        const int64_t l = be_unsigned_to_signed(frame);
        const int64_t r = stereo ? be_unsigned_to_signed(frame + 2) : l;
        const int64_t volume = settings.bgm_volume;
        *left += l * volume / 100;
        *right += r * volume / 100;
        return;
    }
}

void music_reset() {
    close_stream();
    snd.flags = 0;
    snd.stream_bytes = TrackBytes{};
    drop_held();
    for (MusicTrack &t : snd.tracks) free_track(t);
}
