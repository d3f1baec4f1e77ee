/* A library that is not the game's, for the tests that show the game never loads one in place of its
   own module: loading it runs its constructor, which leaves a file where VEK_FOREIGN_MARKER says. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void foreign_module_loaded(void) {
    const char *marker = getenv("VEK_FOREIGN_MARKER");
    if (!marker || !*marker) return;
    int fd = open(marker, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
}
