// Game state 13: the languages of the language list as a menu. At start-up without a chosen
// language it leads to the logo; from the gameplay options it returns there. Leaving it loads the
// chosen language and the scene list again.
#pragma once

void langsel_init();
void langsel_tick();
void langsel_draw();
void langsel_deinit();
void langsel_layout();
void langsel_choose();
void langsel_cancel();
