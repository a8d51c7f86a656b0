/*
 * Replaces the program's global operator new and delete so that allocations can be counted per
 * thread. Each form of new ends in one of two helpers, which add to a thread-local counter only
 * while a guard is alive on that thread. A guard notes the counter when it is made and later
 * reports the difference. Memory comes from malloc or aligned_alloc, so free serves for each form
 * of delete.
 */
#include "AllocationGuard.h"

#include <cstdlib>
#include <new>

namespace
{
// Never set back to zero: guards compare two readings of it, so nested ones do not disturb each
// other.
thread_local std::size_t allocationsOnThisThread = 0;
// A depth and not a flag: when an inner guard ends, 2 becomes 1 and the outer one goes on
// counting.
thread_local int guardDepth = 0;

void* allocate (std::size_t size)
{
    if (guardDepth > 0)
        ++allocationsOnThisThread;

    // malloc (0) may return null, which would be taken for a failure here, so size 0 asks for one
    // byte.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (guardDepth > 0)
        ++allocationsOnThisThread;

    const auto align = static_cast<std::size_t> (alignment);
    // Rounds up to a multiple of the alignment for aligned_alloc: 100 bytes at 64 give 163 / 64 *
    // 64 = 128, and 0 bytes give 64.
    const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;

    if (auto* p = std::aligned_alloc (align, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace tamsvik::test
{
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocationsOnThisThread)
{
    ++guardDepth;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    --guardDepth;
}

std::size_t ScopedAllocationCount::count() const noexcept
{
    // Reads the calling thread's counter, so call it on the thread that made the guard.
    return allocationsOnThisThread - startCount;
}
} // namespace tamsvik::test

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
