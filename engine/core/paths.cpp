// Empty until the native folders module lands.
#include "engine/core/paths.h"

char *path_savedata_real() { return nullptr; }
