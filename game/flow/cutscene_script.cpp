// The cutscene compiler: script lines to commands through one table of keywords, each with its word
// count and the checks of its words, and the text files' lines to the text buffer. Owns the compiled
// program: commands, the set list, the background set and the music marks.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/strlist.h"
#include "game/flow/cutscene.h"
#include "game/flow/cutscene_program.h"

namespace {

// The one program the compiler fills and the player reads, starting as cutscene_program_clear
// leaves it: empty lists, background -1 and every music mark false.
CutsceneProgram program{.commands = {}, .sets = {}, .set_by_name = {}, .background = -1, .music_marks = {}};

// One script line being compiled: where it came from and its words, freed before a fatal error so
// that a test catching the exit leaves nothing behind.
struct Line {
    // The script path and the 1-based number of the line read, with blank lines counted, are what
    // fail prints as "path:line".
    const char *path;
    unsigned number;
    char *text;
    // Split from text. Null between lines, so fail frees only what the current line holds.
    StrList *words;
    // Where new sets, background commands and new music marks are counted; null turns all counting
    // off.
    int *total;
};

// The location goes into a 320-byte buffer, so snprintf cuts an overlong path short rather than
// overrunning. Both pointers are nulled after being freed so that the Line no longer points at
// freed memory.
[[noreturn]] void fail(Line &line, int code) {
    char where[320];
    std::snprintf(where, sizeof where, "%s:%u", line.path, line.number);
    strlist_free(line.words);
    std::free(line.text);
    line.words = nullptr;
    line.text = nullptr;
    app_fatal_error(code, where);
}

// There is no bounds check here. cutscene_compile checks the word count against the keyword's
// entry before any compile function runs, so each index a compile function passes exists.
char *word(const Line &line, int index) { return line.words->items[index]; }

// A number word as a signed 32-bit value; a word of the wrong form or one that does not fit is the
// word's own error.
int32_t number(Line &line, int index, bool is_unsigned, int code) {
    // The form check runs first, so strtoll always gets a whole number word. The range check then
    // rejects words such as "3000000000" that fit a long long but not 32 bits. errno is reset so
    // that an ERANGE left by an earlier call is not mistaken for this one.
    const char *w = word(line, index);
    if (!(is_unsigned ? word_is_uint(w) : word_is_int(w))) fail(line, code);
    errno = 0;
    const long long value = std::strtoll(w, nullptr, 10);
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) fail(line, code);
    return static_cast<int32_t>(value);
}

int32_t int_word(Line &line, int index, int code) { return number(line, index, false, code); }

int32_t positive_word(Line &line, int index, int code) {
    // The unsigned form with zero rejected, so tick counts and gravity fall in 1..INT32_MAX.
    const int32_t value = number(line, index, true, code);
    if (value == 0) fail(line, code);
    return value;
}

int32_t actor_word(Line &line, int index) {
    // Actor indices are 0..255: "255" passes, "256" fails with ERR_ELEMENTID.
    const int32_t value = number(line, index, true, ERR_ELEMENTID);
    if (value > CUTSCENE_ACTOR_COUNT - 1) fail(line, ERR_ELEMENTID);
    return value;
}

// The position of `w` in `keywords` (a null-ended list), or the fatal `code`.
int32_t keyword_word(Line &line, int index, const char *const *keywords, int code) {
    // The index returned is the word's position in the list, so reordering a list changes the
    // compiled values. The fail after the loop does not return, so no return is needed there.
    const char *w = word(line, index);
    for (int i = 0; keywords[i]; ++i)
        if (std::strcmp(w, keywords[i]) == 0) return i;
    fail(line, code);
}

// A new name is appended at the end of the list, so a returned index equal to the size before the
// call means the set is new. A name used on several lines is counted once.
int register_set_word(Line &line, int index) {
    char *name = word(line, index);
    if (!word_is_name(name)) fail(line, ERR_GFXSETID);
    const int before = static_cast<int>(program.sets.size());
    const int set = cutscene_register_set(name);
    if (line.total && set == before) *line.total += 1;
    return set;
}

CutsceneCommand &append(int op) { return *cutscene_append_command(op); }

// Positions 0 to 3 are exactly the flip bits: "hflip" 1 is bit 0, "vflip" 2 is bit 1, "hvflip" 3
// is both.
constexpr const char *FLIP_WORDS[] = {"none", "hflip", "vflip", "hvflip", nullptr};
// "noglobe" sits at position 0, which is the "no balloon" value, so the position is stored
// unchanged.
constexpr const char *BALLOON_WORDS[] = {"noglobe", "nowhere", "left", "middle", "right", nullptr};
// Voice n compiles to SND_SPEAK_ROBOT + n.
constexpr const char *VOICE_WORDS[] = {"robot", "vek", "ruby", "evil", nullptr};
constexpr const char *FILTER_WORDS[] = {"none", "grayscale", "greyscale", nullptr};
// One value for each word of FILTER_WORDS, so both spellings of grayscale give filter 1.
constexpr int32_t FILTER_VALUES[] = {0, 1, 1};

// Emits no command. A later background line replaces the index, and each line still counts one
// besides its set if that set is new.
void compile_background(Line &line) {
    program.background = register_set_word(line, 1);
    if (line.total) *line.total += 1;
}

// The set index goes in a[6] and the animation name in its own string, not in an argument.
void compile_setanim(Line &line) {
    const int32_t actor = actor_word(line, 1);
    const int set = register_set_word(line, 2);
    char *anim = word(line, 3);
    if (!word_is_name(anim)) fail(line, ERR_ANIMID);
    CutsceneCommand &c = append(CUT_SETANIM);
    c.a[0] = actor;
    c.a[6] = set;
    c.anim = anim;
}

void compile_unsetanim(Line &line) {
    const int32_t actor = actor_word(line, 1);
    append(CUT_UNSETANIM).a[0] = actor;
}

void compile_setflip(Line &line) {
    const int32_t actor = actor_word(line, 1);
    const int32_t mode = keyword_word(line, 2, FLIP_WORDS, ERR_UNKNOWN);
    CutsceneCommand &c = append(CUT_SETFLIP);
    c.a[0] = actor;
    c.a[1] = mode;
}

void compile_setpos(Line &line) {
    const int32_t actor = actor_word(line, 1);
    const int32_t x = int_word(line, 2, ERR_COORDVAL), y = int_word(line, 3, ERR_COORDVAL);
    CutsceneCommand &c = append(CUT_SETPOS);
    c.a[0] = actor;
    c.a[1] = x;
    c.a[2] = y;
}

// The tick count goes in a[4], the same slot that delay uses; a[3] stays 0.
void compile_move(Line &line) {
    const int32_t actor = actor_word(line, 1);
    const int32_t vx = int_word(line, 2, ERR_SPEEDVAL), vy = int_word(line, 3, ERR_SPEEDVAL);
    const int32_t ticks = positive_word(line, 4, ERR_TIMERVAL);
    CutsceneCommand &c = append(CUT_MOVE);
    c.a[0] = actor;
    c.a[1] = vx;
    c.a[2] = vy;
    c.a[4] = ticks;
}

// Gravity goes in a[3] and the landing height in a[5]; a[4] stays 0.
void compile_jump(Line &line) {
    const int32_t actor = actor_word(line, 1);
    const int32_t vx = int_word(line, 2, ERR_SPEEDVAL), vy = int_word(line, 3, ERR_SPEEDVAL);
    const int32_t gravity = positive_word(line, 4, ERR_SPEEDVAL);
    const int32_t floor = int_word(line, 5, ERR_COORDVAL);
    CutsceneCommand &c = append(CUT_JUMP);
    c.a[0] = actor;
    c.a[1] = vx;
    c.a[2] = vy;
    c.a[3] = gravity;
    c.a[5] = floor;
}

void compile_balloon(Line &line, int op) {
    const int32_t balloon = keyword_word(line, 1, BALLOON_WORDS, ERR_UNKNOWN);
    append(op).a[0] = balloon;
}
void compile_text(Line &line) { compile_balloon(line, CUT_TEXT); }
void compile_autotext(Line &line) { compile_balloon(line, CUT_AUTOTEXT); }

void compile_voice(Line &line) {
    const int32_t voice = keyword_word(line, 1, VOICE_WORDS, ERR_VOICEID);
    append(CUT_VOICE).a[0] = SND_SPEAK_ROBOT + voice;
}

// A track is counted only the first time it is marked: two "music" lines naming the same track add
// one to the total.
void compile_music(Line &line) {
    const int id = music_id(word(line, 1));
    if (id < 0) fail(line, ERR_BGMID);
    if (!program.music_marks[id] && line.total) *line.total += 1;
    program.music_marks[id] = true;
    append(CUT_MUSIC).a[0] = id;
}

int sound_word(Line &line, int index) {
    const int id = sound_id(word(line, index));
    if (id < 0) fail(line, ERR_SFXID);
    return id;
}

void compile_sound(Line &line, int op) {
    const int id = sound_word(line, 1);
    append(op).a[0] = id;
}
void compile_play(Line &line) { compile_sound(line, CUT_PLAY); }
void compile_clue(Line &line) { compile_sound(line, CUT_CLUE); }

void compile_placed_sound(Line &line, int op) {
    const int id = sound_word(line, 1);
    const int32_t x = int_word(line, 2, ERR_COORDVAL), y = int_word(line, 3, ERR_COORDVAL);
    CutsceneCommand &c = append(op);
    c.a[0] = id;
    c.a[1] = x;
    c.a[2] = y;
}
void compile_playex(Line &line) { compile_placed_sound(line, CUT_PLAYEX); }
void compile_clueex(Line &line) { compile_placed_sound(line, CUT_CLUEEX); }

void compile_filter(Line &line) {
    const int32_t filter = FILTER_VALUES[keyword_word(line, 1, FILTER_WORDS, ERR_FILTERTYPE)];
    append(CUT_FILTER).a[0] = filter;
}

// Takes no words besides the keyword, so every argument stays 0.
void compile_wait(Line &) { append(CUT_WAIT); }

void compile_delay(Line &line) {
    const int32_t ticks = positive_word(line, 1, ERR_TIMERVAL);
    append(CUT_DELAY).a[4] = ticks;
}

struct Keyword {
    const char *word;
    // A line with any other word count is ERR_NUMARGS, checked before the compile function runs.
    int words;  // the command word included
    void (*compile)(Line &line);
};

constexpr Keyword KEYWORDS[] = {
    {"background", 2, compile_background}, {"setanim", 4, compile_setanim},
    {"unsetanim", 2, compile_unsetanim},   {"setflip", 3, compile_setflip},
    {"setpos", 4, compile_setpos},         {"move", 5, compile_move},
    {"jump", 6, compile_jump},             {"text", 2, compile_text},
    {"autotext", 2, compile_autotext},     {"voice", 2, compile_voice},
    {"music", 2, compile_music},           {"play", 2, compile_play},
    {"playex", 4, compile_playex},         {"clue", 2, compile_clue},
    {"clueex", 4, compile_clueex},         {"filter", 2, compile_filter},
    {"wait", 1, compile_wait},             {"delay", 2, compile_delay},
};

}  // namespace

CutsceneProgram &cutscene_program() { return program; }

// Each set's sprites are freed before the list is emptied. shrink_to_fit gives the storage of a
// large script back instead of keeping its capacity.
void cutscene_program_clear() {
    for (CutsceneSet &set : program.sets) spriteset_free(set.sprites);
    program.commands.clear();
    program.commands.shrink_to_fit();
    program.sets.clear();
    program.sets.shrink_to_fit();
    program.set_by_name = {};
    program.background = -1;
    for (bool &mark : program.music_marks) mark = false;
}

int cutscene_register_set(const char *name) {
    const int next = static_cast<int>(program.sets.size());
    // emplace inserts only when the name is absent; otherwise it returns the existing entry and
    // leaves the map unchanged.
    const auto [place, added] = program.set_by_name.emplace(name, next);
    if (!added) return place->second;
    program.sets.push_back({name, nullptr});
    return next;
}

CutsceneCommand *cutscene_append_command(int op) {
    // The pointer returned points into the vector, so it is only valid until the next append
    // reallocates it.
    program.commands.push_back({.op = static_cast<uint32_t>(op), .a = {}, .anim = {}});
    return &program.commands.back();
}

void cutscene_compile(const char *path, const CutsceneReader &reader, int *total) {
    Line line{.path = path, .number = 0, .text = nullptr, .words = nullptr, .total = total};
    // The loop ends at the reader's first null. Each line's text and words are freed before the
    // next is read.
    while ((line.text = reader.next_line(reader.context))) {
        line.number += 1;
        line.words = strlist_split(line.text);
        if (!line.words) fail(line, ERR_LOADCUTSCENE);
        // A line with no words, such as a blank one, is skipped but still counted in the line
        // number.
        if (line.words->count > 0) {
            const Keyword *keyword = nullptr;
            for (const Keyword &k : KEYWORDS)
                if (std::strcmp(word(line, 0), k.word) == 0) keyword = &k;
            // An unknown keyword is reported before its word count is checked.
            if (!keyword) fail(line, ERR_BADCOMMAND);
            if (line.words->count != keyword->words) fail(line, ERR_NUMARGS);
            keyword->compile(line);
        }
        strlist_free(line.words);
        std::free(line.text);
        line.words = nullptr;
    }
}

char *cutscene_text_parse(const CutsceneReader &reader) {
    // Each line's bytes plus one kept back for the closing zero byte must fit before copying. For
    // example, with size 250 and capacity 256, a 9-character line needs 261 bytes, so capacity
    // doubles to 512.
    size_t size = 0, capacity = 256;
    auto *buffer = static_cast<char *>(std::malloc(capacity));
    if (!buffer) app_fatal_error(ERR_NOMEMORY);
    while (char *text = reader.next_line(reader.context)) {
        const bool separator = std::strcmp(text, "--") == 0;
        // A separator takes one byte. A text line takes its characters plus a line feed, which
        // equals strlen + 1.
        const size_t length = separator ? 1 : std::strlen(text) + 1;
        if (size + length + 1 > capacity) {
            while (size + length + 1 > capacity) capacity *= 2;
            auto *grown = static_cast<char *>(std::realloc(buffer, capacity));
            if (!grown) {
                std::free(text);
                // The line and the buffer are both freed before the fatal error, so nothing read
                // so far is left allocated.
                std::free(buffer);
                app_fatal_error(ERR_NOMEMORY);
            }
            buffer = grown;
        }
        if (separator) {
            buffer[size++] = static_cast<char>(CUTSCENE_TEXT_SEPARATOR);
        } else {
            std::memcpy(buffer + size, text, length - 1);
            size += length - 1;
            buffer[size++] = '\n';
        }
        std::free(text);
    }
    // Empty input gives a buffer holding only the zero byte.
    buffer[size] = '\0';
    return buffer;
}
