// The game's allocator (engine/platform/allocation_interpose.cpp) in a program of its own, for the
// allocation test to read the memory ceiling's count from outside. Blocks of 1 MiB are mapped, never
// touched, so reaching the gigabyte costs no memory. Run with one of
//   ended     64 threads, one after another, churn small blocks, free them and end; then the main
//             thread takes 1 MiB blocks until one is refused
//   together  8 threads take 1 MiB blocks at once until each is refused, and hold them
// it prints "blocks N" (the blocks of 1 MiB held when the last was refused) and "held N" (the bytes
// they take, by the allocator's own measure) on standard output.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr size_t BLOCK = size_t{1} << 20;

struct Taken {
    std::vector<void *> blocks;
    size_t bytes = 0;
};

void take_until_refused(Taken &t) {
    for (;;) {
        void *p = std::malloc(BLOCK);
        if (!p) return;
        t.blocks.push_back(p);
        t.bytes += malloc_usable_size(p);
    }
}

// Small blocks of many sizes, grown and freed, as a decoder's are: the thread's reservation moves up
// and down, and whatever it holds when the thread ends must go back.
void churn() {
    std::vector<void *> held;
    for (int i = 0; i < 2000; ++i) {
        void *p = std::malloc(64 + static_cast<size_t>(i % 97) * 331);
        if (!p) std::abort();
        if (i % 3 == 0) {
            void *grown = std::realloc(p, 20000);
            if (!grown) std::abort();
            p = grown;
        }
        held.push_back(p);
        if (held.size() > 40) {
            std::free(held.front());
            held.erase(held.begin());
        }
    }
    for (void *p : held) std::free(p);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    std::vector<Taken> taken;
    if (std::strcmp(argv[1], "ended") == 0) {
        for (int t = 0; t < 64; ++t) std::thread(churn).join();
        taken.resize(1);
        take_until_refused(taken[0]);
    } else if (std::strcmp(argv[1], "together") == 0) {
        taken.resize(8);
        std::vector<std::thread> threads;
        for (Taken &t : taken) threads.emplace_back(take_until_refused, std::ref(t));
        for (std::thread &t : threads) t.join();
    } else {
        return 2;
    }
    size_t blocks = 0, bytes = 0;
    for (const Taken &t : taken) {
        blocks += t.blocks.size();
        bytes += t.bytes;
    }
    std::printf("blocks %zu\nheld %zu\n", blocks, bytes);
    return 0;
}
