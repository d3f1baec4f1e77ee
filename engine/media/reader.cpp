// The screen reader: the text queued during a frame, the text last sent, and the five outputs (none,
// speech, clipboard, window title, standard output). Glyphs that only make sense on screen are
// replaced by the language's words while queueing.
#include "engine/media/reader.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "engine/platform/console.h"
#include "engine/platform/speech.h"

namespace {

struct GlyphWord {
    const char *glyph;  // three bytes of UTF-8
    int slot;
};

// Tried in this order at each position.
constexpr GlyphWord glyph_words[] = {
    {"\xE2\x86\x91", TEXT_READER_UP},     {"\xE2\x86\x93", TEXT_READER_DOWN},
    {"\xE2\x86\x90", TEXT_READER_LEFT},   {"\xE2\x86\x92", TEXT_READER_RIGHT},
    {"\xEE\x80\x80", TEXT_READER_LCLICK}, {"\xEE\x80\x82", TEXT_READER_MCLICK},
    {"\xEE\x80\x81", TEXT_READER_RCLICK},
};
static_assert(sizeof(glyph_words) / sizeof(glyph_words[0]) == 7);
constexpr size_t GLYPH_BYTES = 3;

struct ReaderState {
    int type;
    char *pending;
    char *last;
    int punctuation;
};

ReaderState reader;

const GlyphWord *glyph_at(const char *p) {
    // Every glyph begins with one of two lead bytes: most text is passed over with one look.
    const unsigned char lead = static_cast<unsigned char>(*p);
    if (lead != 0xE2 && lead != 0xEE) return nullptr;
    for (const GlyphWord &g : glyph_words)
        if (std::strncmp(p, g.glyph, GLYPH_BYTES) == 0) return &g;
    return nullptr;
}

const char *slot_text(int slot) { return text_table[slot] ? text_table[slot] : ""; }

// The text with each glyph replaced by its word, measured first so that `out` grows once.
void replace_glyph_words(const char *text, std::string &out) {
    size_t size = 0;
    for (const char *p = text; *p;) {
        if (const GlyphWord *g = glyph_at(p)) {
            size += std::strlen(slot_text(g->slot));
            p += GLYPH_BYTES;
        } else {
            size++;
            p++;
        }
    }
    out.clear();
    out.reserve(size);
    for (const char *p = text; *p;) {
        if (const GlyphWord *g = glyph_at(p)) {
            out += slot_text(g->slot);
            p += GLYPH_BYTES;
        } else {
            out += *p++;
        }
    }
}

// The last text replaced, with the words it was replaced with and its result: screens hand over the
// same text every frame (a cutscene's whole message, up to its file's size), and the walk for the
// glyphs is done again only when the text or a glyph's word changed. A failed allocation is fatal
// error 1 through the game's one handler.
struct GlyphCache {
    bool valid;
    std::string source;
    std::string words[std::size(glyph_words)];
    std::string result;
};

GlyphCache glyph_cache;

bool glyph_cache_holds(const char *text) {
    if (!glyph_cache.valid || glyph_cache.source != text) return false;
    for (size_t i = 0; i < std::size(glyph_words); i++)
        if (glyph_cache.words[i] != slot_text(glyph_words[i].slot)) return false;
    return true;
}

char *replace_glyphs(const char *text) {
    if (!glyph_cache_holds(text)) {
        glyph_cache.valid = false;
        glyph_cache.source = text;
        for (size_t i = 0; i < std::size(glyph_words); i++) glyph_cache.words[i] = slot_text(glyph_words[i].slot);
        replace_glyph_words(text, glyph_cache.result);
        glyph_cache.valid = true;
    }
    const size_t size = glyph_cache.result.size() + 1;
    char *out = static_cast<char *>(std::malloc(size));
    if (!out) app_fatal_error(ERR_NOMEMORY);
    std::memcpy(out, glyph_cache.result.c_str(), size);
    return out;
}

void glyph_cache_clear() { glyph_cache = GlyphCache{}; }

void send(const char *text) {
    switch (reader.type) {
    case READER_NATIVE:
        speech_say(text, reader.punctuation);
        break;
    case READER_CLIPBOARD:
        SDL_SetClipboardText(text);
        break;
    case READER_TITLEBAR:
        video_set_title(text);
        break;
    case READER_STDOUT:
        // Written line by line as it comes, so that a program reading through a pipe hears each
        // text at once; one that stops reading holds only the writing thread.
        console_output_line(text);
        break;
    default:
        break;
    }
}

// A desktop without speech still gets its texts, where a terminal or another tool can read them,
// instead of a fatal error.
void fall_back_to_output() {
    std::fputs("Speech is not available; the screen reader writes to standard output.\n", stderr);
    reader.type = READER_STDOUT;
}

}  // namespace

void reader_init() {
    std::free(reader.pending);
    std::free(reader.last);
    reader = {};
    reader.type = settings.reader_type;
    if (reader.type < READER_NONE || reader.type >= READER_COUNT) reader.type = READER_NONE;
    if (reader.type == READER_NATIVE && !speech_open()) fall_back_to_output();
    if (reader.type == READER_STDOUT) console_output_start();
}

void reader_deinit() {
    reader_free_pending();
    reader_flush();
    std::free(reader.pending);
    std::free(reader.last);
    reader.pending = nullptr;
    reader.last = nullptr;
    glyph_cache_clear();
    if (reader.type == READER_NATIVE) speech_close();
    if (reader.type == READER_STDOUT) console_output_stop();
}

void reader_say(const char *text) {
    char *queued = replace_glyphs(text ? text : "");
    std::free(reader.pending);
    reader.pending = queued;
}

void reader_say_param(const char *text, const char *param) {
    char *formatted = text_replace_param(text, param);
    reader_say(formatted);
    std::free(formatted);
}

void reader_say_int(const char *text, int value) {
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    reader_say_param(text, number);
}

void reader_free_pending() {
    std::free(reader.pending);
    reader.pending = nullptr;
}

void reader_flush() {
    // The service is reached from the speech thread, after start-up: when it cannot be, the text
    // that has focus goes to standard output at once, and the later ones after it.
    if (reader.type == READER_NATIVE && speech_failed()) {
        speech_close();
        fall_back_to_output();
        console_output_start();
        reader_forget_last();
    }
    const char *t = reader.pending ? reader.pending : "";
    if (reader.last ? std::strcmp(reader.last, t) == 0 : t[0] == '\0') return;
    send(t);
    std::free(reader.last);
    reader.last = reader.pending;
    reader.pending = nullptr;
}

void reader_forget_last() {
    std::free(reader.last);
    reader.last = nullptr;
}

void reader_set_punctuation(int on) { reader.punctuation = on ? 1 : 0; }

int reader_output_type() { return reader.type; }
const char *reader_pending_text() { return reader.pending; }
const char *reader_last_text() { return reader.last; }
