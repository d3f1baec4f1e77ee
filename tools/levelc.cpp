// levelc: turns a level source (data/levels/*.level) into the game's ".vek" file with the game's own
// level writer.
//
//   levelc <source.level> <output.vek>
//
// A source is plain text. "#" starts a comment on header lines. Header lines, in any order:
//   theme <virtual|park|sewer|harbor|desert|cave|factory|carnival>
//   legend <char> <tile> [<object>|spawn] [left]
// then a line "map" and the grid, one text row per map row, every row the same length. Each grid
// character is looked up in the legend: its collision type (empty, solid, nwse_1, ... belt_right),
// optionally a level object (flamer, goal, ...) facing right unless "left" follows, or "spawn" for
// the one cell where the player starts. Built in, unless a legend line replaces them:
//   .  empty        #  solid        @  empty spawn
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/level.h"

namespace {

const char *const THEME_NAMES[THEME_COUNT] = {"virtual", "park",    "sewer",   "harbor",
                                              "desert",  "cave",    "factory", "carnival"};

struct LegendEntry {
    LevelCell cell;
    bool spawn;
};

struct Source {
    std::string path;
    int line_number = 0;
};

[[noreturn]] void fail(const Source &src, const std::string &message) {
    std::fprintf(stderr, "%s:%d: %s\n", src.path.c_str(), src.line_number, message.c_str());
    std::exit(1);
}

int find_name(const char *const *names, int count, const std::string &word) {
    for (int i = 0; i < count; ++i)
        if (names[i] && word == names[i]) return i;
    return -1;
}

std::string strip_comment(const std::string &line) {
    const size_t hash = line.find('#');
    return hash == std::string::npos ? line : line.substr(0, hash);
}

void parse_legend(const Source &src, const std::string &line, std::map<char, LegendEntry> *legend) {
    // The character itself may be "#", so it is taken before comments are stripped.
    std::istringstream in(line);
    std::string keyword, symbol;
    in >> keyword >> symbol;
    if (symbol.size() != 1) fail(src, "legend needs one character");
    std::istringstream rest(strip_comment(line.substr(line.find(symbol, keyword.size()) + 1)));
    std::string tile, object, facing, extra;
    rest >> tile >> object >> facing >> extra;
    LegendEntry entry{};
    const int tile_index = find_name(level_tile_names, TILE_TYPE_COUNT, tile);
    if (tile_index < 0) fail(src, "unknown tile \"" + tile + "\"");
    entry.cell.tile = static_cast<uint8_t>(tile_index);
    if (object == "spawn") {
        entry.spawn = true;
    } else if (!object.empty()) {
        const int code = find_name(level_object_names, LEVEL_OBJECT_CODE_COUNT, object);
        if (code < 0) fail(src, "unknown object \"" + object + "\"");
        entry.cell.object = static_cast<uint8_t>(code);
    }
    if (facing == "left" && !entry.spawn && entry.cell.object != 0)
        entry.cell.flag = 1;
    else if (!facing.empty())
        fail(src, "\"" + facing + "\" is not \"left\" after an object");
    if (!extra.empty()) fail(src, "too many words in the legend line");
    (*legend)[symbol[0]] = entry;
}

LevelData compile(const std::string &path) {
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "%s: cannot open\n", path.c_str());
        std::exit(1);
    }
    Source src{path};
    std::map<char, LegendEntry> legend = {
        {'.', {{TILE_EMPTY, 0, 0}, false}},
        {'#', {{TILE_SOLID, 0, 0}, false}},
        {'@', {{TILE_EMPTY, 0, 0}, true}},
    };
    int theme = -1;
    std::string line;
    bool in_map = false;
    std::vector<std::string> rows;
    std::vector<int> row_lines;
    while (std::getline(file, line)) {
        ++src.line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (in_map) {
            rows.push_back(line);
            row_lines.push_back(src.line_number);
            continue;
        }
        std::istringstream words(strip_comment(line));
        std::string keyword;
        if (!(words >> keyword)) continue;
        if (keyword == "theme") {
            std::string name, extra;
            words >> name >> extra;
            theme = find_name(THEME_NAMES, THEME_COUNT, name);
            if (theme < 0 || !extra.empty()) fail(src, "unknown theme \"" + name + "\"");
        } else if (keyword == "legend") {
            parse_legend(src, line, &legend);
        } else if (keyword == "map") {
            in_map = true;
        } else {
            fail(src, "unknown header \"" + keyword + "\"");
        }
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
        row_lines.pop_back();
    }
    if (theme < 0) fail(src, "no theme");
    if (rows.empty()) fail(src, "no map");
    LevelData level{};
    level.theme = static_cast<uint8_t>(theme);
    level.width = static_cast<uint16_t>(rows[0].size());
    level.height = static_cast<uint16_t>(rows.size());
    if (rows[0].size() > 65535 || rows.size() > 65535) fail(src, "the map is too large");
    int spawns = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        src.line_number = row_lines[r];
        if (rows[r].size() != rows[0].size()) fail(src, "the row is not as long as the first");
        for (size_t c = 0; c < rows[r].size(); ++c) {
            auto it = legend.find(rows[r][c]);
            if (it == legend.end()) fail(src, std::string("no legend for '") + rows[r][c] + "'");
            level.cells.push_back(it->second.cell);
            if (it->second.spawn) {
                ++spawns;
                level.spawn_x = static_cast<uint16_t>(c);
                level.spawn_y = static_cast<uint16_t>(r);
            }
        }
    }
    if (spawns != 1) fail(src, "the map needs exactly one spawn cell, it has " + std::to_string(spawns));
    if (const int r = level_check(level); r != LEVEL_OK) fail(src, level_result_text(r));
    return level;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.level> <output.vek>\n", argv[0]);
        return 2;
    }
    const LevelData level = compile(argv[1]);
    std::vector<uint8_t> bytes;
    if (const int r = level_encode(level, &bytes); r != LEVEL_OK) {
        std::fprintf(stderr, "%s: %s\n", argv[1], level_result_text(r));
        return 1;
    }
    std::FILE *out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    return 0;
}
