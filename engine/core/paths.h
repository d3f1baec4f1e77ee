// Native folders and paths.
#pragma once

// The native folder behind the save folder, as a new string the caller frees (free), or null.
char *path_savedata_real();
