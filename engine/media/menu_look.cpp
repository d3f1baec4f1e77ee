// The shared drawing of menu buttons, the selection frame and the caption line.
#include "engine/media/menu_look.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/menu.h"
#include "engine/media/reader.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"

namespace {
constexpr int LIT_CYCLE[4] = {1, 2, 3, 2};
constexpr int BOX_LIT_1 = 0;
constexpr int BOX_LIT_2 = 1;
constexpr int BOX_LIT_3 = 2;
}  // namespace

// The cycle advances every 8 ticks: counter 20 gives index 20 / 8 % 4 = 2, so frame 3; counter 31
// gives index 3, so frame 2.
int menu_lit_frame(unsigned counter) { return LIT_CYCLE[(counter / 8) % 4]; }

void menu_draw_button(const SpriteSet *set, const char *name, int slot, unsigned counter) {
    // This also rejects -1 or out-of-range slots before menu_items is indexed.
    if (!menu_slot_in_use(slot)) return;
    char image[64];
    if (slot == menu_selection)
        std::snprintf(image, sizeof image, "button_%s_lit_%d", name, menu_lit_frame(counter));
    else
        std::snprintf(image, sizeof image, "button_%s_dim", name);
    draw_sprite(spriteset_find_sprite(set, image), menu_items[slot].x1, menu_items[slot].y1, 0);
}

void menu_draw_selection_frame(unsigned counter) {
    // Bit 3 of the counter shows the frame for 8 ticks and hides it for 8; menu_slot_in_use also
    // covers a selection of -1.
    if (!(counter & 8) || !menu_slot_in_use(menu_selection)) return;
    const MenuItem &m = menu_items[menu_selection];
    const uint32_t *box = settings.box_colors;
    // Rectangles go from one pixel inside the slot out to two pixels outside, then a line at y2 +
    // 3, one row below the outermost rectangle.
    draw_rect(m.x1 + 1, m.y1 + 1, m.x2 - 1, m.y2 - 1, box[BOX_LIT_2]);
    draw_rect(m.x1, m.y1, m.x2, m.y2, box[BOX_LIT_1]);
    draw_rect(m.x1 - 1, m.y1 - 1, m.x2 + 1, m.y2 + 1, box[BOX_LIT_1]);
    draw_rect(m.x1 - 2, m.y1 - 2, m.x2 + 2, m.y2 + 2, box[BOX_LIT_2]);
    draw_hline(m.x1 - 2, m.y2 + 3, m.x2 + 2, box[BOX_LIT_3]);
}

void menu_draw_caption(int x, int y, const char *param) {
    // menu_selection is -1 when nothing is selected, so the range check comes before indexing.
    if (menu_selection < 0 || menu_selection >= MENU_SLOT_COUNT) return;
    const char *caption = menu_items[menu_selection].caption;
    if (!caption) return;
    text_draw_str(caption, param, x, y, FONT_LAYER_LIT, ALIGN_BOTTOM_CENTER);
    reader_say_param(caption, param);
}
