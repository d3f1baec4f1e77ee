/*
 * Keeps one failure handler in an atomic, installs it as operator new's handler, and sends failed
 * C-library allocations through allocation_failed to it.
 */
#include "engine/platform/allocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<AllocationFailureFn> failure_handler{nullptr};

// Passes 1 because operator new gives its handler no size, and 0 would make allocation_failed skip
// the handler.
void new_failed() {
    allocation_failed(1);
    // Without a handler operator new reports it its own way.
    throw std::bad_alloc();
}

}  // namespace

void allocation_set_failure_handler(AllocationFailureFn fn) {
    failure_handler.store(fn);
    std::set_new_handler(fn ? new_failed : nullptr);
}

void allocation_failed(size_t size) {
    if (size == 0) return;
    if (AllocationFailureFn fn = failure_handler.load()) fn();
}

void *allocation_malloc(size_t size) {
    void *block = std::malloc(size);
    if (!block) allocation_failed(size);
    return block;
}

void *allocation_realloc(void *block, size_t size) {
    void *grown = std::realloc(block, size);
    if (!grown) allocation_failed(size);
    return grown;
}
