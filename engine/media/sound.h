// Sound effects and music: the two name tables, decoding sounds into memory at start-up, the music
// tracks (open files, the playing one read into memory) streamed by the mixer, and what the game
// calls to play them.
#pragma once

#include <cstddef>
#include <cstdint>

struct Sound;
struct FileHandle;

enum SoundId : int {
    SND_NONE = -1,
    SND_JUMP = 0, SND_FALL, SND_SKID, SND_HURT, SND_FLY, SND_HAMMER, SND_FOOTSTEP, SND_LAND, SND_WALL,
    SND_CEILING, SND_PINBALL, SND_DESTROY, SND_WARNING, SND_WARNING_ALT, SND_ROBOT_FOOTSTEP,
    SND_ROBOT_CLIMB_UP, SND_ROBOT_CLIMB_DOWN, SND_ROBOT_DRIVE, SND_ROBOT_ROLL, SND_ROBOT_IDLE,
    SND_ROBOT_HELI, SND_EXPLOSION, SND_BIG_EXPLOSION, SND_CRASH, SND_CRUSH, SND_BREAK, SND_CRACK,
    SND_SPRING, SND_CLUE_SPRING, SND_BALLOON, SND_CLUE_BALLOON, SND_HEART, SND_CLUE_HEART, SND_SHIELD,
    SND_CLUE_SHIELD, SND_CLUE_INVINCIBILITY, SND_POWERUP, SND_CLUE_POWERUP, SND_YUPEE, SND_CHECKPOINT,
    SND_CLUE_CHECKPOINT, SND_GOAL, SND_CLUE_GOAL, SND_BLUE_STAR, SND_CLUE_BLUE_STAR, SND_SWITCH,
    SND_CLUE_SWITCH, SND_DROP, SND_SHOOT, SND_MISSILE, SND_FIRE, SND_SHOCK, SND_CLUE_STALACTITE,
    SND_CLUE_PROJECTILE, SND_CLUE_BOUNCING, SND_CLUE_LIQUID, SND_CLUE_COIL, SND_CLUE_BUZZSAW, SND_STATIC,
    SND_SONAR_LEFT, SND_SONAR_RIGHT, SND_SONAR_UP, SND_SONAR_DOWN, SND_BEEP, SND_OK, SND_CANCEL,
    SND_SPEAK_ROBOT, SND_SPEAK_VEK, SND_SPEAK_RUBY, SND_SPEAK_EVIL, SND_LOGO, SND_CHEAT,
    SND_COUNT
};
static_assert(SND_COUNT == 72);

enum MusicId : int {
    BGM_NONE = -1,
    BGM_VIRTUAL = 0, BGM_PARK, BGM_SEWER, BGM_HARBOR, BGM_DESERT, BGM_CAVE, BGM_FACTORY, BGM_CARNIVAL,
    BGM_BOSS, BGM_FINAL_BOSS, BGM_CUTSCENE, BGM_CUTSCENE_2, BGM_MREVIL, BGM_TITLE, BGM_MENU, BGM_ENDING,
    BGM_INVINCIBILITY, BGM_FINISH, BGM_TRAILER,
    BGM_COUNT
};
static_assert(BGM_COUNT == 19);

// The file names without folder and ending, in id order.
extern const char *const sound_names[SND_COUNT];
extern const char *const music_names[BGM_COUNT];

// music_flags
constexpr uint8_t MUSIC_OPEN = 0x01;
constexpr uint8_t MUSIC_RESTART = 0x02;
constexpr uint8_t MUSIC_PAUSED = 0x04;
constexpr uint8_t MUSIC_STEREO = 0x08;

// What decoded sounds may hold. A sound is decoded into memory whole, and an Ogg stream costs next to
// nothing per second of silence (an hour in 167 KB), so the decoded size is bounded by itself: a
// sound of more than SOUND_FRAMES_MAX frames (95 s at 44,100 Hz; ours last a second or two) fails to
// decode, and so does one that would take all decoded sounds together past SOUND_SAMPLES_TOTAL_MAX
// samples (128 MiB; a stereo frame is two samples). Music is not decoded ahead and takes neither.
constexpr uint32_t SOUND_FRAMES_MAX = uint32_t{1} << 22;
constexpr uint64_t SOUND_SAMPLES_TOTAL_MAX = uint64_t{1} << 26;

// The largest files opened, one cap for each kind; a larger one is missing. libvorbis holds an Ogg's
// comment header at about eleven times its size, and a header of empty comments can fill a file,
// so the caps bound what one file costs before any of it is read. Ours are a few kilobytes (sounds)
// and a few hundred (tracks): 1 MiB holds a sound effect of a minute or more at 128 kbit/s, and
// 16 MiB a track of 14 minutes at 160 kbit/s.
constexpr uint64_t SOUND_FILE_SIZE_MAX = uint64_t{1} << 20;
constexpr uint64_t MUSIC_FILE_SIZE_MAX = uint64_t{16} << 20;

// Placed and unplaced sounds. All do nothing while sound is off, for id -1, and off the main thread.
void sound_play_ui(int sound_id);
void sound_play_at(int sound_id, int32_t x, int32_t y);
void sound_play_ex(int sound_id, int32_t x, int32_t y, int volume, uint64_t delay, int flags);

// 0-71, or -1 for a name that is not in the table (exact, case-sensitive).
[[nodiscard]] int sound_id(const char *name);

// The record of a sound id (0-71), or null for any other id; waits for start-up's decoding first.
[[nodiscard]] Sound *sound_get(int sound_id);
// The same without waiting: for the shut-down, which frees them.
[[nodiscard]] Sound *sound_record(int sound_id);

// Decodes "path" of the game data into `sound`; a missing or broken file leaves it missing.
void sound_load(const char *path, Sound *sound);
// The two halves of sound_load. sound_open opens the file, or gives null when it is missing or larger
// than SOUND_FILE_SIZE_MAX. sound_decode_file decodes an open file into
// `sound` as it reads it, never holding the file whole, and closes it; null leaves the sound missing.
// The file may be decoded on another thread than the one that opened it.
[[nodiscard]] FileHandle *sound_open(const char *path);
void sound_decode_file(FileHandle *file, Sound *sound);

// Start-up's loader: decodes every sound of the table from "sounds/<name>.ogg" into its record, as
// sound_load would one by one. The files are opened before it returns; `threads` threads (0: one per
// processor, at most 8) read and decode them meanwhile. sound_get and sound_load_finish wait for the
// decoding; sound_load_all does both steps at once. The decoding threads read the game data, so the
// decoding is stopped and waited for (audio_quit does) before the file system shuts down.
void sound_load_start(int threads);
void sound_load_finish();
// Ends start-up's decoding at once: the sounds no thread has begun stay empty, the decoding threads
// are joined once they finish the sound in hand. Does nothing (and allocates nothing) when no
// decoding was started. The shut-down calls it.
// In a fatal error's shut-down it waits a second at most: a decoding thread still busy then is left
// running (sound_load_abandoned), and nothing it may use is freed.
void sound_load_stop();
bool sound_load_abandoned();
void sound_load_all(int threads);

// Where a sound's bytes come from while it is decoded: `read` returns the bytes it copied to `buffer`
// (at most `n`), `at_end` whether the source has no more bytes. A short read before the end is a
// read error and drops the sound.
struct SoundSource {
    size_t (*read)(void *context, void *buffer, size_t n);
    int (*at_end)(void *context);
    void *context;
};

// The decoder behind `sound_load`, over any source; also converts for the beeper mode when it is on.
// The stream is read once, front to back, so it states no length ahead: decoding stops, and the
// sound fails as a broken one does, as soon as it would pass SOUND_FRAMES_MAX or the samples left
// to all sounds together.
void sound_decode(const SoundSource &source, Sound *sound);
// Start-up's table decoded on several threads gets from the budget of all sounds what one thread
// decoding it in table order would: within the budget every sound decodes, past it the same sounds
// fail on every run, whatever the timing. sound_table_begin starts a table; sound_decode_entry then
// decodes entry `id`'s open file (null: missing) into its record and closes it, on any thread, each
// entry once. A sound that would pass the budget waits for the entries before it to end first.
void sound_table_begin();
void sound_decode_entry(FileHandle *file, int id);
// The samples all decoded sounds hold now (sound_free gives them back).
[[nodiscard]] uint64_t sound_samples_held();
// Test seam: the samples all sounds together may hold, in place of SOUND_SAMPLES_TOTAL_MAX (0
// restores it).
void sound_set_samples_budget(uint64_t samples);

// The beeper mode's square-wave conversion of a decoded sound recorded at `rate` Hz; drops the sound
// (samples freed, 0 frames) when it is shorter than one block or too quiet.
void sound_beeper_convert(Sound *sound, uint32_t rate);

// Frees the samples and clears the record.
void sound_free(Sound *sound);

// Music tracks. All are no-ops on a track that is not loaded. Loading a track opens its file (when it
// is at most MUSIC_FILE_SIZE_MAX): a loaded track costs its open file, not its length. Playing it
// reads the file whole on the calling thread (the main thread), and the mixer decodes from those
// bytes: the audio thread never reads a file nor waits on the file layer's locks. Only the playing
// track's bytes are held, from its music_play to the next one, music_stop or its music_unload; the
// track held already is not read again. A file that cannot be read whole is silent, as a missing
// track.
void music_load(int music_id);
void music_play(int music_id);
void music_pause();
void music_resume();
void music_stop();
[[nodiscard]] int music_current();
void music_unload(int music_id);
void music_unload_all();
[[nodiscard]] int music_exists(int music_id);
[[nodiscard]] int music_id(const char *name);

// Installs an Ogg file already in memory as a loaded track; the track takes the malloc'd `data`.
// For tests, fuzzers and benchmarks, which hand in their own files.
void music_set_track(int music_id, uint8_t *data, size_t size);
[[nodiscard]] int music_is_loaded(int music_id);

// The mixer's music step, once per output frame while the stream is open: adds the music's sample,
// scaled by the music volume, to both sums.
void music_next_frame(int64_t *left, int64_t *right);
// The stream's flags as the mixer sees them: for the mixer itself and for tests (the game asks
// music_current, under the audio lock).
[[nodiscard]] uint8_t music_stream_flags();

// Closes the stream and every track's file, and drops the playing track's bytes, without the audio
// lock; for shut-down and tests.
void music_reset();
