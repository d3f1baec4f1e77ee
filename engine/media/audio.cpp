// Empty until the audio mixer module lands.
#include "engine/media/audio.h"

void audio_init() {}
void audio_quit() {}
