// Empty until the debug capture module lands.
#include "game/flow/capture.h"

int capture_is_recording() { return 0; }
void capture_stop() {}
