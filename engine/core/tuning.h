// The tuning file "system/tweaks.ini": the game's rules and feel, read into `settings` (and the
// savegame's name) at start-up and again after each mod; never written.
#pragma once

// Reads "system/tweaks.ini" (with its ".patch" overlay) and applies every key it recognises. A key
// that is missing, empty or not recognised keeps the field's current value; the four cheats can only
// be switched on.
void tweaks_load();
