// The outlet between the main thread and a receiver that may stop answering: which texts reach it
// after it was busy, a receiver that never answers again (the stop leaves it, the thread cleans up
// when it answers after all), and a connection that cannot be made.
#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/platform/outlet.h"

namespace {

// A receiver whose calls wait while its gate is shut, as a stopped service keeps its reply.
struct Receiver {
    std::mutex lock;
    std::condition_variable changed;
    bool gate_open = true;
    bool connects = true;
    bool connect_waits = false;  // the connection waits at the gate too
    int inside = 0;              // calls waiting at the gate now
    std::vector<std::string> got;
    bool finished = false;

    void pass_gate() {
        std::unique_lock<std::mutex> hold(lock);
        inside++;
        changed.notify_all();
        changed.wait(hold, [this] { return gate_open; });
        inside--;
    }
    void open_gate() {
        const std::lock_guard<std::mutex> hold(lock);
        gate_open = true;
        changed.notify_all();
    }
    void wait_until(const std::function<bool()> &ready) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, ready);
    }
    std::vector<std::string> taken() {
        const std::lock_guard<std::mutex> hold(lock);
        return got;
    }
};

Receiver &as_receiver(void *context) { return *static_cast<Receiver *>(context); }

bool receiver_connect(void *context) {
    Receiver &r = as_receiver(context);
    if (r.connect_waits) r.pass_gate();
    return r.connects;
}
void receiver_deliver(void *context, const char *text, int flag) {
    Receiver &r = as_receiver(context);
    r.pass_gate();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.got.push_back(std::string(text) + "/" + std::to_string(flag));
}
void receiver_finish(void *context) {
    Receiver &r = as_receiver(context);
    const std::lock_guard<std::mutex> hold(r.lock);
    r.finished = true;
    r.changed.notify_all();
}

constexpr OutletCalls receiver_calls = {.connect = receiver_connect, .deliver = receiver_deliver, .finish = receiver_finish};

// The receivers outlive the tests: a thread the stop left may call one whenever its gate opens.
Receiver *new_receiver() { return new Receiver; }

TEST(Outlet, DeliversEveryTextInOrderAndFinishesOnStop) {
    Receiver *r = new_receiver();
    Outlet *o = outlet_start("test-outlet", receiver_calls, r, 1024);
    ASSERT_NE(o, nullptr);
    outlet_post(o, "Start", 0);
    outlet_post(o, "Options", 1);
    outlet_post(o, "", 0);
    EXPECT_TRUE(outlet_stop(o));  // what waits is delivered first
    EXPECT_TRUE(r->finished);
    EXPECT_EQ(r->got, (std::vector<std::string>{"Start/0", "Options/1", "/0"}));
    delete r;
}

// While the receiver is busy with the first text, three more come: only what fits the backlog
// besides the newest waits, the oldest dropped first.
TEST(Outlet, TextsThatComeWhileTheReceiverIsBusyKeepTheNewest) {
    struct Case {
        const char *name;
        size_t backlog;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"only the newest", 0, {"first/0", "fourth/0"}},
        {"a byte short of room for all", 12, {"first/0", "third/0", "fourth/0"}},
        {"room for all", 13, {"first/0", "second/0", "third/0", "fourth/0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Receiver *r = new_receiver();
        r->gate_open = false;
        Outlet *o = outlet_start("test-outlet", receiver_calls, r, c.backlog);
        ASSERT_NE(o, nullptr);
        outlet_post(o, "first", 0);
        r->wait_until([r] { return r->inside == 1; });
        outlet_post(o, "second", 0);  // 7 bytes with its end
        outlet_post(o, "third", 0);   // 6
        outlet_post(o, "fourth", 0);  // the newest: 13 bytes wait besides it
        r->open_gate();
        outlet_settle(o);
        EXPECT_EQ(r->taken(), c.expected);
        EXPECT_TRUE(outlet_stop(o));
        delete r;
    }
}

// A receiver stopped in the middle of a text, and one stopped before the connection answered: the
// posts and the stop return, and once the receiver answers after all, the thread delivers what
// waited (the newest), finishes and frees everything itself.
TEST(Outlet, AReceiverThatStopsAnsweringIsLeftToTheThread) {
    for (const bool while_connecting : {false, true}) {
        SCOPED_TRACE(while_connecting ? "while connecting" : "in the middle of a text");
        Receiver *r = new_receiver();
        r->gate_open = false;
        r->connect_waits = while_connecting;
        Outlet *o = outlet_start("test-outlet", receiver_calls, r, 0);
        ASSERT_NE(o, nullptr);
        outlet_post(o, "first", 0);
        r->wait_until([r] { return r->inside == 1; });
        for (int i = 0; i < 1000; i++) outlet_post(o, ("text " + std::to_string(i)).c_str(), 0);
        EXPECT_FALSE(outlet_stop(o));
        EXPECT_FALSE(r->finished);
        r->open_gate();
        r->wait_until([r] { return r->finished; });
        const std::vector<std::string> expected =
            while_connecting ? std::vector<std::string>{"text 999/0"} : std::vector<std::string>{"first/0", "text 999/0"};
        EXPECT_EQ(r->taken(), expected);
    }
}

TEST(Outlet, AConnectionThatFailsTakesNothingAndFinishes) {
    Receiver *r = new_receiver();
    r->connects = false;
    Outlet *o = outlet_start("test-outlet", receiver_calls, r, 0);
    ASSERT_NE(o, nullptr);
    outlet_settle(o);
    EXPECT_TRUE(outlet_failed(o));
    outlet_post(o, "lost", 0);
    EXPECT_TRUE(outlet_stop(o));
    EXPECT_TRUE(r->finished);
    EXPECT_TRUE(r->got.empty());
    delete r;
}

}  // namespace
