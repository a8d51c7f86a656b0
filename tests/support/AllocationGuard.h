#pragma once

#include <cstddef>

namespace tamsvik::test
{

/** Counts the heap allocations (operator new in all its forms, and malloc
    family calls made through it) that the calling thread makes while this
    object lives. Other threads are not counted, so a test can guard the
    thread that plays the audio role while the message thread works freely.

    @code
    const ScopedAllocationCount allocations;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0u);
    @endcode
*/
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

    /** Allocations on this thread since construction. */
    std::size_t count() const noexcept;

private:
    std::size_t startCount;
};

} // namespace tamsvik::test
