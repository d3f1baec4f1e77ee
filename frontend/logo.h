// Game state 12: the makers' logo beside the character's five-frame animation and a jingle, three
// seconds long unless skipped, then the title screen.
#pragma once

void logo_init();
void logo_tick();
void logo_draw();
void logo_deinit();
void logo_load_job();
