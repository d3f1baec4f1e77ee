// A PhysFS i/o over memory, or over a file read by position. PhysFS 3.0's own memory mount never
// releases its memory: the count of its copies never comes back to zero. This one counts the archive
// and every open file of it (each a copy of the i/o with a read position of its own) and releases the
// memory, or the file, with the last one.
//
// The mount holds a count of its own while PhysFS mounts: PhysFS may take the i/o, then fail (an
// allocation of its own, with an allocator that gives null) and destroy it again through the
// archiver. The memory then must neither be released nor the i/o freed a second time here: a failed
// mount leaves both to the caller, whoever destroyed the i/o.
#include "engine/core/memory_archive.h"

#include <physfs.h>

#include <atomic>
#include <cstring>

namespace {

struct Memory {
    uint64_t size;
    bool (*read_at)(void *context, uint64_t offset, void *out, size_t n);
    void (*release)(void *context);
    void *context;
    std::atomic<int> users;
};

// One copy: the i/o PhysFS holds, and its read position in the shared memory.
struct Copy {
    PHYSFS_Io io;
    Memory *memory;
    uint64_t position;
};

bool copy_from_memory(void *context, uint64_t offset, void *out, size_t n) {
    std::memcpy(out, static_cast<const unsigned char *>(context) + offset, n);
    return true;
}

Copy *copy_of(PHYSFS_Io *io) { return static_cast<Copy *>(io->opaque); }

PHYSFS_sint64 memory_read(PHYSFS_Io *io, void *buffer, PHYSFS_uint64 length) {
    Copy *c = copy_of(io);
    const uint64_t left = c->memory->size - c->position;
    const size_t n = static_cast<size_t>(length < left ? length : left);
    if (n > 0 && !c->memory->read_at(c->memory->context, c->position, buffer, n)) {
        PHYSFS_setErrorCode(PHYSFS_ERR_IO);
        return -1;
    }
    c->position += n;
    return static_cast<PHYSFS_sint64>(n);
}

PHYSFS_sint64 memory_write(PHYSFS_Io *, const void *, PHYSFS_uint64) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return -1;
}

int memory_seek(PHYSFS_Io *io, PHYSFS_uint64 offset) {
    Copy *c = copy_of(io);
    if (offset > c->memory->size) {
        PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
        return 0;
    }
    c->position = offset;
    return 1;
}

PHYSFS_sint64 memory_tell(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(copy_of(io)->position); }

PHYSFS_sint64 memory_length(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(copy_of(io)->memory->size); }

int memory_flush(PHYSFS_Io *) { return 1; }

PHYSFS_Io *new_copy(Memory *memory);

PHYSFS_Io *memory_duplicate(PHYSFS_Io *io) { return new_copy(copy_of(io)->memory); }

void memory_destroy(PHYSFS_Io *io) {
    Copy *c = copy_of(io);
    Memory *memory = c->memory;
    delete c;
    if (memory->users.fetch_sub(1) != 1) return;
    memory->release(memory->context);
    delete memory;
}

PHYSFS_Io *new_copy(Memory *memory) {
    Copy *c = new Copy;
    c->io = {0,           c,           memory_read,      memory_write, memory_seek,
             memory_tell, memory_length, memory_duplicate, memory_flush, memory_destroy};
    c->memory = memory;
    c->position = 0;
    memory->users.fetch_add(1);
    return &c->io;
}

}  // namespace

bool memory_archive_mount(const char *name, const void *data, size_t size, void (*release)(void *),
                          const char *point, int append) {
    if (!data) return false;
    return memory_archive_mount_reader(name, {size, copy_from_memory, release, const_cast<void *>(data)}, point,
                                       append);
}

bool memory_archive_mount_reader(const char *name, const ArchiveReader &reader, const char *point, int append) {
    if (!name || !reader.read_at || !reader.release) return false;
    Memory *memory = new Memory{reader.size, reader.read_at, reader.release, reader.context, {1}};
    PHYSFS_Io *io = new_copy(memory);
    const bool done = PHYSFS_mountIo(io, name, point, append) != 0;
    if (!done) {
        // PhysFS fails after an archiver took the i/o only when an allocation of its own fails, and
        // then says nothing of it.
        const bool taken = memory->users.load() == 1;
        // Not mounted: the memory stays the caller's. The i/o goes unless PhysFS destroyed it already.
        if (!taken) delete copy_of(io);
        delete memory;
        return false;
    }
    // Mounted: the archive and its files hold the memory from now on.
    if (memory->users.fetch_sub(1) == 1) {
        memory->release(memory->context);
        delete memory;
    }
    return true;
}
