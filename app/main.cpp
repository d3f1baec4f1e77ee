// The vek executable: everything lives in the game library, the composition root included.
#include "app/root.h"
#include "engine/platform/message_box.h"

int main(int argc, char **argv) {
    // A fatal error's box, shown by the game started afresh for it (engine/platform/message_box.h).
    if (message_box_requested(argc, argv)) return message_box_run(argc, argv);
    // The running program's own file, whatever became of its name since; the box bears the game's.
    message_box_set_program("/proc/self/exe", argc > 0 && *argv[0] ? argv[0] : "vek");
    app_main(argc, argv);
}
