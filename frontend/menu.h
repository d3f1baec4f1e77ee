// The menu framework shared by every screen.
#pragma once

using MenuFn = void (*)();

// Remembers the relayout hook (null allowed) that a window change re-runs.
void menu_set_layout(MenuFn layout);
