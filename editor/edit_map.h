// Map editing in the map view: the tools on the cell under the cursor (draw, erase, eyedropper,
// start cell, flip), one-switch taps, the next and previous entry, the kind toggle, the command
// shortcuts, the keyboard cursor and the clamping of the view.
#pragma once

#include <cstdint>

// The level object codes in the order next and previous step through them: the empty code, then the
// palette groups in palette order. Code 64 (the final fight's trigger) sits after 60, where its
// palette group lists it.
constexpr int EDITOR_OBJECT_ORDER_COUNT = 69;
extern const uint8_t editor_object_order[EDITOR_OBJECT_ORDER_COUNT];

// The selected object code (the order table's entry at the selected position).
[[nodiscard]] unsigned editor_selected_object();
// The first position holding `code`, or -1 when the table lacks it.
[[nodiscard]] int editor_object_position(unsigned code);

// A button or key that edits the map is down (in one-switch mode: the switch), so a dialog that such
// a press closes hands the rest of it to the map view, which leaves it alone.
[[nodiscard]] bool editor_press_held();

// The cursor lies over the map view.
[[nodiscard]] bool editor_cursor_in_map();

// The map view's tick (DIALOG_NONE).
void editor_map_tick();
