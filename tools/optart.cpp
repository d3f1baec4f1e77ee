// optart: draws the buttons of the sound, binding and mouse-switch options screens as PNG files into
// the built game data (graphics/options_sound, graphics/options_input, graphics/options_mouse). Each
// button is a bevelled plate in the dim or one of the three lit shades with an icon stamped from a
// small pixel grid below, so the images read without words and serve every language.
//
//   optart <graphics folder> <stamp file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/canvas.h"
#include "tools/optplate.h"

namespace {

// Icons, 16 x 16: '#' ink, '+' accent (green when a toggle is on, red when off), anything else empty.
using Icon = const char *[16];

constexpr Icon ICON_PLAY = {"................", "...##...........", "...####.........", "...######.......",
                            "...########.....", "...##########...", "...############.", "...#############",
                            "...#############", "...############.", "...##########...", "...########.....",
                            "...######.......", "...####.........", "...##...........", "................"};
constexpr Icon ICON_PREV = {"................", "................", "##.....##.....##", "##....###....###",
                            "##...####...####", "##..#####..#####", "##.######.######", "################",
                            "################", "##.######.######", "##..#####..#####", "##...####...####",
                            "##....###....###", "##.....##.....##", "................", "................"};
constexpr Icon ICON_NOTE = {"......##########", "......##########", "......##......##", "......##......##",
                            "......##......##", "......##......##", "......##......##", "......##......##",
                            "......##......##", "......##......##", "..####.##...####", ".######.#..#####",
                            "########..######", "########..######", ".######....####.", "..####.....####."};
constexpr Icon ICON_SPEAKER = {"................", ".......##.......", "......###...#...", ".....####....#..",
                               "....#####..#..#.", "#########...#.#.", "#########.#.#.#.", "#########.#.#.#.",
                               "#########.#.#.#.", "#########.#.#.#.", "#########...#.#.", "....#####..#..#.",
                               ".....####....#..", "......###...#...", ".......##.......", "................"};
constexpr Icon ICON_SMALL_SPEAKER = {"................", "................", "................", "......##........",
                                     ".....###........", "....####........", "########........", "########........",
                                     "########........", "########........", "....####........", ".....###........",
                                     "......##........", "................", "................", "................"};
constexpr Icon ICON_BACK = {"................", ".....##.........", "....###.........", "...############.",
                            "..#############.", ".##############.", "..#############.", "...###.......##.",
                            "....##.......##.", ".............##.", ".............##.", "....###########.",
                            "....###########.", "................", "................", "................"};
constexpr Icon ICON_LEFT = {"................", "......##........", ".....###........", "....####........",
                            "...#####........", "..############..", ".#############..", "##############..",
                            "##############..", ".#############..", "..############..", "...#####........",
                            "....####........", ".....###........", "......##........", "................"};
constexpr Icon ICON_JUMP = {"......####......", "......####......", "......####......", "................",
                            "...##########...", "..#.########.#..", ".#..########..#.", "....########....",
                            "....###..###....", "...###....###...", "..###......###..", "..##........##..",
                            "................", ".++++++++++++++.", "+..............+", "................"};
constexpr Icon ICON_PAUSE = {"................", "................", "...####..####...", "...####..####...",
                             "...####..####...", "...####..####...", "...####..####...", "...####..####...",
                             "...####..####...", "...####..####...", "...####..####...", "...####..####...",
                             "...####..####...", "...####..####...", "................", "................"};
constexpr Icon ICON_MOUSE = {"......####......", "....##.##.##....", "...#...##...#...", "..#....##....#..",
                             "..#....##....#..", "..############..", "..#..........#..", "..#..........#..",
                             "..#..........#..", "..#..........#..", "..#..........#..", "...#........#...",
                             "...#........#...", "....##....##....", "......####......", "................"};
constexpr Icon ICON_GRID = {"................", ".....#....#.....", ".....#....#.....", ".....#....#.....",
                            ".....#....#.....", "################", ".....#....#.....", ".....#....#.....",
                            ".....#....#.....", ".....#....#.....", "################", ".....#....#.....",
                            ".....#....#.....", ".....#....#.....", ".....#....#.....", "................"};
constexpr Icon ICON_TARGET = {".......##.......", ".....######.....", "...##..##..##...", "..#....##....#..",
                              "..#....##....#..", ".#.....##.....#.", ".#.....++.....#.", "#######++#######",
                              "#######++#######", ".#.....++.....#.", ".#.....##.....#.", "..#....##....#..",
                              "..#....##....#..", "...##..##..##...", ".....######.....", ".......##......."};
constexpr Icon ICON_WIDER = {"......#..#......", "......#..#......", "......#..#......", "......#..#......",
                             "..#...#..#...#..", ".##...#..#...##.", "#####.#..#.#####", "#####.#..#.#####",
                             ".##...#..#...##.", "..#...#..#...#..", "......#..#......", "......#..#......",
                             "......#..#......", "......#..#......", "................", "................"};
constexpr Icon ICON_NARROWER = {"......#..#......", "......#..#......", "......#..#......", "......#..#......",
                                "..#...#..#...#..", "..##..#..#..##..", "#####.#..#.#####", "#####.#..#.#####",
                                "..##..#..#..##..", "..#...#..#...#..", "......#..#......", "......#..#......",
                                "......#..#......", "......#..#......", "................", "................"};
constexpr Icon ICON_CROSS = {"................", ".##..........##.", ".###........###.", "..###......###..",
                             "...###....###...", "....###..###....", ".....######.....", "......####......",
                             "......####......", ".....######.....", "....###..###....", "...###....###...",
                             "..###......###..", ".###........###.", ".##..........##.", "................"};
constexpr Icon LETTER_L = {"................", "................", "...###..........", "...###..........",
                           "...###..........", "...###..........", "...###..........", "...###..........",
                           "...###..........", "...###..........", "...###..........", "...#########....",
                           "...#########....", "................", "................", "................"};
constexpr Icon LETTER_R = {"................", "................", "...#######......", "...########.....",
                           "...###...###....", "...###...###....", "...###...###....", "...########.....",
                           "...#######......", "...###.###......", "...###..###.....", "...###...###....",
                           "...###....###...", "................", "................", "................"};

// Transforms of an icon grid: mirrored left to right, or turned a quarter (left arrow to up arrow).
enum Turn { TURN_NONE, TURN_MIRROR, TURN_UP, TURN_DOWN };

// Reads cell (x, y), both 0 to 15, of the turned grid; every row above is 16 characters. TURN_UP
// swaps the axes, so column c of the grid becomes row c: ICON_LEFT's head, at small x, lands at
// small y and points up. TURN_DOWN also flips that row, so the head lands at the bottom.
char icon_at(const Icon &icon, int x, int y, Turn turn) {
    switch (turn) {
    case TURN_NONE: return icon[y][x];
    case TURN_MIRROR: return icon[y][15 - x];
    case TURN_UP: return icon[x][y];
    case TURN_DOWN: return icon[x][15 - y];
    }
    // Reached only for a value outside the four Turn cases; it answers with an empty cell.
    return '.';
}

// Stamps `icon` with its top-left at (x, y), each cell `scale` pixels, with a dark outline.
void stamp(Canvas &cv, const Icon &icon, int x, int y, int scale, uint32_t ink, uint32_t accent, uint32_t dark,
           Turn turn = TURN_NONE) {
    // One glyph pixel block per grid cell: at scale 2 the glyph is 32 x 32, and cell (3, 0) fills
    // pixels 6 to 7 across.
    Canvas glyph(16 * scale, 16 * scale);
    for (int gy = 0; gy < 16; gy++)
        for (int gx = 0; gx < 16; gx++) {
            const char c = icon_at(icon, gx, gy, turn);
            if (c != '#' && c != '+') continue;
            // The end corner is the last pixel filled, as well's one-row fills show, so each cell
            // covers exactly scale by scale pixels.
            glyph.fill(gx * scale, gy * scale, gx * scale + scale - 1, gy * scale + scale - 1, c == '#' ? ink : accent);
        }
    // A one-pixel margin on every side gives the outline room outside the glyph: 32 x 32 becomes
    // 34 x 34.
    Canvas framed(glyph.w + 2, glyph.h + 2);
    for (int gy = 0; gy < glyph.h; gy++)
        for (int gx = 0; gx < glyph.w; gx++) framed.set(gx + 1, gy + 1, glyph.get(gx, gy));
    framed.outline(dark);
    // The -1 shift puts glyph cell (0, 0) at (x, y), so the outline may reach x - 1 and y - 1.
    // Pixels reading 0 are skipped, so the plate shows through wherever neither glyph nor outline
    // drew.
    for (int gy = 0; gy < framed.h; gy++)
        for (int gx = 0; gx < framed.w; gx++)
            if (const uint32_t c = framed.get(gx, gy)) cv.set(x - 1 + gx, y - 1 + gy, c);
}

// The dark tone of optart's plates: its icons' outlines and its wells.
constexpr double DARK_DEPTH = 0.55;
// Plates, wells and stamped icons all take their shades at one depth, so the dark tones match
// across the three screens.
PlateShade shade_of(int level) { return plate_shade(level, DARK_DEPTH); }

// A sunken well inside a plate, where the screen draws a text or a gauge.
void well(Canvas &cv, int x1, int y1, int x2, int y2, int level) {
    // The body is filled first, then its top and bottom rows are painted over. The top row mixes
    // in more black (0.85 against 0.6) and the bottom row mixes the top shade with white, so the
    // well reads as sunk into the plate.
    const PlateShade s = shade_of(level);
    cv.fill(x1, y1, x2, y2, mix(s.bottom, rgb(0x000000), 0.6));
    cv.fill(x1, y1, x2, y1, mix(s.bottom, rgb(0x000000), 0.85));
    cv.fill(x1, y2, x2, y2, mix(s.top, rgb(0xffffff), 0.2));
}

// Lights a toggle's lamp when on. OFF_COLOUR below lights it when off and is also the target
// icon's accent on the mouse test button.
constexpr uint32_t ON_COLOUR = 0xFF40E040;
constexpr uint32_t OFF_COLOUR = 0xFFE04040;

// Any failed save ends the run with status 1, so main never writes its stamp file after a partial
// set.
void save(const std::string &folder, const std::string &name, const Canvas &cv) {
    if (!canvas_save(cv, folder, name, "optart")) std::exit(1);
}

// A plate with one or two icons centred on it (two sit side by side).
Canvas icon_button(int w, int h, int level, const Icon *a, Turn ta, const Icon *b, Turn tb, uint32_t accent) {
    // Tall plates get doubled icons. At h 48, scale 2 gives a 32-pixel icon at y (48 - 32) / 2 =
    // 8; at h 28 the icon is 16 pixels at y 6.
    Canvas cv = plate(w, h, level);
    const PlateShade s = shade_of(level);
    // With an accent of 0, '+' cells are stamped in 0, the value stamp's last copy skips.
    const int scale = h >= 40 ? 2 : 1;
    const int size = 16 * scale;
    const int y = (h - size) / 2;
    if (!b) {
        stamp(cv, *a, (w - size) / 2, y, scale, s.ink, accent, s.dark, ta);
    } else {
        // Two icons flank the centre with a 4-pixel gap: at w 80 and scale 1, the first spans x 22
        // to 37 and the second 42 to 57.
        stamp(cv, *a, w / 2 - size - 2, y, scale, s.ink, accent, s.dark, ta);
        stamp(cv, *b, w / 2 + 2, y, scale, s.ink, accent, s.dark, tb);
    }
    return cv;
}

// An on/off light in a plate's corner, so a toggle reads at a glance whatever its icon.
void lamp(Canvas &cv, bool on) {
    // The dark disc goes first and the coloured one, a pixel smaller, over it, leaving a one-pixel
    // rim near the top-right corner.
    cv.disc(cv.w - 8.5, 7.5, 3.5, rgb(0x101010));
    cv.disc(cv.w - 8.5, 7.5, 2.5, on ? ON_COLOUR : OFF_COLOUR);
}

void sound_set(const std::string &dir) {
    // Levels 0 to 3 index PLATE_LEVELS, whose text ends each file name, so every button gets one
    // image per shade.
    for (int l = 0; l < 4; l++) {
        const std::string lv = PLATE_LEVELS[l];
        const PlateShade s = shade_of(l);
        {  // music test: play icon, then a well for the track's name
            Canvas cv = plate(192, 32, l);
            // Passing ink as the accent means any '+' cell would draw as ink; ICON_PLAY has none.
            // The 16-pixel icon at y 8 is centred on the 32-pixel plate.
            stamp(cv, ICON_PLAY, 8, 8, 1, s.ink, s.ink, s.dark);
            well(cv, 30, 6, 184, 25, l);
            save(dir, "button_play_" + lv, cv);
        }
        save(dir, "button_previous_" + lv, icon_button(48, 32, l, &ICON_PREV, TURN_NONE, nullptr, TURN_NONE, 0));
        save(dir, "button_next_" + lv, icon_button(48, 32, l, &ICON_PREV, TURN_MIRROR, nullptr, TURN_NONE, 0));
        // which 0 gives the note and the background music volume; which 1 gives the speaker and
        // the sound effects volume. The well at x 44 to 262 holds the gauge's span.
        for (int which = 0; which < 2; which++) {  // the gauges sit at x 58 to 255, y 8 to 23
            Canvas cv = plate(272, 32, l);
            stamp(cv, which ? ICON_SPEAKER : ICON_NOTE, 14, 8, 1, s.ink, s.ink, s.dark);
            well(cv, 44, 6, 262, 25, l);
            save(dir, std::string(which ? "button_sfx_volume_" : "button_bgm_volume_") + lv, cv);
        }
        save(dir, "button_back_" + lv, icon_button(80, 28, l, &ICON_BACK, TURN_NONE, nullptr, TURN_NONE, 0));
        // on 0 is the off image. Stereo shows a pair of speakers, one mirrored, when on and a
        // single speaker when off.
        for (int on = 0; on < 2; on++) {
            const std::string state = on ? "_on_" : "_off_";
            Canvas stereo = on ? icon_button(80, 28, l, &ICON_SMALL_SPEAKER, TURN_MIRROR, &ICON_SMALL_SPEAKER,
                                             TURN_NONE, 0)
                               : icon_button(80, 28, l, &ICON_SMALL_SPEAKER, TURN_NONE, nullptr, TURN_NONE, 0);
            lamp(stereo, on);
            save(dir, "button_stereo" + state + lv, stereo);
            // The letters swap order with the state: on reads R then L, off reads L then R.
            Canvas reverse = on ? icon_button(80, 28, l, &LETTER_R, TURN_NONE, &LETTER_L, TURN_NONE, 0)
                                : icon_button(80, 28, l, &LETTER_L, TURN_NONE, &LETTER_R, TURN_NONE, 0);
            lamp(reverse, on);
            save(dir, "button_reverse" + state + lv, reverse);
        }
    }
}

// The binding screen's images: row frames, back buttons and one small icon per action.
void input_set(const std::string &dir) {
    // Row frame: the action's icon and name on the left, two wells for the bindings on the right.
    for (int lit = 0; lit < 2; lit++) {
        // The row frame has only two looks, level 0 saved as dim and level 2 as lit. The two
        // 66-pixel wells end 4 pixels from the right edge of the 288-pixel plate.
        Canvas cv = plate(288, 24, lit ? 2 : 0);
        well(cv, 147, 3, 212, 20, lit ? 2 : 0);
        well(cv, 219, 3, 284, 20, lit ? 2 : 0);
        save(dir, std::string("button_input_") + (lit ? "lit" : "dim"), cv);
    }
    // At height 25 the back icon stays at scale 1, at y (25 - 16) / 2 = 4.
    for (int l = 0; l < 4; l++)
        save(dir, std::string("button_back_") + PLATE_LEVELS[l],
             icon_button(72, 25, l, &ICON_BACK, TURN_NONE, nullptr, TURN_NONE, 0));
    struct ActionIcon {
        const char *name;
        const Icon *icon;
        Turn turn;
    };
    // All four arrows come from ICON_LEFT: mirrored for right, turned for up and down.
    const ActionIcon actions[] = {{"left", &ICON_LEFT, TURN_NONE}, {"right", &ICON_LEFT, TURN_MIRROR},
                                  {"down", &ICON_LEFT, TURN_DOWN}, {"up", &ICON_LEFT, TURN_UP},
                                  {"jump", &ICON_JUMP, TURN_NONE}, {"pause", &ICON_PAUSE, TURN_NONE}};
    for (const ActionIcon &a : actions)
        for (int l = 0; l < 4; l++) {
            // The scratch canvas is 18 x 18 so that the outline, drawn one pixel outside a stamp
            // placed at (1, 1), stays inside it.
            Canvas cv(16, 16);
            const PlateShade s = shade_of(l);
            Canvas big(18, 18);
            // Level 0 uses a fixed grey ink instead of its shade's ink. The accent is orange, used
            // by ICON_JUMP's '+' row, and the outline is PLATE_OUTLINE rather than the shade's
            // dark tone.
            stamp(big, *a.icon, 1, 1, 1, l ? s.ink : rgb(0x9aa2b8), rgb(0xffb040), PLATE_OUTLINE, a.turn);
            // The outline may pass the 16 x 16 cell by one pixel; keep the centre.
            for (int y = 0; y < 16; y++)
                for (int x = 0; x < 16; x++) cv.set(x, y, big.get(x + 1, y + 1));
            save(dir, std::string("input_") + a.name + "_" + PLATE_LEVELS[l], cv);
        }
}

// Every 64 x 48 mouse button gets a scale-2 icon. Enable and grid are toggles with a lamp; the
// others are plain.
void mouse_set(const std::string &dir) {
    for (int l = 0; l < 4; l++) {
        const std::string lv = PLATE_LEVELS[l];
        for (int on = 0; on < 2; on++) {
            const std::string state = on ? "_on_" : "_off_";
            Canvas enable = icon_button(64, 48, l, &ICON_MOUSE, TURN_NONE, nullptr, TURN_NONE, 0);
            lamp(enable, on);
            save(dir, "button_enable" + state + lv, enable);
            Canvas grid = icon_button(64, 48, l, &ICON_GRID, TURN_NONE, nullptr, TURN_NONE, 0);
            lamp(grid, on);
            save(dir, "button_grid" + state + lv, grid);
        }
        // Only here is a non-zero accent given, so ICON_TARGET's '+' centre draws in OFF_COLOUR.
        save(dir, "button_test_" + lv, icon_button(64, 48, l, &ICON_TARGET, TURN_NONE, nullptr, TURN_NONE, OFF_COLOUR));
        save(dir, "button_inc_x_" + lv, icon_button(64, 48, l, &ICON_WIDER, TURN_NONE, nullptr, TURN_NONE, 0));
        save(dir, "button_dec_x_" + lv, icon_button(64, 48, l, &ICON_NARROWER, TURN_NONE, nullptr, TURN_NONE, 0));
        // The vertical pair reuses the horizontal icons, turned so that their arrows run up and
        // down.
        save(dir, "button_inc_y_" + lv, icon_button(64, 48, l, &ICON_WIDER, TURN_UP, nullptr, TURN_NONE, 0));
        save(dir, "button_dec_y_" + lv, icon_button(64, 48, l, &ICON_NARROWER, TURN_UP, nullptr, TURN_NONE, 0));
        save(dir, "button_back_" + lv, icon_button(64, 48, l, &ICON_BACK, TURN_NONE, nullptr, TURN_NONE, 0));
    }
    // The end-test button has only two images, level 0 as dim and level 3 as lit. At 32 x 24 its
    // icon sits at (8, 4) at scale 1.
    save(dir, "end_test_dim", icon_button(32, 24, 0, &ICON_CROSS, TURN_NONE, nullptr, TURN_NONE, 0));
    save(dir, "end_test_lit", icon_button(32, 24, 3, &ICON_CROSS, TURN_NONE, nullptr, TURN_NONE, 0));
}

}  // namespace

// Draws the three sets, then writes the stamp file. Since save exits on any failure, the stamp is
// reached only after every image in this run was saved.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file>\n", argv[0]);
        return 1;
    }
    const std::string graphics = argv[1];
    sound_set(graphics + "/options_sound");
    input_set(graphics + "/options_input");
    mouse_set(graphics + "/options_mouse");
    // The exit status is 1 when the stamp file cannot be opened or written.
    std::ofstream stamp_file(argv[2]);
    stamp_file << "optart\n";
    return stamp_file ? 0 : 1;
}
