// The outlet: the texts waiting under one lock, the thread that hands them to the receiver, and a
// stop that waits for the thread only while the receiver keeps answering. The thread takes no
// asynchronous signal: a window close (SIGTERM) must not cut a receiver's reply short, and the
// main thread takes it in anyway.
#include "engine/platform/outlet.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Waiting {
    std::string text;
    int flag;
};

// The signals that report the thread's own fault stay open, so that a crash there is reported as
// anywhere else.
constexpr int FAULT_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS};

}  // namespace

struct Outlet {
    OutletCalls calls;
    void *context;
    size_t backlog;
    char name[16];
    std::thread thread;
    std::mutex lock;
    std::condition_variable wake;     // for the thread: a text came, or the stop
    std::condition_variable changed;  // for the stop and the settle: a call began or ended, the thread ended
    std::deque<Waiting> waiting;
    size_t waiting_bytes = 0;
    bool in_call = false;
    Clock::time_point call_started;
    bool stopping = false;
    bool finished = false;
    bool abandoned = false;  // the stop left it: the thread frees it
    std::atomic<bool> failed{false};
};

namespace {

// Both with the lock held.
void call_begin(Outlet &o) {
    o.in_call = true;
    o.call_started = Clock::now();
    o.changed.notify_all();
}
void call_end(Outlet &o) {
    o.in_call = false;
    o.changed.notify_all();
}

bool run_connect(Outlet &o) {
    if (!o.calls.connect) return true;
    // Its call began with the outlet's start.
    const bool connected = o.calls.connect(o.context);
    const std::lock_guard<std::mutex> hold(o.lock);
    if (!connected) o.failed.store(true);
    call_end(o);
    return connected;
}

void run_deliveries(Outlet &o) {
    for (;;) {
        Waiting next;
        {
            std::unique_lock<std::mutex> hold(o.lock);
            o.wake.wait(hold, [&o] { return !o.waiting.empty() || o.stopping; });
            if (o.waiting.empty()) return;
            next = std::move(o.waiting.front());
            o.waiting.pop_front();
            o.waiting_bytes -= next.text.size() + 1;
            call_begin(o);
        }
        o.calls.deliver(o.context, next.text.c_str(), next.flag);
        const std::lock_guard<std::mutex> hold(o.lock);
        call_end(o);
    }
}

void outlet_run(Outlet *o) {
    pthread_setname_np(pthread_self(), o->name);
    if (run_connect(*o)) run_deliveries(*o);
    {
        const std::lock_guard<std::mutex> hold(o->lock);
        call_begin(*o);
    }
    if (o->calls.finish) o->calls.finish(o->context);
    bool abandoned = false;
    {
        const std::lock_guard<std::mutex> hold(o->lock);
        call_end(*o);
        o->finished = true;
        abandoned = o->abandoned;
    }
    // Otherwise the stop joins the thread and frees the outlet.
    if (abandoned) delete o;
}

}  // namespace

Outlet *outlet_start(const char *name, const OutletCalls &calls, void *context, size_t backlog) {
    Outlet *o = new Outlet;
    o->calls = calls;
    o->context = context;
    o->backlog = backlog;
    // Until the connection is made, the settle waits and the stop counts the wait for its answer.
    o->in_call = calls.connect != nullptr;
    o->call_started = Clock::now();
    std::strncpy(o->name, name, sizeof o->name - 1);
    o->name[sizeof o->name - 1] = '\0';
    sigset_t blocked, saved;
    sigfillset(&blocked);
    for (int s : FAULT_SIGNALS) sigdelset(&blocked, s);
    pthread_sigmask(SIG_SETMASK, &blocked, &saved);
    bool started = true;
    try {
        o->thread = std::thread(outlet_run, o);
    } catch (const std::system_error &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    if (!started) {
        delete o;
        return nullptr;
    }
    return o;
}

void outlet_post(Outlet *o, const char *text, int flag) {
    if (!o || o->failed.load()) return;
    const std::lock_guard<std::mutex> hold(o->lock);
    o->waiting.push_back({text, flag});
    const size_t newest = o->waiting.back().text.size() + 1;
    o->waiting_bytes += newest;
    while (o->waiting.size() > 1 && o->waiting_bytes - newest > o->backlog) {
        o->waiting_bytes -= o->waiting.front().text.size() + 1;
        o->waiting.pop_front();
    }
    o->wake.notify_one();
}

bool outlet_failed(const Outlet *o) { return o && o->failed.load(); }

bool outlet_stop(Outlet *o) {
    if (!o) return true;
    std::unique_lock<std::mutex> hold(o->lock);
    o->stopping = true;
    o->wake.notify_one();
    while (!o->finished) {
        // Between two calls the thread is about to begin the next one or to end: both are told.
        if (!o->in_call) {
            o->changed.wait(hold);
            continue;
        }
        const Clock::time_point deadline = o->call_started + std::chrono::milliseconds(OUTLET_ANSWER_MS);
        if (Clock::now() >= deadline) break;
        o->changed.wait_until(hold, deadline);
    }
    if (!o->finished) {
        // Detached before the thread may see the mark: once it does, it frees the outlet.
        o->thread.detach();
        o->abandoned = true;
        return false;
    }
    hold.unlock();
    o->thread.join();
    delete o;
    return true;
}

void outlet_settle(Outlet *o) {
    if (!o) return;
    std::unique_lock<std::mutex> hold(o->lock);
    o->changed.wait(hold, [o] { return o->finished || (o->waiting.empty() && !o->in_call); });
}
