// edart: draws the level editor's sprite sets into the built game data.
//   graphics/editor_obj_normal/, graphics/editor_obj_preview/: one picture per level object code, made
//     from the game's own built art by the steps of data/editor/objects.txt, so the editor shows the
//     objects the player will meet; the preview is the same picture shrunk to fit a palette cell.
//   graphics/editor_gui/: the button plates with the icons of data/editor/icons.txt, the empty cell
//     and its coordinate digits, the start marker, the folder mark, the sixteen collision tiles drawn
//     as what they do, and the theme thumbnails cut from each theme's built tiles and background.
//
//   edart <graphics folder> <stamp file> <objects.txt> <icons.txt>
// It reads the built sets it starts from (enemies, objects, bosses, vek, level_<theme>) out of the
// same graphics folder, so it runs after those are made.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "tools/canvas.h"

namespace {

const char *const TOOL = "edart";
std::string graphics;
bool failed = false;

[[noreturn]] void die(const std::string &message) {
    std::fprintf(stderr, "%s: %s\n", TOOL, message.c_str());
    std::exit(1);
}

void save(const Canvas &c, const std::string &set, const std::string &name) {
    if (!canvas_save(c, graphics + "/" + set, name, TOOL)) failed = true;
}

// --- pictures ---

Canvas load(const std::string &ref) {
    const std::string path = graphics + "/" + ref + ".png";
    Sprite *s = image_load_png_native(path.c_str());
    if (!s || s->width == 0) die("cannot read " + path);
    Canvas c(s->width, s->height);
    for (int i = 0; i < c.w * c.h; i++) c.px[size_t(i)] = s->pixels[i];
    image_free(s);
    return c;
}

bool opaque(uint32_t p) { return (p >> 24) >= 0x80; }

// Copies `src` onto `dst` with its top-left at (x, y), skipping transparent pixels.
void stamp(Canvas &dst, const Canvas &src, int x, int y) {
    for (int j = 0; j < src.h; j++)
        for (int i = 0; i < src.w; i++) {
            const uint32_t p = src.get(i, j);
            if (opaque(p)) dst.set(x + i, y + j, 0xFF000000u | p);
        }
}

// A canvas grown so that `over` fits at (dx, dy) of `base`; `base` lands at (bx, by).
Canvas grow(const Canvas &base, int dx, int dy, int ow, int oh, int *bx, int *by) {
    const int x1 = std::min(0, dx), y1 = std::min(0, dy);
    const int x2 = std::max(base.w, dx + ow), y2 = std::max(base.h, dy + oh);
    Canvas c(x2 - x1, y2 - y1);
    *bx = -x1;
    *by = -y1;
    return c;
}

// Shrinks to fit max x max by averaging the covered source pixels (colour weighted by coverage),
// keeping pixel art's hard edges: a pixel is drawn when at least half its area is covered.
Canvas shrink(const Canvas &src, int max) {
    if (src.w <= max && src.h <= max) return src;
    const double scale = double(max) / double(std::max(src.w, src.h));
    const int w = std::max(1, int(std::lround(src.w * scale)));
    const int h = std::max(1, int(std::lround(src.h * scale)));
    Canvas out(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const double sx1 = x / scale, sx2 = (x + 1) / scale, sy1 = y / scale, sy2 = (y + 1) / scale;
            double r = 0, g = 0, b = 0, cover = 0, area = 0;
            for (int j = int(sy1); j < int(std::ceil(sy2)) && j < src.h; j++)
                for (int i = int(sx1); i < int(std::ceil(sx2)) && i < src.w; i++) {
                    const double wx = std::min(sx2, double(i + 1)) - std::max(sx1, double(i));
                    const double wy = std::min(sy2, double(j + 1)) - std::max(sy1, double(j));
                    const double a = wx * wy;
                    area += a;
                    const uint32_t p = src.get(i, j);
                    if (!opaque(p)) continue;
                    cover += a;
                    r += a * ((p >> 16) & 0xFF);
                    g += a * ((p >> 8) & 0xFF);
                    b += a * (p & 0xFF);
                }
            if (area <= 0 || cover < area / 2) continue;
            out.set(x, y, 0xFF000000u | (uint32_t(r / cover) << 16) | (uint32_t(g / cover) << 8) | uint32_t(b / cover));
        }
    return out;
}

// --- icons ---

struct Icon {
    int w = 0, h = 0;
    std::vector<std::string> rows;
};
std::map<std::string, Icon> icons;

void read_icons(const std::string &path) {
    std::ifstream in(path);
    if (!in) die("cannot read " + path);
    std::string line, name;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line[0] == '#' && name.empty()) continue;
        if (line.rfind("icon ", 0) == 0) {
            name = line.substr(5);
            if (icons.count(name)) die(path + ":" + std::to_string(number) + ": icon " + name + " twice");
            icons[name] = Icon{};
            continue;
        }
        if (line.empty()) {
            name.clear();
            continue;
        }
        if (name.empty()) die(path + ":" + std::to_string(number) + ": a grid row outside an icon");
        Icon &ic = icons[name];
        ic.rows.push_back(line);
        ic.w = std::max(ic.w, int(line.size()));
        ic.h = int(ic.rows.size());
    }
}

const Icon &icon(const std::string &name) {
    auto it = icons.find(name);
    if (it == icons.end()) die("no icon " + name);
    return it->second;
}

uint32_t ink_colour(char ch, uint32_t ink) {
    switch (ch) {
        case '#': return ink;
        case 'w': return rgb(0xFFFFFF);
        case 'r': return rgb(0xD83828);
        case 'g': return rgb(0x30B040);
        case 'y': return rgb(0xF0C040);
        case 'b': return rgb(0x3060D0);
        case 'o': return rgb(0xC07838);
        case 'k': return rgb(0x8890A0);
        default: return 0;
    }
}

// Stamps an icon with its top-left at (x, y); `grey` draws every ink in one grey (disabled).
void draw_icon(Canvas &c, const Icon &ic, int x, int y, uint32_t ink, uint32_t grey = 0) {
    for (int j = 0; j < ic.h; j++)
        for (int i = 0; i < int(ic.rows[size_t(j)].size()); i++) {
            const uint32_t col = ink_colour(ic.rows[size_t(j)][size_t(i)], ink);
            if (col) c.set(x + i, y + j, grey ? grey : col);
        }
}

void draw_icon_centred(Canvas &c, const Icon &ic, int cx, int cy, uint32_t ink, uint32_t grey = 0) {
    draw_icon(c, ic, cx - ic.w / 2, cy - ic.h / 2, ink, grey);
}

// --- object sprites ---

// The number in a yellow tag at the bottom-right corner (switch and door numbers).
void stamp_badge(Canvas &pic, int n) {
    const Icon &digit = icon("digit_" + std::to_string(n));
    Canvas mark(digit.w + 4, digit.h + 4);
    mark.fill(0, 0, mark.w - 1, mark.h - 1, rgb(0x202020));
    mark.fill(1, 1, mark.w - 2, mark.h - 2, rgb(0xF0D040));
    draw_icon(mark, digit, 2, 2, rgb(0x202020));
    stamp(pic, mark, pic.w - mark.w, pic.h - mark.h);
}

void make_objects(const std::string &recipe) {
    std::ifstream in(recipe);
    if (!in) die("cannot read " + recipe);
    std::string line;
    int number = 0, made = 0;
    std::map<std::string, int> seen;
    while (std::getline(in, line)) {
        number++;
        if (line.empty() || line[0] == '#') continue;
        const std::string where = recipe + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string name, start, step;
        words >> name >> start;
        if (start.empty()) die(where + "a name and a start image are needed");
        if (seen[name]++) die(where + name + " twice");
        Canvas pic = load(start);
        int badge = -1;  // stamped after shrinking too, so that the preview shows it as well
        while (words >> step) {
            if (step == "under" || step == "over") {
                std::string ref;
                words >> ref;
                const Canvas part = load(ref);
                int dx = (pic.w - part.w) / 2, dy = (pic.h - part.h) / 2;
                if (step == "over" && !(words >> dx >> dy)) die(where + "over needs an offset");
                int bx = 0, by = 0;
                Canvas next = grow(pic, dx, dy, part.w, part.h, &bx, &by);
                if (step == "under") stamp(next, part, bx + dx, by + dy);
                stamp(next, pic, bx, by);
                if (step == "over") stamp(next, part, bx + dx, by + dy);
                pic = next;
            } else if (step == "flipv") {
                Canvas next(pic.w, pic.h);
                for (int y = 0; y < pic.h; y++)
                    for (int x = 0; x < pic.w; x++) next.set(x, pic.h - 1 - y, pic.get(x, y));
                pic = next;
            } else if (step == "arrows") {
                std::string dir;
                words >> dir;
                const Icon &ic = icon(dir == "v" ? "move_v" : "move_h");
                if (dir == "v") {
                    // A lift's arrow is taller than the platform: grow the picture around it.
                    int bx = 0, by = 0;
                    const int dy = (pic.h - ic.h) / 2;
                    Canvas next = grow(pic, 0, dy, pic.w, ic.h, &bx, &by);
                    stamp(next, pic, bx, by);
                    pic = next;
                }
                Canvas mark(ic.w + 2, ic.h + 2);
                draw_icon(mark, ic, 1, 1, rgb(0xFFFFFF));
                mark.outline(rgb(0x000000));
                stamp(pic, mark, (pic.w - mark.w) / 2, (pic.h - mark.h) / 2);
            } else if (step == "badge") {
                words >> badge;
                if (badge < 0 || badge > 9) die(where + "a badge is one digit");
            } else {
                die(where + "unknown step " + step);
            }
        }
        Canvas preview = shrink(pic, 30);
        if (badge >= 0) {
            stamp_badge(pic, badge);
            stamp_badge(preview, badge);
        }
        save(pic, "editor_obj_normal", name);
        save(preview, "editor_obj_preview", name);
        made++;
    }
    if (made != 68) die(recipe + ": " + std::to_string(made) + " object sprites, the level codes need 68");
}

// --- the interface ---

constexpr uint32_t FACE = rgb(0xB0B0B8);
constexpr uint32_t FACE_PRESSED = rgb(0x9090A0);
constexpr uint32_t FACE_OFF = rgb(0x888890);
constexpr uint32_t BEVEL_LIGHT = rgb(0xE8E8F0);
constexpr uint32_t BEVEL_DARK = rgb(0x505058);
constexpr uint32_t OUTLINE = rgb(0x202024);
constexpr uint32_t INK = rgb(0x202030);
constexpr uint32_t GREY_INK = rgb(0x6C6C74);

enum PlateState { PLATE_NORMAL, PLATE_PRESSED, PLATE_OFF };

// A bevelled plate: raised when normal, sunken when pressed, flat when disabled.
Canvas plate(int w, int h, PlateState state) {
    Canvas c(w, h);
    c.fill(0, 0, w - 1, h - 1, OUTLINE);
    c.fill(1, 1, w - 2, h - 2, state == PLATE_PRESSED ? FACE_PRESSED : state == PLATE_OFF ? FACE_OFF : FACE);
    if (state != PLATE_OFF) {
        const uint32_t tl = state == PLATE_PRESSED ? BEVEL_DARK : BEVEL_LIGHT;
        const uint32_t br = state == PLATE_PRESSED ? BEVEL_LIGHT : BEVEL_DARK;
        c.fill(1, 1, w - 2, 1, tl);
        c.fill(1, 1, 1, h - 2, tl);
        c.fill(1, h - 2, w - 2, h - 2, br);
        c.fill(w - 2, 1, w - 2, h - 2, br);
    }
    return c;
}

// One button in its states: "<name>", "<name>_press" and, with `off`, "<name>_off".
void button(const std::string &name, int w, int h, const char *icon_name, bool off) {
    const PlateState states[3] = {PLATE_NORMAL, PLATE_PRESSED, PLATE_OFF};
    const char *suffix[3] = {"", "_press", "_off"};
    for (int s = 0; s < (off ? 3 : 2); s++) {
        Canvas c = plate(w, h, states[s]);
        if (icon_name) {
            const int shift = s == 1 ? 1 : 0;  // a pressed plate's icon sinks with it
            draw_icon_centred(c, icon(icon_name), w / 2 + shift, h / 2 + shift, INK, s == 2 ? GREY_INK : 0);
        }
        save(c, "editor_gui", name + suffix[s]);
    }
}

constexpr uint32_t CELL_FILL = rgb(0x2C3440);
constexpr uint32_t CELL_EDGE_LIGHT = rgb(0x3A4454);
constexpr uint32_t CELL_EDGE_DARK = rgb(0x222830);

void make_blank_and_digits() {
    Canvas blank(32, 32);
    blank.fill(0, 0, 31, 31, CELL_FILL);
    blank.fill(0, 0, 31, 0, CELL_EDGE_LIGHT);
    blank.fill(0, 0, 0, 31, CELL_EDGE_LIGHT);
    blank.fill(0, 31, 31, 31, CELL_EDGE_DARK);
    blank.fill(31, 0, 31, 31, CELL_EDGE_DARK);
    save(blank, "editor_gui", "blank_tile");
    for (int d = 0; d <= 9; d++) {
        const Icon &ic = icon("digit_" + std::to_string(d));
        if (ic.w > 4 || ic.h > 7) die("digit " + std::to_string(d) + " is larger than 4 x 7");
        Canvas c(4, 7);
        draw_icon(c, ic, 0, 0, rgb(0x7888A0));
        save(c, "editor_gui", "coord_digit_" + std::to_string(d));
    }
}

// Vek himself over yellow corner brackets: where the player starts.
void make_spawn() {
    Canvas c(32, 32);
    // Corner brackets: a yellow L two pixels thick inside a black outline.
    auto bracket = [&](int inset, int thick, int len, uint32_t col) {
        const int a = inset, b = 31 - inset;
        c.fill(a, a, a + len - 1, a + thick - 1, col);
        c.fill(a, a, a + thick - 1, a + len - 1, col);
        c.fill(b - len + 1, a, b, a + thick - 1, col);
        c.fill(b - thick + 1, a, b, a + len - 1, col);
        c.fill(a, b - thick + 1, a + len - 1, b, col);
        c.fill(a, b - len + 1, a + thick - 1, b, col);
        c.fill(b - len + 1, b - thick + 1, b, b, col);
        c.fill(b - thick + 1, b - len + 1, b, b, col);
    };
    bracket(0, 4, 10, rgb(0x000000));
    bracket(1, 2, 8, rgb(0xFFE040));
    const Canvas vek = shrink(load("vek/idle_1"), 22);
    Canvas fig(vek.w + 2, vek.h + 2);
    stamp(fig, vek, 1, 1);
    fig.outline(rgb(0x000000));
    stamp(c, fig, (32 - fig.w) / 2, 31 - fig.h - 3);
    save(c, "editor_gui", "spawn");
}

void make_folder() {
    const Icon &ic = icon("folder");
    if (ic.h > 16) die("the folder mark is taller than 16");
    Canvas c(ic.w, ic.h);
    draw_icon(c, ic, 0, 0, rgb(0x684818));
    save(c, "editor_gui", "folder");
}

// The collision tiles: solid ground brown with a green-grey top edge, the wall behind as a dim brick
// pattern, so that a designer reads what the player can stand on.
void make_tiles() {
    const uint32_t ground = rgb(0xA07048), ground_dark = rgb(0x704C30), top = rgb(0x78B048);
    const uint32_t brick = rgb(0x48505C), mortar = rgb(0x3A404A);
    auto wall = [&](Canvas &c) {
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                const bool line = (y % 8 == 7) || ((x + ((y / 8) % 2) * 8) % 16 == 15);
                c.set(x, y, line ? mortar : brick);
            }
    };
    // Solid below the surface line (y of the surface at column x), with a grass edge on top.
    auto fill_below = [&](Canvas &c, auto surface) {
        for (int x = 0; x < 32; x++) {
            const int s = surface(x);
            for (int y = std::max(0, s); y < 32; y++) {
                const bool speck = ((x * 7 + y * 13) % 23) == 0;
                c.set(x, y, y - s < 2 ? top : speck ? ground_dark : ground);
            }
        }
    };
    struct Slope {
        const char *name;
        int kind;  // 2-5 as the level map's slope halves
        bool bg;
    };
    auto slope_surface = [](int kind, int x) {
        switch (kind) {
            case 2: return x / 2;
            case 3: return 16 + x / 2;
            case 4: return 15 - x / 2;
            default: return 31 - x / 2;
        }
    };
    {
        Canvas c(32, 32);
        fill_below(c, [](int) { return 0; });
        c.fill(0, 31, 31, 31, ground_dark);
        save(c, "editor_gui", "type_solid");
    }
    const Slope slopes[] = {{"type_nwse_1", 2, false}, {"type_nwse_2", 3, false}, {"type_nesw_1", 4, false},
                            {"type_nesw_2", 5, false}, {"type_nwse_1_bg", 2, true}, {"type_nwse_2_bg", 3, true},
                            {"type_nesw_1_bg", 4, true}, {"type_nesw_2_bg", 5, true}};
    for (const Slope &s : slopes) {
        Canvas c(32, 32);
        if (s.bg) wall(c);
        fill_below(c, [&](int x) { return slope_surface(s.kind, x); });
        save(c, "editor_gui", s.name);
    }
    {
        Canvas c(32, 32);
        wall(c);
        save(c, "editor_gui", "type_empty_bg");
    }
    {
        // A ledge: a thin plank one can jump up through, over the wall.
        Canvas c(32, 32);
        wall(c);
        c.fill(0, 0, 31, 5, rgb(0xB08850));
        c.fill(0, 0, 31, 0, rgb(0xD8B070));
        c.fill(0, 5, 31, 5, rgb(0x604020));
        for (int x = 3; x < 32; x += 8) c.fill(x, 6, x + 1, 9, rgb(0x604020));
        save(c, "editor_gui", "type_floor_bg");
    }
    {
        // A hidden passage: ground that the player walks through, shown see-through with dashes.
        Canvas c(32, 32);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if ((x + y) % 4 == 0) c.set(x, y, ground);
        for (int i = 0; i < 32; i++)
            if ((i / 4) % 2 == 0) {
                c.set(i, 0, top);
                c.set(i, 31, top);
                c.set(0, i, top);
                c.set(31, i, top);
            }
        save(c, "editor_gui", "type_hidden");
    }
    {
        // A bridge: planks on ropes.
        Canvas c(32, 32);
        c.fill(0, 2, 31, 2, rgb(0x806040));
        for (int x = 0; x < 32; x += 8) {
            c.fill(x, 3, x + 6, 9, rgb(0xC09058));
            c.fill(x, 3, x + 6, 3, rgb(0xE0B878));
            c.fill(x, 9, x + 6, 9, rgb(0x805830));
        }
        save(c, "editor_gui", "type_bridge");
    }
    for (int dir = 0; dir < 2; dir++) {
        // A conveyor belt: a dark band on rollers with arrows the way it carries.
        Canvas c(32, 32);
        c.fill(0, 0, 31, 15, rgb(0x303038));
        c.fill(0, 0, 31, 1, rgb(0x606070));
        c.fill(0, 14, 31, 15, rgb(0x202024));
        for (int x = 4; x < 32; x += 8) c.disc(x, 8, 3, rgb(0x909098));
        const Icon &arrow = icon(dir == 0 ? "arrow_left" : "arrow_right");
        Canvas mark(arrow.w + 2, arrow.h + 2);
        draw_icon(mark, arrow, 1, 1, rgb(0xF0C040));
        mark.outline(rgb(0x000000));
        stamp(c, mark, 16 - mark.w / 2, 24 - mark.h / 2);
        save(c, "editor_gui", dir == 0 ? "type_belt_left" : "type_belt_right");
    }
}

// The theme's sky colour from its background file ("bgcolor RRGGBB").
uint32_t theme_sky(const std::string &theme) {
    std::ifstream in(graphics + "/level_" + theme + "/background");
    std::string word;
    while (in >> word)
        if (word == "bgcolor") {
            std::string hex;
            in >> hex;
            return rgb(uint32_t(std::strtoul(hex.c_str(), nullptr, 16)));
        }
    return rgb(0x406080);
}

// The background's layer images, back to front, as the background file names them.
std::vector<std::string> theme_layers(const std::string &theme) {
    std::ifstream in(graphics + "/level_" + theme + "/background");
    std::vector<std::string> layers;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, image;
        words >> key >> image;
        if (key == "layer" && !image.empty()) layers.push_back(image);
    }
    return layers;
}

// A 32 x 32 look at the theme: its sky, its background layers shrunk, and a strip of its ground.
void make_themes() {
    const char *themes[] = {"virtual", "park", "sewer", "harbor", "desert", "cave", "factory", "carnival"};
    for (const char *theme : themes) {
        Canvas c(32, 32);
        c.fill(0, 0, 31, 31, theme_sky(theme));
        for (const std::string &layer : theme_layers(theme)) {
            const std::string path = graphics + "/level_" + theme + "/" + layer + ".png";
            std::ifstream probe(path);
            if (!probe) continue;
            const Canvas img = load(std::string("level_") + theme + "/" + layer);
            const Canvas small = shrink(img, std::max(4, std::max(img.w, img.h) / 3));
            for (int x = 0; x < 32; x += std::max(1, small.w)) stamp(c, small, x, 24 - small.h);
        }
        const Canvas floor = shrink(load(std::string("level_") + theme + "/solid_floor_1"), 8);
        const Canvas inside = shrink(load(std::string("level_") + theme + "/solid_inside_1"), 8);
        for (int x = 0; x < 32; x += 8) {
            stamp(c, floor, x, 24);
            if (floor.h < 8) stamp(c, inside, x, 24 + floor.h);
        }
        save(c, "editor_gui", std::string("theme_") + theme);
    }
}

void make_gui() {
    make_blank_and_digits();
    make_spawn();
    make_folder();
    make_tiles();
    make_themes();
    const struct {
        const char *name;
        const char *icon;
    } toolbar[] = {{"button_new", "new"},         {"button_info", "info"},       {"button_load", "load"},
                   {"button_save", "save"},       {"button_tilemap", "tilemap"}, {"button_objects", "objects"},
                   {"button_help", "help"},       {"button_quit", "quit"}};
    for (const auto &t : toolbar) button(t.name, 32, 16, t.icon, false);
    button("button_play", 68, 16, "play", false);
    button("button_undo", 32, 16, "undo", true);
    button("button_redo", 32, 16, "redo", true);
    button("scroll_up", 16, 32, "arrow_up", true);
    button("scroll_down", 16, 32, "arrow_down", true);
    button("scroll_left", 32, 16, "arrow_left", true);
    button("scroll_right", 32, 16, "arrow_right", true);
    button("scroll_marker_x", 24, 16, "grip_x", false);
    button("scroll_marker_y", 16, 24, "grip_y", false);
    button("dialog_ok", 80, 16, nullptr, false);
    button("dialog_cancel", 80, 16, nullptr, false);
    button("ibutton_inc", 24, 16, "plus", true);
    button("ibutton_dec", 24, 16, "minus", true);
    button("fbutton_up", 32, 16, "parent", true);
    button("objtype", 96, 16, nullptr, false);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file> <objects.txt> <icons.txt>\n", TOOL);
        return 2;
    }
    graphics = argv[1];
    read_icons(argv[4]);
    make_objects(argv[3]);
    make_gui();
    if (failed) return 1;
    std::ofstream stamp_file(argv[2]);
    stamp_file << "edart\n";
    return stamp_file ? 0 : 1;
}
