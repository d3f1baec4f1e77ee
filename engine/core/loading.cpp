// Empty until the loading thread module lands.
#include "engine/core/loading.h"

void loading_park_main_thread() {}
