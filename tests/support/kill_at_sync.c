/* Preloaded into a game whose save a test kills while the save's new file is synced: the first fsync
   of a regular file that no folder names (the unnamed file a save writes) ends the process with
   SIGKILL instead, as a kill or a power cut at that moment would. With VEKTEST_AT_SYNC=stop in its
   environment the process stops there instead (SIGSTOP), so that the test can change the folder
   while the save waits and then let it go on (SIGCONT). Every other call goes on to the C library's
   fsync. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int fsync(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
        const char *at = getenv("VEKTEST_AT_SYNC");
        raise(at && strcmp(at, "stop") == 0 ? SIGSTOP : SIGKILL);
    }
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return next ? next(fd) : -1;
}
