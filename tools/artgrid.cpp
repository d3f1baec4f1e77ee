// artgrid: turns pixel-grid art sources (".art" text files) into the PNG images and the
// "animation" script of one sprite set folder.
//
//   artgrid <output folder> <stamp file> <source.art>...
//
// The format is described in tools/README.md. Every error names the file and line and ends the
// build; nothing is written for a set whose sources do not read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/image.h"

namespace {

// The longest image name valid_name accepts; each name becomes the name of a PNG file in the
// output folder.
constexpr size_t ART_NAME_MAX = 31;
// The largest width or height, in pixels, that write_image accepts.
constexpr size_t ART_SIDE_MAX = 1024;

// One image as read: its grid rows, all as long as the first, and `where`, the file and line of
// its "image" directive, which later errors name.
struct ArtImage {
    std::string name;
    std::vector<std::string> rows;
    std::map<char, uint32_t> palette;  // the palette as it stood when the image was read
    std::string where;
};

// Everything read from all sources of one set; `names` holds every image name, so a name used
// twice fails even across two source files.
struct ArtState {
    std::vector<ArtImage> images;
    std::vector<std::string> script;
    std::set<std::string> names;
};

// Each error ends the program at once, so nothing after it is written, the stamp included.
[[noreturn]] void fail(const std::string &where, const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
    std::exit(1);
}

bool valid_name(const std::string &name) {
    if (name.empty() || name.size() > ART_NAME_MAX) return false;
    for (char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

// The folder part of a path, or "." when it has none; "palette" files are found relative to the
// file that names them.
std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// "colour X RRGGBB [AA]" or "colour X transparent".
void read_colour(std::istringstream &words, std::map<char, uint32_t> &palette, const std::string &where) {
    // For example, "colour r ff0000 80" stores 0x80FF0000, with alpha in the top byte; without the
    // alpha word it is 0xFFFF0000, and "transparent" stores 0.
    std::string key, value, alpha;
    words >> key >> value >> alpha;
    if (key.size() != 1) fail(where, "a colour key is one character");
    if (value == "transparent") {
        palette[key[0]] = 0;
        return;
    }
    char *end = nullptr;
    const unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
    // strtoul stops at the first non-hex character, so the length and `*end` checks reject both
    // partial and overlong values.
    if (value.size() != 6 || *end) fail(where, "a colour is six hexadecimal digits or \"transparent\"");
    unsigned long a = 255;
    if (!alpha.empty()) {
        a = std::strtoul(alpha.c_str(), &end, 16);
        if (alpha.size() != 2 || *end) fail(where, "an alpha is two hexadecimal digits");
    }
    palette[key[0]] = static_cast<uint32_t>(a << 24 | rgb);
}

void read_file(const std::string &path, ArtState &art, std::map<char, uint32_t> &palette, int depth);

// `palette` is shared by reference, so colours set in a palette file stay in force for the rest of
// the file that named it; `depth` is 0 at the top, so a fifth nested file fails.
void read_file(const std::string &path, ArtState &art, std::map<char, uint32_t> &palette, int depth) {
    if (depth > 4) fail(path, "palette files nest too deeply");
    std::ifstream in(path);
    if (!in) fail(path, "cannot be read");
    std::string line;
    int number = 0;
    ArtImage *image = nullptr;
    bool in_script = false;
    while (std::getline(in, line)) {
        number++;
        const std::string where = path + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Inside an animation block every line, blank and "#" ones too, goes to the script as is,
        // until a line that is exactly "end".
        if (in_script) {
            if (line == "end") in_script = false;
            else art.script.push_back(line);
            continue;
        }
        // A blank line closes the current image, so a grid row after it fails as outside an image.
        if (line.empty()) {
            image = nullptr;
            continue;
        }
        if (line[0] == '#') continue;
        // Any line without a space is a grid row, except the bare word "animation"; so "end"
        // outside a block counts as a row.
        if (line.find(' ') == std::string::npos && line != "animation") {
            if (!image) fail(where, "a grid row outside an image");
            if (!image->rows.empty() && line.size() != image->rows[0].size()) fail(where, "rows differ in length");
            for (char c : line) {
                if (!palette.count(c)) fail(where, std::string("no colour for '") + c + "'");
            }
            image->rows.push_back(line);
            // The image keeps the palette as of its latest row, so colours set between its rows
            // apply to it too.
            image->palette = palette;
            continue;
        }
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "colour") {
            read_colour(words, palette, where);
        } else if (word == "palette") {
            std::string file;
            words >> file;
            read_file(folder_of(path) + "/" + file, art, palette, depth + 1);
        } else if (word == "image") {
            std::string name;
            words >> name;
            if (!valid_name(name)) fail(where, "an image name is 1 to 31 characters of a-z, 0-9 and _");
            if (!art.names.insert(name).second) fail(where, "image " + name + " is defined twice");
            art.images.push_back({name, {}, palette, where});
            image = &art.images.back();
        } else if (word == "animation") {
            in_script = true;
            image = nullptr;
        } else {
            fail(where, "unknown directive \"" + word + "\"");
        }
    }
    if (in_script) fail(path, "an animation block without its \"end\"");
}

void write_image(const std::string &folder, const ArtImage &image) {
    // An image declared with no rows is caught here, when writing, and the error names its
    // declaration.
    if (image.rows.empty()) fail(image.where, "image " + image.name + " has no rows");
    const size_t w = image.rows[0].size();
    const size_t h = image.rows.size();
    if (w > ART_SIDE_MAX || h > ART_SIDE_MAX) fail(image.where, "image too large");
    std::vector<uint32_t> pixels(w * h);
    for (size_t y = 0; y < h; y++) {
        // at() finds every character, since each was checked against this same palette when its
        // row was read.
        for (size_t x = 0; x < w; x++) pixels[y * w + x] = image.palette.at(image.rows[y][x]);
    }
    const std::string out = folder + "/" + image.name + ".png";
    if (image_write_png_native(out.c_str(), pixels.data(), static_cast<int>(w), static_cast<int>(h), true) != 0) {
        fail(out, "cannot be written");
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <output folder> <stamp file> <source.art>...\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    ArtState art;
    std::vector<std::string> sources;
    // Each source starts from a fresh palette holding only "." as transparent; images and script
    // lines pile up across sources in order.
    for (int i = 3; i < argc; i++) {
        std::map<char, uint32_t> palette = {{'.', 0}};
        read_file(argv[i], art, palette, 0);
        sources.push_back(argv[i]);
    }
    // Every source is read before any PNG is written, so a read error leaves the folder untouched.
    for (const ArtImage &image : art.images) write_image(folder, image);

    // The script is written only when some source had animation lines; its header names each
    // source without its folder (with no slash, rfind's npos plus one is 0 and keeps the whole
    // name).
    if (!art.script.empty()) {
        std::ofstream script(folder + "/animation", std::ios::binary);
        script << "# made by artgrid from";
        for (const std::string &s : sources) script << " " << s.substr(s.rfind('/') + 1);
        script << "\n";
        for (const std::string &line : art.script) script << line << "\n";
        if (!script) fail(folder + "/animation", "cannot be written");
    }
    // The stamp is written last and is reached only when every step above succeeded.
    std::ofstream stamp(argv[2]);
    stamp << "artgrid\n";
    return 0;
}
