// Empty until the bitmap font module lands.
#include "engine/media/font.h"

void font_load() {}
void font_free() {}
