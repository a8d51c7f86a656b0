#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

namespace tamsvik
{

/** A zero-filled float array on a 64-byte boundary, for SIMD loops and FFT buffers.
    Only resize() allocates; everything else is safe on the audio thread. */
class AlignedBuffer
{
public:
    static constexpr std::size_t alignment = 64;

    AlignedBuffer() noexcept = default;
    explicit AlignedBuffer (std::size_t count) { resize (count); }
    ~AlignedBuffer() { std::free (storage); }

    AlignedBuffer (const AlignedBuffer&) = delete;
    AlignedBuffer& operator= (const AlignedBuffer&) = delete;

    AlignedBuffer (AlignedBuffer&& other) noexcept
        : storage (std::exchange (other.storage, nullptr)), length (std::exchange (other.length, 0)) {}

    AlignedBuffer& operator= (AlignedBuffer&& other) noexcept
    {
        std::swap (storage, other.storage);
        std::swap (length, other.length);
        return *this;
    }

    /** Reallocates to count floats, all zero. Throws std::bad_alloc when memory runs out. */
    void resize (std::size_t count)
    {
        if (count == length)
        {
            clear();
            return;
        }

        release();

        if (count == 0)
            return;

        const auto bytes = (count * sizeof (float) + alignment - 1) / alignment * alignment;
        auto* memory = static_cast<float*> (std::aligned_alloc (alignment, bytes));

        if (memory == nullptr)
            throw std::bad_alloc();

        storage = memory;
        length = count;
        clear();
    }

    /** Grows to count floats keeping the contents; new space is zero. */
    void grow (std::size_t count)
    {
        if (count <= length)
            return;

        AlignedBuffer larger (count);
        std::copy (storage, storage + length, larger.storage);
        *this = std::move (larger);
    }

    void release() noexcept
    {
        std::free (storage);
        storage = nullptr;
        length = 0;
    }

    void clear() noexcept { std::fill (storage, storage + length, 0.0f); }

    float* data() noexcept { return storage; }
    const float* data() const noexcept { return storage; }
    std::size_t size() const noexcept { return length; }
    bool empty() const noexcept { return length == 0; }

    float& operator[] (std::size_t i) noexcept { return storage[i]; }
    float operator[] (std::size_t i) const noexcept { return storage[i]; }

private:
    float* storage = nullptr;
    std::size_t length = 0;
};

} // namespace tamsvik
