#pragma once

#include "nam/Simd.h"

#include <atomic>
#include <cstddef>

namespace nam::kernels
{

/** The inner loop of every convolution: y[r][t] += b[r] + sum over j of w[r][j] * x_j[t],
    for r < rows and t < n. The weights are row-major (rows x cols); the biases
    may be null. Column j of the input starts at x + xOffsets[j], so one call
    covers a dilated convolution (one column per channel and tap) as well as a
    1x1 mix. Output row r starts at y + r * yStride.

    Each output sums its terms in column order whatever n is and whichever
    vector width runs, so a signal gives the same result in any block size. */
void accumulateProduct (const float* w, int rows, int cols,
                        const float* x, const std::ptrdiff_t* xOffsets,
                        float* y, std::ptrdiff_t yStride, int n, const float* biases = nullptr) noexcept;

/** The same with y = b + W x: the output's old contents are not read. */
void storeProduct (const float* w, int rows, int cols,
                   const float* x, const std::ptrdiff_t* xOffsets,
                   float* y, std::ptrdiff_t yStride, int n, const float* biases) noexcept;

/** In-place element-wise functions. Where AVX2 is present they use polynomial
    forms within a few units in the last place of the library functions
    (tanhf, expf); elsewhere they call those. */
void tanhInPlace (float* data, int n) noexcept;
void sigmoidInPlace (float* data, int n) noexcept;
void siluInPlace (float* data, int n) noexcept;

/** x for x > 0, slope * x otherwise, in place. */
void leakyReluInPlace (float* data, int n, float slope) noexcept;

/** The instruction sets the kernels can run on, widest last. */
enum class Level { portable, avx2, avx512 };

/** The widest level this processor has, chosen once at load. */
Level detectedLevel() noexcept;

namespace detail
{
/** The active level once chosen, -1 before: read on every element-wise step. */
extern std::atomic<int> activeLevelCache;
Level chooseActiveLevel() noexcept;
} // namespace detail

/** The level the kernels run on now: the detected one unless a test limited it. */
inline Level activeLevel() noexcept
{
    const int level = detail::activeLevelCache.load (std::memory_order_relaxed);
    return level < 0 ? detail::chooseActiveLevel() : (Level) level;
}
const char* levelName (Level) noexcept;

/** True when the kernels run an AVX2 or wider form. */
bool usesAvx2() noexcept;

/** For tests of the narrower forms: runs at most the given level from now on
    (the detected one when that is narrower). Call only while no model processes. */
void limitLevel (Level ceiling) noexcept;

namespace detail
{
template <typename Body>
inline void loopPortable (int n, Body& body) noexcept
{
    for (int t = 0; t < n; ++t)
        body (t);
}

#if NAM_HAS_X86_DISPATCH
// The body inlines into these, so the compiler vectorises it for each level.
template <typename Body>
__attribute__ ((target ("avx2,fma"))) void loopAvx2 (int n, Body& body) noexcept
{
   #pragma GCC ivdep
    for (int t = 0; t < n; ++t)
        body (t);
}

template <typename Body>
NAM_AVX512_TARGET void loopAvx512 (int n, Body& body) noexcept
{
   #pragma GCC ivdep
    for (int t = 0; t < n; ++t)
        body (t);
}
#endif
} // namespace detail

/** Runs body (t) for t in [0, n), compiled for the level the kernels run on.
    For element-wise steps whose outputs are their inputs or no input at all:
    the loop is declared free of other overlaps. */
template <typename Body>
void elementWise (int n, Body body) noexcept
{
   #if NAM_HAS_X86_DISPATCH
    switch (activeLevel())
    {
        case Level::avx512: return detail::loopAvx512 (n, body);
        case Level::avx2: return detail::loopAvx2 (n, body);
        case Level::portable: break;
    }
   #endif

    detail::loopPortable (n, body);
}

} // namespace nam::kernels
