// The bitmap font and text drawing.
#pragma once

void font_load();
void font_free();
