// What the compiled script holds, shared by the compiler (cutscene_script.cpp) and the player
// (cutscene.cpp): the command list, the set list with the sets once loaded, the background set and
// the music marks. Only those two files include this.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/keyed_hash.h"
#include "engine/media/sound.h"
#include "game/flow/cutscene.h"

struct CutsceneSet {
    std::string name;
    SpriteSet *sprites;  // null until the loading job loads it
};

struct CutsceneProgram {
    std::vector<CutsceneCommand> commands;
    std::vector<CutsceneSet> sets;
    // Each set's place in `sets` by its name: a script naming a new set on every line must not
    // compare each name with every one before it, nor line the names up in one bucket.
    std::unordered_map<std::string, int, KeyedNameHash> set_by_name;
    int background;  // index into sets, -1 for none
    bool music_marks[BGM_COUNT];
};

CutsceneProgram &cutscene_program();
// Frees the loaded sets and empties the program.
void cutscene_program_clear();
