// What a failed allocation does: one handler for every allocator of the program (operator new, the
// C library's allocator where the executable takes it over, the allocator PhysFS is given), so
// that running out of memory ends the same way whoever asked and on whatever thread.
//
// The rule for all the code: a failed allocation never comes back to the code that asked for it.
// The game installs the handler first thing and puts its own allocator in front of the C library's;
// the test programs install it in their main, and a test that makes allocations fail makes them
// fail through `allocation_failed`, as the game's allocator does. So nothing catches
// std::bad_alloc, asks with std::nothrow, or takes an out-of-memory error from PhysFS, libzip or
// errno for one: none comes. A null from the C library's allocator called by our own code is fatal
// error 1 on the spot (`if (!p) app_fatal_error(ERR_NOMEMORY)`), never a result to pass on, since the
// test programs and tools have no allocator in front of the C library's. A mapping is no allocation:
// it fails as any other call does.
#pragma once

#include <cstddef>

// The most the game's blocks may hold together (1 GiB, far above the 65 MB our own campaign takes at
// its peak): the game executable's allocator refuses a request past it as an exhausted one does, so
// whatever a mod makes the game build ends with the out-of-memory error instead of taking the
// machine's memory. Test programs and the sanitizer builds have no such allocator and no ceiling.
constexpr size_t ALLOCATION_CEILING = size_t{1} << 30;

// The handler ends the program; it never returns.
using AllocationFailureFn = void (*)();

// Installs `fn` for every failed allocation from now on; `operator new` calls it in place of
// throwing. Null takes it away (operator new throws again, the C allocators give null).
void allocation_set_failure_handler(AllocationFailureFn fn);

// A request of `size` bytes could not be met: calls the handler, or returns when none is installed.
// A failed request of 0 bytes is no failure (the C library may give null for it).
void allocation_failed(size_t size);

// The C library's allocator with a failure going to the handler; what PhysFS is given.
void *allocation_malloc(size_t size);
void *allocation_realloc(void *block, size_t size);
