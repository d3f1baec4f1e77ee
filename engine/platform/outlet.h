// A thread of its own between the main thread and a receiver of texts that may stop answering for
// good (a speech service that is stopped or wedged, a pipe whose reader stopped reading): the main
// thread only hands texts over and never waits on the receiver.
#pragma once

#include <cstddef>

// What the outlet's thread does, each called on that thread with the context given at the start.
struct OutletCalls {
    // Called first; false: the receiver cannot be had, and the thread ends (null: nothing to connect).
    bool (*connect)(void *context);
    // Hands one text over; `flag` is the one posted with it.
    void (*deliver)(void *context, const char *text, int flag);
    // Called last, whether or not the connection was made; frees the context (null: nothing to do).
    void (*finish)(void *context);
};

// How long the stop waits for the receiver's answer to one call before leaving it to the thread.
constexpr int OUTLET_ANSWER_MS = 250;

struct Outlet;

// Starts the thread, named `name` (at most 15 bytes), which owns `context` from then on. Texts wait
// for the receiver up to `backlog` bytes besides the newest (0: only the newest waits). Null when no
// thread can be made; the context is then still the caller's.
Outlet *outlet_start(const char *name, const OutletCalls &calls, void *context, size_t backlog);
// Queues a copy of `text` with `flag`; the oldest waiting texts past the backlog are dropped.
void outlet_post(Outlet *outlet, const char *text, int flag);
// Whether the connection could not be made (the thread has ended, posts are dropped).
bool outlet_failed(const Outlet *outlet);
// Ends the outlet: the thread delivers what waits, finishes and is joined, as long as the receiver
// answers each call within OUTLET_ANSWER_MS; one that does not is left to the thread, which
// finishes and frees the outlet whenever the receiver answers, or never (the process ends anyway).
// Whether the thread finished. The outlet is gone either way.
bool outlet_stop(Outlet *outlet);

// Test seam: waits, without a bound, until the thread has delivered every text posted so far, or
// has ended.
void outlet_settle(Outlet *outlet);
