// Empty until the screen reader module lands.
#include "engine/media/reader.h"

void reader_init() {}
void reader_deinit() {}
void reader_flush() {}
void reader_free_pending() {}
