/*
 * Drives Signal through its public calls. Handlers capture local counters and lists by reference,
 * and each test compares that record with the calls it expects. The tests move from plain ordering
 * to receiver lifetime, then to handlers that change the signal, or destroy it, while emit() is
 * still walking the list. The last ones cover ids shared between signals and the state handed over
 * by a move.
 */
#include "engine/core/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Receiver : Trackable {};

TEST(Signal, CallsHandlersInConnectionOrderWithBoundArguments) {
    Signal<int> sig;
    std::vector<std::string> calls;
    Receiver r;
    sig.connect([&](int v) { calls.push_back("a" + std::to_string(v)); });
    // emit(2) reaches this handler as fn(2, "b", 10), so it records "b" followed by 2 * 10, which
    // is "b20".
    sig.connect(r, [&](int v, const std::string& tag, int k) { calls.push_back(tag + std::to_string(v * k)); },
                std::string("b"), 10);
    sig.connect([&](int v) { calls.push_back("c" + std::to_string(v)); });
    sig.emit(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "b20", "c2"}));
}

TEST(Signal, ReceiverDeathEndsItsConnections) {
    Signal<> sig;
    int calls = 0;
    auto r = std::make_unique<Receiver>();
    Connection c = sig.connect(*r, [&] { ++calls; });
    // Adds 100 so the total tells who ran: 100 means only this untracked handler, 101 would mean
    // the dead receiver's one ran too.
    sig.connect([&] { calls += 100; });
    EXPECT_TRUE(sig.is_connected(c));
    r.reset();
    EXPECT_FALSE(sig.is_connected(c));
    EXPECT_FALSE(c.connected());
    // No emit has pruned the list yet. The dead entry is still stored and is left out of the count
    // because its life token has expired.
    EXPECT_EQ(sig.connection_count(), 1u);
    sig.emit();
    EXPECT_EQ(calls, 100);
}

TEST(Signal, CopiedReceiverHasItsOwnLife) {
    Signal<> sig;
    int calls = 0;
    Receiver original;
    auto copy = std::make_unique<Receiver>(original);
    sig.connect(*copy, [&] { calls += 1; });
    sig.connect(original, [&] { calls += 10; });
    copy.reset();  // must not end the connection made to the original
    sig.emit();
    EXPECT_EQ(calls, 10);
}

TEST(Signal, DisconnectDuringEmitStopsLaterHandlerAtOnce) {
    Signal<> sig;
    std::vector<int> calls;
    // Declared before the first handler so the lambda can hold a reference to it; it gets its
    // value before the first emit.
    Connection second;
    sig.connect([&] {
        calls.push_back(1);
        sig.disconnect(second);
    });
    second = sig.connect([&] { calls.push_back(2); });
    sig.emit();
    // By now the second entry has been pruned, so the first handler's disconnect finds no matching
    // id and does nothing.
    sig.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 1}));
    EXPECT_EQ(sig.connection_count(), 1u);
}

TEST(Signal, HandlerDisconnectingItselfFinishesAndIsGone) {
    Signal<> sig;
    int calls = 0;
    Connection self;
    std::string big(64, 'x');  // a capture large enough to live on the heap
    self = sig.connect([&, big] {
        sig.disconnect(self);
        calls += static_cast<int>(big.size());  // the handler's captures must still be intact
    });
    sig.emit();
    sig.emit();
    EXPECT_EQ(calls, 64);
}

TEST(Signal, ConnectDuringEmitWaitsForNextEmit) {
    Signal<> sig;
    std::vector<int> calls;
    sig.connect([&] {
        calls.push_back(1);
        // Many connections force the slot list to grow while it is being walked.
        for (int i = 0; i < 40; ++i) sig.connect([&] { calls.push_back(2); });
    });
    sig.emit();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    calls.clear();
    // Starts with 1 + 40 = 41 entries and calls exactly those; the 40 that the first handler adds
    // this time wait again.
    sig.emit();
    EXPECT_EQ(calls.size(), 41u);
    EXPECT_EQ(calls.front(), 1);
}

TEST(Signal, ConnectionOutlivingSignalIsHarmless) {
    Connection c;
    {
        Signal<int> sig;
        c = sig.connect([](int) {});
        EXPECT_TRUE(c.connected());
    }
    EXPECT_FALSE(c.connected());
    c.disconnect();  // must not touch freed memory
}

TEST(Signal, ConnectionOfAnotherSignalIsIgnored) {
    Signal<> a, b;
    Connection ca = a.connect([] {});
    b.connect([] {});
    // Each signal numbers its connections from 1, so both connections here have id 1. Only the
    // comparison of signal states keeps b's own handler connected.
    b.disconnect(ca);
    EXPECT_EQ(b.connection_count(), 1u);
    EXPECT_FALSE(b.is_connected(ca));
    EXPECT_TRUE(a.is_connected(ca));
}

TEST(Signal, OwnerDestroyedDuringEmitSkipsRemainingHandlers) {
    auto sig = std::make_unique<Signal<>>();
    int calls = 0;
    // Destroying the signal marks the remaining entries dead, while emit() holds its own
    // references to the state and to this running handler.
    sig->connect([&] { sig.reset(); });
    sig->connect([&] { ++calls; });
    sig->emit();
    EXPECT_EQ(calls, 0);
}

TEST(Signal, DisconnectAllAndMove) {
    Signal<int> a;
    int sum = 0;
    a.connect([&](int v) { sum += v; });
    Signal<int> b = std::move(a);
    a.emit(1);  // moved-from: empty but usable
    b.emit(2);
    // Had a kept its handler after the move, emit(1) would have made this 3.
    EXPECT_EQ(sum, 2);
    b.disconnect_all();
    b.emit(5);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(b.connection_count(), 0u);
}

}  // namespace
}  // namespace engine
