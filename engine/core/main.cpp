// The vek executable: everything lives in the game library.
#include "engine/core/app.h"

int main(int argc, char **argv) { app_main(argc, argv); }
