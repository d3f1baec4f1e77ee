// The savegame: progress through the campaign.
#pragma once

void save_load();
// The savegame's file name from the tuning file's [system] savename.
void save_set_name(const char *name);
// Leaves the game without a savegame name (a mod changed the campaign).
void save_clear_name();
