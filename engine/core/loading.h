// The loading thread and its progress screen.
#pragma once

// Stops the main thread's progress-screen loop for good; returns at once when already parked.
void loading_park_main_thread();
