/* Preloaded into a game that must end with its out-of-memory error wherever memory runs out: the
   allocation the environment names gives nothing (errno ENOMEM), as an exhausted allocator does.
     VEKTEST_FAIL_AT       the allocation that fails, counted from 1 from the game's main on
                           (unset: none fails); before main the C library and the libraries' own
                           start-up run, which no program can answer for
     VEKTEST_FAIL_MODE     "once" (only that one) or "on" (that one and every one after it)
     VEKTEST_FAIL_THREADS  "any" (every thread counts), "main" (only the main thread),
                           "others" (only threads other than the main one count and fail) or a
                           thread's name ("loading": only it)
     VEKTEST_FAIL_ON_SIGNAL "1": the count starts only when the game gets SIGUSR1, from 1 again,
                           so a test can first drive the game to a screen of its choice
     VEKTEST_FAIL_REPORT   a file that receives, at the first failure, "main" or "other" and the
                           failing thread's name: whether anything failed at all, and where. A
                           process started while the file exists (one that the failing game
                           started in turn, its message box) fails nothing.
   Requests of 0 bytes are not counted. Each call goes on to the next allocator in the lookup order. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

typedef void *(*malloc_fn)(size_t);
typedef void *(*calloc_fn)(size_t, size_t);
typedef void *(*realloc_fn)(void *, size_t);
typedef void (*free_fn)(void *);
typedef int (*posix_memalign_fn)(void **, size_t, size_t);
typedef void *(*memalign_fn)(size_t, size_t);
typedef size_t (*usable_size_fn)(void *);

static struct {
    malloc_fn malloc;
    calloc_fn calloc;
    realloc_fn realloc;
    free_fn free;
    posix_memalign_fn posix_memalign;
    memalign_fn aligned_alloc;
    memalign_fn memalign;
    usable_size_fn usable_size;
    bool ready, resolving;
    long fail_at; /* 0: none */
    long armed_at; /* the allocation that fails once SIGUSR1 came */
    bool from_then_on, others_only, main_only;
    int report_state; /* REPORT_NONE, REPORT_WRITING, REPORT_WRITTEN */
    char thread_name[17]; /* empty: any thread */
    long counted;
    char report[4096];
    size_t early_used;
    _Alignas(16) unsigned char early[1 << 16];
} a;

static bool resolve(void) {
    if (a.ready) return true;
    if (a.resolving) return false;
    a.resolving = true;
    a.malloc = (malloc_fn)dlsym(RTLD_NEXT, "malloc");
    a.calloc = (calloc_fn)dlsym(RTLD_NEXT, "calloc");
    a.realloc = (realloc_fn)dlsym(RTLD_NEXT, "realloc");
    a.free = (free_fn)dlsym(RTLD_NEXT, "free");
    a.posix_memalign = (posix_memalign_fn)dlsym(RTLD_NEXT, "posix_memalign");
    a.aligned_alloc = (memalign_fn)dlsym(RTLD_NEXT, "aligned_alloc");
    a.memalign = (memalign_fn)dlsym(RTLD_NEXT, "memalign");
    a.usable_size = (usable_size_fn)dlsym(RTLD_NEXT, "malloc_usable_size");
    a.resolving = false;
    a.ready = a.malloc && a.calloc && a.realloc && a.free && a.posix_memalign && a.aligned_alloc && a.memalign &&
              a.usable_size;
    return a.ready;
}

static bool is_early(const void *p) {
    const unsigned char *b = p;
    return b >= a.early && b < a.early + sizeof a.early;
}

static void *early_alloc(size_t n) {
    size_t at = (a.early_used + 15) & ~(size_t)15;
    if (n > sizeof a.early - at) return NULL;
    a.early_used = at + n;
    return a.early + at;
}

static void arm(int signal_number) {
    (void)signal_number;
    __atomic_store_n(&a.counted, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&a.fail_at, a.armed_at, __ATOMIC_SEQ_CST);
}

static void failing_allocator_start(void) {
    const char *at = getenv("VEKTEST_FAIL_AT");
    const char *mode = getenv("VEKTEST_FAIL_MODE");
    const char *threads = getenv("VEKTEST_FAIL_THREADS");
    const char *report = getenv("VEKTEST_FAIL_REPORT");
    a.from_then_on = mode && strcmp(mode, "on") == 0;
    a.others_only = threads && strcmp(threads, "others") == 0;
    a.main_only = threads && strcmp(threads, "main") == 0;
    if (threads && !a.others_only && !a.main_only && strcmp(threads, "any") != 0 && strlen(threads) < sizeof a.thread_name) {
        strcpy(a.thread_name, threads);
    }
    if (report && strlen(report) < sizeof a.report) strcpy(a.report, report);
    if (a.report[0] && access(a.report, F_OK) == 0) return;
    const char *on_signal = getenv("VEKTEST_FAIL_ON_SIGNAL");
    if (on_signal && strcmp(on_signal, "1") == 0) {
        a.armed_at = at ? atol(at) : 0;
        signal(SIGUSR1, arm);
        return;
    }
    __atomic_store_n(&a.fail_at, at ? atol(at) : 0, __ATOMIC_SEQ_CST);
}

enum { REPORT_NONE, REPORT_WRITING, REPORT_WRITTEN };

/* The first failing thread writes the report; any other fails only once it is written, since the
   game may end on that other thread at once. */
static void write_report(bool main_thread) {
    int none = REPORT_NONE;
    if (!__atomic_compare_exchange_n(&a.report_state, &none, REPORT_WRITING, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        while (__atomic_load_n(&a.report_state, __ATOMIC_SEQ_CST) != REPORT_WRITTEN) sched_yield();
        return;
    }
    int fd = a.report[0] ? open(a.report, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        char name[17] = {0};
        prctl(PR_GET_NAME, name, 0, 0, 0);
        char line[32];
        const char *where = main_thread ? "main " : "other ";
        strcpy(line, where);
        strcat(line, name);
        strcat(line, "\n");
        (void)!write(fd, line, strlen(line));
        close(fd);
    }
    __atomic_store_n(&a.report_state, REPORT_WRITTEN, __ATOMIC_SEQ_CST);
}

/* Whether this request is the one (or one of those) that fail. */
static bool this_one_fails(size_t n) {
    const long at = __atomic_load_n(&a.fail_at, __ATOMIC_RELAXED);
    if (at <= 0 || n == 0) return false;
    const bool main_thread = gettid() == getpid();
    if ((a.others_only && main_thread) || (a.main_only && !main_thread)) return false;
    if (a.thread_name[0]) {
        char name[17] = {0};
        prctl(PR_GET_NAME, name, 0, 0, 0);
        if (strcmp(name, a.thread_name) != 0) return false;
    }
    const long k = __atomic_add_fetch(&a.counted, 1, __ATOMIC_RELAXED);
    if (k < at || (k > at && !a.from_then_on)) return false;
    write_report(main_thread);
    errno = ENOMEM;
    return true;
}

void *malloc(size_t n) {
    if (!resolve()) return early_alloc(n);
    return this_one_fails(n) ? NULL : a.malloc(n);
}

void *calloc(size_t count, size_t size) {
    if (!resolve()) {
        size_t n;
        return __builtin_mul_overflow(count, size, &n) ? NULL : early_alloc(n);
    }
    return this_one_fails(count * size) ? NULL : a.calloc(count, size);
}

void *realloc(void *p, size_t n) {
    if (!resolve() || is_early(p)) {
        void *grown = resolve() ? a.malloc(n) : early_alloc(n);
        if (grown && p) {
            size_t room = (size_t)(a.early + sizeof a.early - (unsigned char *)p);
            memmove(grown, p, n < room ? n : room);
        }
        return grown;
    }
    return this_one_fails(n) ? NULL : a.realloc(p, n);
}

void free(void *p) {
    if (!p || is_early(p) || !resolve()) return;
    a.free(p);
}

/* The game counts its blocks by their size: the early ones hold nothing it may count. */
size_t malloc_usable_size(void *p) {
    if (!p || is_early(p) || !resolve()) return 0;
    return a.usable_size(p);
}

int posix_memalign(void **out, size_t alignment, size_t n) {
    if (!resolve()) return ENOMEM;
    return this_one_fails(n) ? ENOMEM : a.posix_memalign(out, alignment, n);
}

void *aligned_alloc(size_t alignment, size_t n) {
    if (!resolve()) return NULL;
    return this_one_fails(n) ? NULL : a.aligned_alloc(alignment, n);
}

void *memalign(size_t alignment, size_t n) {
    if (!resolve()) return NULL;
    return this_one_fails(n) ? NULL : a.memalign(alignment, n);
}

/* The game's main starts the count. */
typedef int (*main_fn)(int, char **, char **);
typedef int (*start_main_fn)(main_fn, int, char **, void (*)(void), void (*)(void), void (*)(void), void *);

static main_fn game_main;

static int counted_main(int argc, char **argv, char **env) {
    failing_allocator_start();
    return game_main(argc, argv, env);
}

int __libc_start_main(main_fn main, int argc, char **argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void *stack_end) {
    start_main_fn next = (start_main_fn)dlsym(RTLD_NEXT, "__libc_start_main");
    game_main = main;
    return next(counted_main, argc, argv, init, fini, rtld_fini, stack_end);
}
