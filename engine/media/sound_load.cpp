// Start-up's decoding of the whole sound table. Every file is read on the calling thread (the file
// system stays on one thread), then the sounds decode from memory on several threads at once while
// start-up goes on; sound_get waits for them. Each record is written by exactly one thread, so the
// table ends up exactly as sound_load leaves it one sound at a time, in the table's order.
#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdint>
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

#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace {

constexpr int MAX_DECODE_THREADS = 8;
constexpr size_t READ_CHUNK = 4096;
constexpr int DECODE_NICE = 10;

struct SoundFile {
    std::vector<uint8_t> bytes;
    bool opened = false;
    // A read came back short before the end: the decoder meets the same failure where it stopped.
    bool read_failed = false;
};

struct MemorySource {
    const SoundFile *file;
    size_t offset;
};

size_t memory_read(void *context, void *buffer, size_t n) {
    MemorySource *m = static_cast<MemorySource *>(context);
    const size_t got = std::min(n, m->file->bytes.size() - m->offset);
    std::copy_n(m->file->bytes.data() + m->offset, got, static_cast<uint8_t *>(buffer));
    m->offset += got;
    return got;
}

int memory_at_end(void *context) {
    const MemorySource *m = static_cast<const MemorySource *>(context);
    return !m->file->read_failed && m->offset >= m->file->bytes.size();
}

void read_sound_file(const char *path, SoundFile *file) {
    FileHandle *h = file_open_game(path, FILE_READ);
    if (!h) return;
    file->opened = true;
    // Read whole, so never larger than the largest file the game takes: a sound that claims more, or
    // grows past it while read, fails to read.
    const int64_t length = file_length(h);
    if (length < 0 || static_cast<uint64_t>(length) > FILE_SIZE_MAX) {
        file->read_failed = true;
        (void)file_close(h);
        return;
    }
    file->bytes.reserve(static_cast<size_t>(length));
    uint8_t chunk[READ_CHUNK];
    for (;;) {
        const size_t got = file_read(h, chunk, sizeof chunk);
        file->bytes.insert(file->bytes.end(), chunk, chunk + got);
        if (file->bytes.size() > FILE_SIZE_MAX) {
            file->read_failed = true;
            break;
        }
        if (got < sizeof chunk) {
            if (!file_eof(h)) file->read_failed = true;
            break;
        }
    }
    (void)file_close(h);
}

void decode_file(const SoundFile &file, Sound *sound) {
    *sound = Sound{};
    if (!file.opened) return;
    MemorySource m{&file, 0};
    sound_decode(SoundSource{memory_read, memory_at_end, &m}, sound);
}

struct Batch {
    std::vector<SoundFile> files;
    std::thread leader;
    std::atomic<int> next{0};
    std::atomic<bool> pending{false};
    std::mutex mutex;
};

// Never destroyed: a quit while the sounds still decode must not destroy threads that still run.
Batch &batch() {
    static Batch *b = new Batch;
    return *b;
}

// Takes the next sound nobody has taken until none is left; run by every decoding thread.
void decode_rest(Batch &b) {
    for (int i = b.next.fetch_add(1); i < SND_COUNT; i = b.next.fetch_add(1)) decode_file(b.files[i], sound_record(i));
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
}

}  // namespace

void sound_load_start(int threads) {
    sound_load_finish();
    Batch &b = batch();
    b.files.assign(SND_COUNT, SoundFile{});
    char path[64];
    for (int i = 0; i < SND_COUNT; ++i) {
        std::snprintf(path, sizeof path, "sounds/%s.ogg", sound_names[i]);
        read_sound_file(path, &b.files[i]);
    }
    b.next = 0;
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
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.pending.load(std::memory_order_relaxed)) return;
    // The waiting thread decodes what nobody has started yet instead of idling.
    decode_rest(b);
    if (b.leader.joinable()) b.leader.join();
    b.files.clear();
    b.pending.store(false, std::memory_order_release);
}

void sound_load_all(int threads) {
    sound_load_start(threads);
    sound_load_finish();
}
