// synth: turns a sound or music recipe (data/sounds/*.synth, data/music/*.synth) into an Ogg Vorbis
// file at build time.  Usage: synth RECIPE OUTPUT.ogg [--append]
// With --append the stream is added after those already in OUTPUT (a chained Ogg file).
//
// A recipe is a list of lines; '#' at the start of a word starts a comment.  Header lines:
//   length SECONDS      length of the output (default: the end of the last event)
//   tempo BPM           beat length for `seq` steps (default 120)
//   bars N BEATS        length as N bars of BEATS beats (music)
//   loop                events that run past the end continue at the start, so the file loops seamlessly
//   stereo              two channels (events are placed with pan=)
//   peak LEVEL          the loudest sample after normalising, 0-1 (default 0.9)
//   quality Q           Vorbis quality -0.1..1 (default 0.4)
//   rate HZ             sample rate (default 44100; comes first)
// Event lines (key=value words; `notes=` takes the rest of the line):
//   tone  at= dur= wave= f= f2= vol= attack= release= decay= duty= vib= vibdepth= arp= arprate= pan=
//   noise at= dur= vol= attack= release= decay= cutoff= cutoff2= hp=1 pan= seed=
//   seq   at= step= (beats) repeat= wave= vol= gate= transpose= ... notes=C4 E4 - G4 . x
// Waves: sine square triangle saw noise, and the drums kick snare hat (for `seq` hits, `x` or `X`).
// In `notes`, '-' is a rest and '.' holds the previous note one more step.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sample rate used when no `rate` line is given.
constexpr int DEFAULT_RATE = 44100;
// Read by render, write_ogg and main's sample count. A `rate` line sets both this and Recipe::rate
// while the recipe is parsed.
int RATE = DEFAULT_RATE;  // the output's sample rate, set by the recipe
constexpr double PI = 3.14159265358979323846;

enum Wave { WAVE_SINE, WAVE_SQUARE, WAVE_TRIANGLE, WAVE_SAW, WAVE_NOISE, WAVE_KICK, WAVE_SNARE, WAVE_HAT };

// One sound to mix: a tone, a filtered noise burst or a drum preset. Times are in seconds, except
// that a `seq` prototype's `at` is in beats until parse_seq converts it.
struct Event {
    double at = 0;
    double dur = 0.1;
    Wave wave = WAVE_SQUARE;
    double f = 440;
    // A sweep goes exponentially from f to f2 over the event's length. In a `seq` it is instead a
    // ratio to each note's frequency.
    double f2 = 0;  // 0: no sweep
    double vol = 1;
    double attack = 0.002;
    double release = 0.01;
    double decay = 0;
    double duty = 0.5;
    double vib = 0;
    double vibdepth = 0;
    std::vector<double> arp;
    double arprate = 0;
    double pan = 0;
    // Lowpass corner in Hz for noise. With highpass set, the filtered part is subtracted from the
    // noise instead. cutoff2 sweeps the corner as f2 sweeps pitch.
    double cutoff = 0;  // noise: 0 = unfiltered
    double cutoff2 = 0;
    bool highpass = false;
    uint32_t seed = 1;
};

// Settings from the header lines, plus every event from the tone, noise and seq lines, in file
// order.
struct Recipe {
    // 0 means the end of the last event, worked out after parsing.
    double length = 0;
    double tempo = 120;
    bool loop = false;
    bool stereo = false;
    double peak = 0.9;
    double quality = 0.4;
    int rate = DEFAULT_RATE;
    std::vector<Event> events;
};

// Errors name the recipe path and, while parsing, its line number, then exit with status 1.
[[noreturn]] void fail(const std::string &where, const std::string &what) {
    std::fprintf(stderr, "synth: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// An unknown wave name stops the program rather than falling back to a default.
Wave parse_wave(const std::string &s, const std::string &where) {
    static const std::map<std::string, Wave> names{
        {"sine", WAVE_SINE},   {"square", WAVE_SQUARE}, {"triangle", WAVE_TRIANGLE}, {"saw", WAVE_SAW},
        {"noise", WAVE_NOISE}, {"kick", WAVE_KICK},     {"snare", WAVE_SNARE},       {"hat", WAVE_HAT}};
    auto it = names.find(s);
    if (it == names.end()) fail(where, "unknown wave " + s);
    return it->second;
}

// The whole word must be a number: "0.5" passes, while "0.5s" and "" fail.
double parse_number(const std::string &s, const std::string &where) {
    char *end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end) fail(where, "not a number: " + s);
    return v;
}

// MIDI-style note number of "C4", "F#3", "Bb2"; -1 when the word is no note.
int parse_note(const std::string &s) {
    // Semitones above C for each letter, so "C4" gives 0 + 12 * 5 = 60 and "F#3" gives 5 + 1 + 12
    // * 4 = 54.
    static const int base[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (s.empty() || s[0] < 'A' || s[0] > 'G') return -1;
    int n = base[s[0] - 'A'];
    size_t i = 1;
    if (i < s.size() && s[i] == '#') n += 1, ++i;
    else if (i < s.size() && s[i] == 'b') n -= 1, ++i;
    // A letter with no octave, such as "B", is no note.
    if (i >= s.size()) return -1;
    char *end = nullptr;
    const long octave = std::strtol(s.c_str() + i, &end, 10);
    // Trailing text after the octave, as in "C4x", makes it no note.
    if (*end) return -1;
    return static_cast<int>(n + 12 * (octave + 1));
}

// Equal temperament around note 69 (A4 = 440 Hz). For example, note 60 gives 440 * 2^(-9/12) ≈
// 261.6 Hz.
double note_freq(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Sets the drum's sound for a hit; `accent` hits are louder.
void drum_preset(Event &e, bool accent) {
    // Unaccented hits (`x`) play at 70% of the event's volume.
    e.vol *= accent ? 1.0 : 0.7;
    switch (e.wave) {
    case WAVE_KICK:
        // The kick is a sine whose pitch falls from 150 to 42 Hz. It decays by e^-14 per second,
        // so it is about a quarter as loud after 0.1 s.
        e.wave = WAVE_SINE, e.f = 150, e.f2 = 42, e.dur = 0.22, e.decay = 14, e.attack = 0.001, e.release = 0.03;
        break;
    case WAVE_SNARE:
        // The snare is lowpassed noise whose corner sweeps down from 7000 to 2500 Hz.
        e.wave = WAVE_NOISE, e.cutoff = 7000, e.cutoff2 = 2500, e.dur = 0.16, e.decay = 22, e.attack = 0.001;
        e.release = 0.03;
        break;
    case WAVE_HAT:
        // The hat is highpassed noise: what is left above roughly 7000 Hz.
        e.wave = WAVE_NOISE, e.highpass = true, e.cutoff = 7000, e.dur = 0.05, e.decay = 60, e.attack = 0.001;
        e.release = 0.01;
        break;
    default:
        break;
    }
}

// Applies one key=value word to an event. Every key except `wave` and `arp` must have a numeric
// value; an unknown key is an error.
void apply_key(Event &e, const std::string &key, const std::string &value, const std::string &where) {
    if (key == "wave") e.wave = parse_wave(value, where);
    else if (key == "arp") {
        // Each `arp` list replaces the previous one. Its values are semitone offsets, such as
        // "0,4,7".
        e.arp.clear();
        std::stringstream ss(value);
        std::string part;
        while (std::getline(ss, part, ',')) e.arp.push_back(parse_number(part, where));
    } else {
        const double v = parse_number(value, where);
        if (key == "at") e.at = v;
        else if (key == "dur") e.dur = v;
        else if (key == "f") e.f = v;
        else if (key == "f2") e.f2 = v;
        else if (key == "vol") e.vol = v;
        else if (key == "attack") e.attack = v;
        else if (key == "release") e.release = v;
        else if (key == "decay") e.decay = v;
        else if (key == "duty") e.duty = v;
        else if (key == "vib") e.vib = v;
        else if (key == "vibdepth") e.vibdepth = v;
        else if (key == "arprate") e.arprate = v;
        else if (key == "pan") e.pan = v;
        else if (key == "cutoff") e.cutoff = v;
        else if (key == "cutoff2") e.cutoff2 = v;
        else if (key == "hp") e.highpass = v != 0;
        else if (key == "seed") e.seed = static_cast<uint32_t>(v);
        else fail(where, "unknown key " + key);
    }
}

// Expands a `seq` line into one event per note or hit. The line's other keys set a prototype event
// that each hit copies.
void parse_seq(Recipe &r, const std::vector<std::string> &words, const std::string &notes, const std::string &where) {
    Event proto;
    double step = 0.5;
    double gate = 0.9;
    int repeat = 1;
    int transpose = 0;
    // An explicit `dur` keeps every hit at that length instead of one derived from step and gate.
    bool has_dur = false;
    for (const std::string &w : words) {
        const size_t eq = w.find('=');
        if (eq == std::string::npos) fail(where, "expected key=value: " + w);
        const std::string key = w.substr(0, eq);
        const std::string value = w.substr(eq + 1);
        if (key == "step") step = parse_number(value, where);
        else if (key == "gate") gate = parse_number(value, where);
        else if (key == "repeat") repeat = static_cast<int>(parse_number(value, where));
        else if (key == "transpose") transpose = static_cast<int>(parse_number(value, where));
        else {
            if (key == "dur") has_dur = true;
            apply_key(proto, key, value, where);
        }
    }
    std::vector<std::string> tokens;
    std::stringstream ss(notes);
    for (std::string t; ss >> t;) tokens.push_back(t);
    // Beats become seconds: at tempo 120, `step=0.5` is 0.25 s. Tempo must therefore be set before
    // the seq line.
    const double step_seconds = step * 60.0 / r.tempo;
    const double start = proto.at * 60.0 / r.tempo;
    // Each hit gets its own noise seed, counted up from a value derived from the line's seed.
    // Noisy hits then differ from each other but are the same on every run.
    uint32_t seed = proto.seed * 7919u;
    for (int rep = 0; rep < repeat; ++rep) {
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string &t = tokens[i];
            // Rests and holds make no event of their own, but they still take up a step in the
            // timing below.
            if (t == "-" || t == ".") continue;
            size_t held = 1;
            while (i + held < tokens.size() && tokens[i + held] == ".") ++held;
            Event e = proto;
            // Each repeat starts right after the whole token list, rests included, so the
            // pattern's timing is kept across repeats.
            e.at = start + (static_cast<double>(rep * tokens.size() + i)) * step_seconds;
            e.seed = ++seed;
            // `x` and `X` hit the prototype's sound. For drum waves they pick the preset; for
            // other waves they play the prototype's frequency, with `x` quieter.
            if (t == "x" || t == "X") {
                if (e.wave == WAVE_KICK || e.wave == WAVE_SNARE || e.wave == WAVE_HAT) {
                    drum_preset(e, t == "X");
                } else {
                    if (t == "x") e.vol *= 0.7;
                    if (!has_dur) e.dur = step_seconds * gate;
                }
            } else {
                const int n = parse_note(t);
                if (n < 0) fail(where, "not a note: " + t);
                e.f = note_freq(n + transpose);
                // For example, f2=0.5 makes each note glide down an octave.
                if (proto.f2 > 0) e.f2 = e.f * proto.f2;  // a seq's f2 is a ratio
                // A note held by two dots with gate 0.9 lasts 0.25 * (3 - 1 + 0.9) = 0.725 s at a
                // 0.25 s step.
                if (!has_dur) e.dur = step_seconds * (static_cast<double>(held) - 1 + gate);
            }
            r.events.push_back(e);
        }
    }
}

// Reads the recipe line by line. Header lines set Recipe fields in the order they appear; event
// lines append events.
Recipe parse(const std::string &path) {
    std::ifstream in(path);
    if (!in) fail(path, "cannot read");
    Recipe r;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        // '#' after a blank starts a comment; inside a word it is a sharp (F#4).
        for (size_t i = 0; i < line.size(); ++i) {
            // Only a '#' at the start of the line or after a blank starts a comment, so "F#4" in
            // notes survives.
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line.erase(i);
                break;
            }
        }
        std::string notes;
        // The notes are cut off before splitting into words, because they are separated by spaces
        // and would otherwise be read as key=value words.
        const size_t np = line.find("notes=");
        if (np != std::string::npos) {
            notes = line.substr(np + 6);
            line.erase(np);
        }
        std::stringstream ss(line);
        std::string head;
        // Blank lines and lines holding only a comment are skipped.
        if (!(ss >> head)) continue;
        std::vector<std::string> words;
        for (std::string w; ss >> w;) words.push_back(w);
        // Fails when a header line lacks its i-th value.
        auto arg = [&](size_t i) {
            if (i >= words.size()) fail(where, head + " needs a value");
            return parse_number(words[i], where);
        };
        if (head == "length") r.length = arg(0);
        else if (head == "tempo") r.tempo = arg(0);
        else if (head == "bars") r.length = arg(0) * arg(1) * 60.0 / r.tempo;
        else if (head == "loop") r.loop = true;
        else if (head == "stereo") r.stereo = true;
        else if (head == "peak") r.peak = arg(0);
        else if (head == "quality") r.quality = arg(0);
        else if (head == "rate") r.rate = RATE = static_cast<int>(arg(0));
        else if (head == "seq") parse_seq(r, words, notes, where);
        else if (head == "tone" || head == "noise") {
            Event e;
            if (head == "noise") e.wave = WAVE_NOISE;
            for (const std::string &w : words) {
                const size_t eq = w.find('=');
                if (eq == std::string::npos) fail(where, "expected key=value: " + w);
                apply_key(e, w.substr(0, eq), w.substr(eq + 1), where);
            }
            // On a tone or noise line, a drum wave always gets the accented preset. The preset's
            // dur, decay, attack and release replace those given on the line.
            if (e.wave == WAVE_KICK || e.wave == WAVE_SNARE || e.wave == WAVE_HAT) drum_preset(e, true);
            r.events.push_back(e);
        } else {
            fail(where, "unknown line " + head);
        }
    }
    // With no length, the output ends when the last event does. For example, an event at 1.5 with
    // dur 0.5 gives 2 s.
    if (r.length <= 0) {
        for (const Event &e : r.events) r.length = std::max(r.length, e.at + e.dur);
    }
    // Fails when there is no length line and no events.
    if (r.length <= 0) fail(path, "nothing to play");
    return r;
}

// Takes a phase in [0, 1). The triangle goes from -1 at phase 0 up to 1 at 0.5 and back. Waves not
// handled here give silence; render makes noise itself.
double wave_value(Wave w, double phase, double duty) {
    switch (w) {
    case WAVE_SINE: return std::sin(2 * PI * phase);
    case WAVE_SQUARE: return phase < duty ? 1.0 : -1.0;
    case WAVE_TRIANGLE: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case WAVE_SAW: return 2 * phase - 1;
    default: return 0;
    }
}

// Adds one event into both channel buffers at its start sample. Mono output later uses only the
// left one.
void render(const Event &e, std::vector<double> &left, std::vector<double> &right, bool loop) {
    const size_t total = left.size();
    const long first = std::lround(e.at * RATE);
    const long count = std::lround(e.dur * RATE);
    double phase = 0;
    double low = 0;
    // The xorshift state below would stay 0 forever from a zero seed, so 0 is replaced by 1.
    uint32_t noise = e.seed * 2654435761u + 12345u;
    if (!noise) noise = 1;
    // Linear pan: `pan=0.5` leaves the right channel at full gain and the left at half; pan 0
    // keeps both at full.
    const double gl = e.pan <= 0 ? 1.0 : 1.0 - e.pan;
    const double gr = e.pan >= 0 ? 1.0 : 1.0 + e.pan;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double u = static_cast<double>(i) / static_cast<double>(count);
        double env = 1.0;
        // Linear fade-in over `attack` seconds and linear fade-out over the last `release`
        // seconds, both multiplied by an exponential decay.
        if (e.attack > 0 && t < e.attack) env = t / e.attack;
        const double left_time = e.dur - t;
        if (e.release > 0 && left_time < e.release) env *= std::max(0.0, left_time / e.release);
        if (e.decay > 0) env *= std::exp(-e.decay * t);
        double v;
        if (e.wave == WAVE_NOISE) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Maps the 32-bit state to white noise between -1 and about 1.
            const double white = static_cast<double>(noise) / 2147483648.0 - 1.0;
            if (e.cutoff > 0) {
                // u runs from 0 to 1 over the event, so the corner glides exponentially from
                // cutoff to cutoff2.
                const double fc = e.cutoff2 > 0 ? e.cutoff * std::pow(e.cutoff2 / e.cutoff, u) : e.cutoff;
                // One-pole lowpass coefficient. At 7000 Hz and 44100 Hz sampling, a = 1 -
                // e^(-0.997) ≈ 0.63.
                const double a = 1.0 - std::exp(-2 * PI * fc / RATE);
                low += a * (white - low);
                // Lowpassing removes energy, so the result is boosted by sqrt(RATE / (2 fc)),
                // capped at 4. At 2500 Hz the boost is about 2.97.
                v = e.highpass ? white - low : low * std::min(4.0, std::sqrt(RATE / (2 * fc)));
            } else {
                v = white;
            }
        } else {
            double f = e.f2 > 0 ? e.f * std::pow(e.f2 / e.f, u) : e.f;
            // vibdepth is a fraction of the pitch: 0.02 swings it ±2% vib times per second.
            if (e.vib > 0) f *= 1.0 + e.vibdepth * std::sin(2 * PI * e.vib * t);
            if (!e.arp.empty() && e.arprate > 0) {
                // Steps through the arp offsets arprate times per second, wrapping around the
                // list.
                const size_t k = static_cast<size_t>(t * e.arprate) % e.arp.size();
                f *= std::pow(2.0, e.arp[k] / 12.0);
            }
            v = wave_value(e.wave, phase, e.duty);
            // The phase is accumulated rather than computed from t, so pitch sweeps and arpeggio
            // jumps do not jump the waveform. It is kept in [0, 1).
            phase += f / RATE;
            phase -= std::floor(phase);
        }
        const double s = v * env * e.vol;
        long index = first + i;
        // In a looping recipe, a tail that runs past the end is mixed back in at the start.
        // Otherwise it is cut off.
        if (loop) index %= static_cast<long>(total);
        else if (index >= static_cast<long>(total)) break;
        left[static_cast<size_t>(index)] += s * gl;
        right[static_cast<size_t>(index)] += s * gr;
    }
}

// Encodes the mixed samples as one logical Vorbis stream. Appending writes this stream after the
// existing bytes, giving a chained file.
void write_ogg(const std::string &path, const std::vector<double> &left, const std::vector<double> &right,
               bool stereo, double quality, uint32_t serial, bool append) {
    FILE *out = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (!out) fail(path, "cannot write");
    const int channels = stereo ? 2 : 1;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, RATE, static_cast<float>(quality)) != 0) fail(path, "encoder setup");
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "vek synth");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // Masked to 31 bits so the serial stays a non-negative int.
    ogg_stream_init(&os, static_cast<int>(serial & 0x7FFFFFFF));
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    // The three header packets are flushed onto their own pages before any audio, as Vorbis
    // streams require.
    while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, static_cast<size_t>(og.header_len), out);
        std::fwrite(og.body, 1, static_cast<size_t>(og.body_len), out);
    }
    const size_t total = left.size();
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // Feeds at most 1024 samples per pass. Once all are fed, a zero-length write tells the
        // encoder the input has ended, so it finishes the stream with an end-of-stream page.
        const size_t chunk = std::min<size_t>(1024, total - pos);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float **buf = vorbis_analysis_buffer(&vd, static_cast<int>(chunk));
            for (size_t i = 0; i < chunk; ++i) {
                buf[0][i] = static_cast<float>(left[pos + i]);
                if (stereo) buf[1][i] = static_cast<float>(right[pos + i]);
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(chunk));
            pos += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                // No page is written after the end-of-stream page.
                while (!eos && ogg_stream_pageout(&os, &og)) {
                    std::fwrite(og.header, 1, static_cast<size_t>(og.header_len), out);
                    std::fwrite(og.body, 1, static_cast<size_t>(og.body_len), out);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    if (std::fclose(out) != 0) fail(path, "cannot write");
}

// 32-bit FNV-1a of the recipe path. It gives each recipe its own stream serial, which is the same
// on every run.
uint32_t name_hash(const std::string &s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

int main(int argc, char **argv) {
    // `--append` is accepted only as the third argument. A wrong command line exits with status 2,
    // while errors from fail exit with 1.
    const bool append = argc == 4 && std::strcmp(argv[3], "--append") == 0;
    if (argc != 3 && !append) {
        std::fprintf(stderr, "usage: synth RECIPE OUTPUT.ogg [--append]\n");
        return 2;
    }
    const Recipe r = parse(argv[1]);
    // For example, 2 s at 44100 Hz gives 88200 samples per channel.
    const size_t total = static_cast<size_t>(std::lround(r.length * RATE));
    std::vector<double> left(total, 0.0), right(total, 0.0);
    for (const Event &e : r.events) render(e, left, right, r.loop);

    double peak = 0;
    // The peak is measured over both channels. The right buffer of a mono recipe holds the same
    // samples as the left, since render adds to both.
    for (size_t i = 0; i < total; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    if (peak <= 0) fail(argv[1], "silent");
    // Normalises so the loudest sample equals the recipe's peak. A mix peaking at 2.5 with peak
    // 0.9 is scaled by 0.36, and a quiet mix is scaled up the same way.
    const double scale = r.peak / peak;
    for (size_t i = 0; i < total; ++i) {
        left[i] *= scale;
        right[i] *= scale;
    }
    if (!r.stereo) right = left;
    write_ogg(argv[2], left, right, r.stereo, r.quality, name_hash(argv[1]), append);
    return 0;
}
