// Empty until the debug capture module lands.
#include "engine/media/capture.h"

int capture_is_recording() { return 0; }
void capture_stop() {}
