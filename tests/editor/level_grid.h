// The edited level's cells as one list, row by row, to tell whether a run changed the level.
#pragma once

#include <vector>

#include "editor/document.h"

namespace editortest {

inline std::vector<LevelCell> grid() {
    std::vector<LevelCell> cells;
    if (!editor_get_level()) return cells;
    for (uint32_t r = 0; r < editor_level.height; r++)
        for (uint32_t c = 0; c < editor_level.width; c++) cells.push_back(*editor_cell(c, r));
    return cells;
}

inline bool same(const std::vector<LevelCell> &a, const std::vector<LevelCell> &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].tile != b[i].tile || a[i].object != b[i].object || a[i].flag != b[i].flag) return false;
    return true;
}

}  // namespace editortest
