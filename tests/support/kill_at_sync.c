/* Preloaded into a game whose save a test kills while the save's new file is synced: the first fsync
   of a regular file that no folder names (the unnamed file a save writes) ends the process with
   SIGKILL instead, as a kill or a power cut at that moment would. Every other call goes on to the C
   library's fsync. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

int fsync(int fd) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) raise(SIGKILL);
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return next ? next(fd) : -1;
}
