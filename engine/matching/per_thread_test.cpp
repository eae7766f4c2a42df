/*
 * Checks that two threads get different objects from per_thread, and that a finished thread's
 * object still has its contents when its destructor runs. The destructor reports through globals,
 * which are read after the join.
 */
#include "engine/matching/per_thread.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// What a probe held when it was destroyed, and how many were.
std::size_t held_at_exit = 0;
int destroyed = 0;

struct Probe {
    std::vector<int> held;
    ~Probe() {
        held_at_exit = held.size();
        ++destroyed;
    }
};

TEST(PerThread, EachThreadHasItsOwnObjectDestroyedIntactWhenTheThreadEnds) {
    // Made before the thread starts, so both objects are alive together and cannot share an
    // address.
    Probe& mine = per_thread<Probe>();
    mine.held.assign(3, 1);
    const Probe* theirs = nullptr;
    std::thread([&theirs] {
        Probe& probe = per_thread<Probe>();
        probe.held.assign(1000, 7);
        EXPECT_EQ(&per_thread<Probe>(), &probe);
        theirs = &probe;
    }).join();
    EXPECT_NE(theirs, &mine);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(held_at_exit, 1000u);
    EXPECT_EQ(mine.held.size(), 3u);
}

}  // namespace
}  // namespace engine
