// Start-up's decoding of the whole sound table. Every file is opened on the calling thread (looking a
// file up in the tree stays on that thread), then the sounds are read and decoded on several threads
// at once while start-up goes on; sound_get waits for them. Each sound is decoded straight from its
// file, as sound_load does, so no file is ever held whole: a mod of sounds that inflate to hundreds
// of megabytes costs the decoder's own buffers and nothing more. Each record is decoded by exactly
// one thread, and the budget of all sounds judges the entries in table order (sound_decode_entry),
// so the table ends up exactly as sound_load leaves it one sound at a time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "engine/core/app.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"

namespace {

constexpr int MAX_DECODE_THREADS = 8;
constexpr int DECODE_NICE = 10;
constexpr int FATAL_STOP_WAIT_MS = 1000;

struct Batch {
    // Opened by sound_load_start; each is decoded and closed by the thread that takes its sound.
    FileHandle *files[SND_COUNT];
    std::thread leader;
    std::atomic<int> next{0};
    // Sounds taken or not, not yet decoded; 0 once every record is written.
    std::atomic<int> left{0};
    std::atomic<bool> pending{false};
    // The leader has joined the others and is about to end.
    std::atomic<bool> leader_done{false};
    // Left running by a fatal error's shut-down: they may still read the game data.
    std::atomic<bool> abandoned{false};
    // Held only while the leader is joined, never while a sound decodes: a thread stopped for good
    // inside a fatal error while it decodes holds nothing the ending thread needs.
    std::mutex mutex;
};

// Never destroyed: a quit while the sounds still decode must not destroy threads that still run.
// Static storage, not the heap: the shut-down of a program whose audio never started asks for it
// too, when memory may be gone.
union BatchStorage {
    Batch batch;
    BatchStorage() : batch() {}
    ~BatchStorage() {}
};
BatchStorage storage;

Batch &batch() { return storage.batch; }

void sound_done(Batch &b) { b.left.fetch_sub(1); }

// Takes the next sound nobody has taken until none is left; run by every decoding thread.
void decode_rest(Batch &b) {
    for (int i = b.next.fetch_add(1); i < SND_COUNT; i = b.next.fetch_add(1)) {
        FileHandle *file = b.files[i];
        b.files[i] = nullptr;
        sound_decode_entry(file, i);
        sound_done(b);
    }
}

// Joins the leader (which joins the other decoding threads) and ends the batch.
void end_batch(Batch &b) {
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.pending.load(std::memory_order_relaxed)) return;
    if (b.leader.joinable()) b.leader.join();
    b.pending.store(false, std::memory_order_release);
}

// The decoding threads yield to the main thread, which goes on to draw the first frames meanwhile.
void lower_priority() {
#if defined(__linux__)
    // On Linux the nice value belongs to each thread: this lowers the calling thread alone.
    const pid_t self = gettid();
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    if (errno == 0 && now < DECODE_NICE) (void)setpriority(PRIO_PROCESS, static_cast<id_t>(self), DECODE_NICE);
#endif
}

void decode_helper(Batch &b) {
    lower_priority();
    decode_rest(b);
}

// The first decoding thread starts the others, so the caller starts one thread and goes on at once.
void decode_leader(Batch &b, int helpers) {
    lower_priority();
    std::vector<std::thread> started;
    for (int t = 0; t < helpers; ++t) {
        // With fewer threads than asked the others take more sounds each.
        try {
            started.emplace_back(decode_helper, std::ref(b));
        } catch (const std::system_error &) {
            break;
        }
    }
    decode_rest(b);
    for (std::thread &t : started) t.join();
    b.leader_done.store(true);
}

}  // namespace

void sound_load_start(int threads) {
    sound_load_finish();
    Batch &b = batch();
    sound_table_begin();
    char path[64];
    for (int i = 0; i < SND_COUNT; ++i) {
        std::snprintf(path, sizeof path, "sounds/%s.ogg", sound_names[i]);
        b.files[i] = sound_open(path);
    }
    b.next = 0;
    b.left = SND_COUNT;
    b.leader_done = false;
    if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, MAX_DECODE_THREADS);
    b.pending = true;
    // Without a thread at all the caller decodes everything in sound_load_finish.
    try {
        b.leader = std::thread(decode_leader, std::ref(b), threads - 1);
    } catch (const std::system_error &) {
        sound_load_finish();
    }
}

void sound_load_finish() {
    Batch &b = batch();
    if (!b.pending.load(std::memory_order_acquire)) return;
    // The waiting thread decodes what nobody has started yet instead of idling.
    decode_rest(b);
    while (b.left.load() > 0) {
        // A decoding thread may have stopped for good inside a fatal error ending the program:
        // the waiting thread steps aside for it, or, ending it itself, waits no longer.
        app_yield_to_fatal_error();
        if (app_ending_fatally()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    end_batch(b);
}

void sound_load_stop() {
    Batch &b = batch();
    if (!b.pending.load(std::memory_order_acquire)) return;
    // What nobody has taken stays undecoded; the threads finish the sound each has in hand. A
    // thread stopped for good inside a fatal error is not waited for.
    // Ending with a fatal error the files stay open: closing takes PhysFS's lock, which the
    // failed allocation may have left held.
    const bool fatal = app_ending_fatally();
    for (int i = std::min(b.next.exchange(SND_COUNT), static_cast<int>(SND_COUNT)); i < SND_COUNT; ++i) {
        if (!fatal) (void)file_close(b.files[i]);
        b.files[i] = nullptr;
        sound_done(b);
    }
    if (fatal) {
        // The failed allocation may have come inside a library holding its lock (PhysFS's, taken
        // by every file closed), which a decoding thread then waits for: never wait long for them.
        for (int ms = 0; ms < FATAL_STOP_WAIT_MS && !b.leader_done.load() && b.leader.joinable(); ++ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!b.leader_done.load() && b.leader.joinable()) {
            b.leader.detach();
            b.abandoned.store(true);
            b.pending.store(false, std::memory_order_release);
            return;
        }
    }
    end_batch(b);
}

bool sound_load_abandoned() { return batch().abandoned.load(); }

void sound_load_all(int threads) {
    sound_load_start(threads);
    sound_load_finish();
}
