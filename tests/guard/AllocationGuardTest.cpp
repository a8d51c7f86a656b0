/*
 * Checks that ScopedAllocationCount counts the allocations of its own thread from the start of its
 * scope, also when scopes nest.
 */
#include "support/AllocationGuard.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using tamsvik::test::ScopedAllocationCount;

TEST (AllocationGuard, CountsAllocationsOfItsOwnThreadOnly)
{
    const ScopedAllocationCount allocations;

    std::thread other ([] { auto p = std::make_unique<std::vector<int>> (100); });
    other.join();
    // Taken after the join, so the difference below covers only the two allocations that follow.
    const auto afterOtherThread = allocations.count();

    auto mine = std::make_unique<int> (1);
    // An alignment of 64 normally takes the aligned form of operator new, which must be counted
    // too.
    auto aligned = std::make_unique<std::aligned_storage_t<64, 64>>();

    // Starting a thread may allocate on this thread; the vector inside it must not count.
    EXPECT_EQ (allocations.count() - afterOtherThread, 2u);
}

TEST (AllocationGuard, NestedScopesEachCountFromTheirStart)
{
    const ScopedAllocationCount outer;
    auto first = std::make_unique<int> (1);
    {
        const ScopedAllocationCount inner;
        auto second = std::make_unique<int> (2);
        EXPECT_EQ (inner.count(), 1u);
    }
    EXPECT_EQ (outer.count(), 2u);
}
