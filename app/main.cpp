// The vek executable: everything lives in the game library, the composition root included.
#include "app/root.h"

int main(int argc, char **argv) { app_main(argc, argv); }
