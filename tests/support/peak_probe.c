/* Preloaded into a game started by the tests that measure its memory: as the process ends, its peak
   resident size (VmHWM, in kB) is written to the file VEKTEST_PEAK_FILE names. The parent cannot take
   it from wait4: a child made by posix_spawn shares the parent's memory until its exec, and the
   kernel counts the parent's peak as the child's. The first writer wins, so a program the game
   starts in turn leaves the game's figure alone. A game that ends with a fatal error runs no exit
   handler (it ends through _exit): the probe reports there too. */
#include <fcntl.h>
#include <sys/syscall.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void peak_probe_report(void) {
    const char *path = getenv("VEKTEST_PEAK_FILE");
    if (!path || !*path) return;
    FILE *status = fopen("/proc/self/status", "r");
    if (!status) return;
    char line[256];
    long peak_kb = -1;
    while (fgets(line, sizeof line, status)) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            peak_kb = strtol(line + 6, NULL, 10);
            break;
        }
    }
    fclose(status);
    if (peak_kb < 0) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char text[32];
    int n = snprintf(text, sizeof text, "%ld\n", peak_kb);
    if (n > 0) (void)!write(fd, text, (size_t)n);
    close(fd);
}

__attribute__((destructor)) static void peak_probe_at_exit(void) { peak_probe_report(); }

void _exit(int status) {
    peak_probe_report();
    for (;;) syscall(SYS_exit_group, status);
}
