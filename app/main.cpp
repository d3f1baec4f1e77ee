// The vek executable: everything lives in the game library, the composition root included.
#include "app/root.h"
#include "engine/platform/message_box.h"

int main(int argc, char **argv) {
    // A fatal error's box, shown by the game started afresh for it (engine/platform/message_box.h).
    if (message_box_requested(argc, argv)) return message_box_run(argc, argv);
    message_box_set_program("/proc/self/exe");
    app_main(argc, argv);
}
