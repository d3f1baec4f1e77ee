// Empty until the menu framework lands; only the relayout hook is kept.
#include "frontend/menu.h"

namespace {
MenuFn menu_layout_fn = nullptr;
}

void menu_set_layout(MenuFn layout) { menu_layout_fn = layout; }
