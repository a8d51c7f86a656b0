/*
 * Computes the convolution sums and the tanh, sigmoid, SiLU and leaky ReLU steps in three forms:
 * portable loops, AVX2 and AVX-512. Each form fills one table of function pointers, and a public
 * call packs its arguments and jumps through the table that table() returns at that moment. The
 * processor is examined once, on first use; a ceiling, shared by all threads, can then force a
 * narrower table. The product kernels cut the rows into groups and the samples into vector tiles,
 * but add the terms of an output in column order throughout. limitLevel has to change the ceiling
 * before it refreshes the cached level, so that both name the same form.
 */
#include "nam/Kernels.h"

#include "nam/Simd.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace nam::kernels
{
namespace
{
/** One call of a product kernel. */
struct Product
{
    const float* w;
    int rows, cols;
    const float* x;
    // One offset for each column, so it needs cols entries; they are in floats from x, and the
    // columns may lie in any order.
    const std::ptrdiff_t* xOffsets;
    float* y;
    std::ptrdiff_t yStride;
    int n;
    const float* biases;

    // The row number is widened before the multiplication, so a large matrix does not overflow
    // int.
    const float* weightRow (int r) const noexcept { return w + (std::ptrdiff_t) r * cols; }
    float* outputRow (int r) const noexcept { return y + r * yStride; }
    float bias (int r) const noexcept { return biases == nullptr ? 0.0f : biases[r]; }
};

using Kernel = void (*) (const Product&) noexcept;
using Map = void (*) (float*, int) noexcept;
using SlopeMap = void (*) (float*, int, float) noexcept;

/** Where an output's sum starts: its old value (plus the bias), or the bias alone. */
template <bool fromZero>
float startValue (const Product& p, int r, int t) noexcept
{
    // Decided at compile time: the storing form contains no read of the output row, so that row
    // may hold anything beforehand.
    if constexpr (fromZero)
        return p.bias (r);
    else
        return p.biases == nullptr ? p.outputRow (r)[t] : p.outputRow (r)[t] + p.biases[r];
}

// Takes one row at a time: first every sample gets its start value, then each column is added over
// the whole block. Sample t thus becomes ((start + w0 x0) + w1 x1) and so on, the order the vector
// forms follow too.
template <bool fromZero>
void productPortable (const Product& p) noexcept
{
    for (int r = 0; r < p.rows; ++r)
    {
        // A promise to the compiler that the output row overlaps no input column; calling with
        // overlapping buffers breaks it.
        float* __restrict out = p.outputRow (r);
        const float* wr = p.weightRow (r);

        for (int t = 0; t < p.n; ++t)
            out[t] = startValue<fromZero> (p, r, t);

        for (int j = 0; j < p.cols; ++j)
        {
            const float weight = wr[j];
            const float* __restrict in = p.x + p.xOffsets[j];

            for (int t = 0; t < p.n; ++t)
                out[t] += weight * in[t];
        }
    }
}

void tanhPortable (float* data, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        data[t] = std::tanh (data[t]);
}

// Far below zero the exponential overflows to infinity and the quotient becomes 0: at x = -100,
// exp (100) exceeds the float range. Far above zero the result is 1.
float sigmoid (float x) noexcept { return 1.0f / (1.0f + std::exp (-x)); }

void sigmoidPortable (float* data, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        data[t] = sigmoid (data[t]);
}

void siluPortable (float* data, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        data[t] = data[t] * sigmoid (data[t]);
}

// Without a branch, so that the compiler can vectorise it: max (x, 0) + slope * min (x, 0)
// is x for x > 0 and slope * x otherwise.
void leakyReluPortable (float* __restrict data, int n, float slope) noexcept
{
    for (int t = 0; t < n; ++t)
        data[t] = std::max (data[t], 0.0f) + slope * std::min (data[t], 0.0f);
}

#if NAM_HAS_X86_DISPATCH
// GCC 12 takes the undefined first value inside its AVX-512 intrinsics for a read of
// an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define NAM_AVX2_TARGET __attribute__ ((target ("avx2,fma")))

//==============================================================================
// AVX2: `rows` output rows by `vectors` x 8 samples in registers; the remainders
// use the same fused multiply-add per term, so every output rounds the same way.
template <bool fromZero>
NAM_AVX2_TARGET inline __m256 startAvx2 (const Product& p, int r, int t) noexcept
{
    if constexpr (fromZero)
        return _mm256_set1_ps (p.bias (r));
    else
    {
        const __m256 old = _mm256_loadu_ps (p.outputRow (r) + t);
        return p.biases == nullptr ? old : _mm256_add_ps (old, _mm256_set1_ps (p.biases[r]));
    }
}

// Handles whole tiles from sample t on and returns the first sample it did not reach, so that a
// call with fewer vectors can resume there. The row and vector counts are template arguments,
// which lets the compiler unroll the inner loops and keep the sums in registers.
template <int rows, int vectors, bool fromZero>
NAM_AVX2_TARGET inline __attribute__ ((always_inline)) int tileAvx2 (const Product& p, int r0, int t) noexcept
{
    const float* w[rows];
    for (int i = 0; i < rows; ++i)
        w[i] = p.weightRow (r0 + i);

    for (; t + 8 * vectors <= p.n; t += 8 * vectors)
    {
        __m256 a[rows][vectors];

        for (int i = 0; i < rows; ++i)
            for (int v = 0; v < vectors; ++v)
                a[i][v] = startAvx2<fromZero> (p, r0 + i, t + 8 * v);

        // All columns are summed before anything is stored, so an output is loaded at most once
        // and written once per tile, however many columns there are.
        for (int j = 0; j < p.cols; ++j)
        {
            const float* in = p.x + p.xOffsets[j] + t;
            __m256 x[vectors];

            for (int v = 0; v < vectors; ++v)
                x[v] = _mm256_loadu_ps (in + 8 * v);

            for (int i = 0; i < rows; ++i)
            {
                // One weight goes to all eight lanes, while the input vectors loaded above serve
                // every row. With four rows and two vectors this takes 8 sums, 2 inputs and 1
                // weight: 11 of the 16 registers.
                const __m256 b = _mm256_broadcast_ss (w[i] + j);

                for (int v = 0; v < vectors; ++v)
                    a[i][v] = _mm256_fmadd_ps (b, x[v], a[i][v]);
            }
        }

        for (int i = 0; i < rows; ++i)
            for (int v = 0; v < vectors; ++v)
                _mm256_storeu_ps (p.outputRow (r0 + i) + t + 8 * v, a[i][v]);
    }

    return t;
}

template <int rows, bool fromZero>
NAM_AVX2_TARGET void rowsAvx2 (const Product& p, int r0) noexcept
{
    // One row alone needs eight sums in flight, or the adds wait on each other.
    int t = tileAvx2<rows, rows == 1 ? 8 : 2, fromZero> (p, r0, 0);
    t = tileAvx2<rows, rows == 1 ? 4 : 1, fromZero> (p, r0, t);
    // Single vectors left over by the four-vector tile of a lone row; with more rows the call
    // above has already taken them and this one returns at once. One row of 109 samples goes as
    // 64, 32 and 8, which leaves 5 for the loop below.
    t = tileAvx2<rows, 1, fromZero> (p, r0, t);

    for (; t < p.n; ++t)
        for (int i = 0; i < rows; ++i)
        {
            const float* wr = p.weightRow (r0 + i);
            float s = startValue<fromZero> (p, r0 + i, t);

            // A separate multiply and add would round twice, and a sample's value would then
            // depend on whether it fell into a tile or into this tail.
            for (int j = 0; j < p.cols; ++j)
                s = std::fma (wr[j], p.x[p.xOffsets[j] + t], s);

            p.outputRow (r0 + i)[t] = s;
        }
}

// Rows go in fours, and the remainder gets a kernel compiled for its exact count: 7 rows run as 4
// and 3.
template <bool fromZero>
NAM_AVX2_TARGET void productAvx2 (const Product& p) noexcept
{
    int r = 0;

    for (; r + 4 <= p.rows; r += 4)
        rowsAvx2<4, fromZero> (p, r);

    switch (p.rows - r)
    {
        case 3: rowsAvx2<3, fromZero> (p, r); break;
        case 2: rowsAvx2<2, fromZero> (p, r); break;
        case 1: rowsAvx2<1, fromZero> (p, r); break;
        default: break;
    }
}

enum class Function { tanh, sigmoid, silu };

// The choice is made at compile time, so the loop in mapAvx2 has no branch per vector.
template <Function function>
NAM_AVX2_TARGET __m256 applyAvx2 (__m256 x) noexcept
{
    if constexpr (function == Function::silu)
        return _mm256_mul_ps (x, simd::sigmoid (x));
    else if constexpr (function == Function::sigmoid)
        return simd::sigmoid (x);
    else
        return simd::tanh (x);
}

template <Function function>
NAM_AVX2_TARGET void mapAvx2 (float* data, int n) noexcept
{
    int t = 0;

    for (; t + 8 <= n; t += 8)
        _mm256_storeu_ps (data + t, applyAvx2<function> (_mm256_loadu_ps (data + t)));

    if (t < n)
    {
        // The tail goes through the same vector code, so no sample depends on the block size.
        alignas (32) float tail[8] = {};
        // With n = 11, three samples are copied here and five lanes stay zero; the results of
        // those five are dropped.
        std::copy (data + t, data + n, tail);
        _mm256_store_ps (tail, applyAvx2<function> (_mm256_load_ps (tail)));
        // Only the real samples go back, so nothing at or after data + n is written.
        std::copy (tail, tail + (n - t), data + t);
    }
}

NAM_AVX2_TARGET void leakyReluAvx2 (float* data, int n, float slope) noexcept
{
    // The zero first: a NaN in x passes through both.
    const __m256 s = _mm256_set1_ps (slope), zero = _mm256_setzero_ps();
    int t = 0;

    for (; t + 8 <= n; t += 8)
    {
        const __m256 x = _mm256_loadu_ps (data + t);
        // With slope 0.1, x = -2 gives 0.1 * -2 + 0 = -0.2, and x = 3 gives 0.1 * 0 + 3 = 3.
        _mm256_storeu_ps (data + t, _mm256_fmadd_ps (s, _mm256_min_ps (zero, x), _mm256_max_ps (zero, x)));
    }

    // Fused like the vectors, so the tail rounds alike. Here the sample comes first because
    // std::min and std::max return their first argument when it is a NaN.
    for (; t < n; ++t)
        data[t] = std::fma (slope, std::min (data[t], 0.0f), std::max (data[t], 0.0f));
}

//==============================================================================
// AVX-512: up to eight rows by two vectors of sixteen samples (four for one or
// two rows); the last samples
// go through the same code under a lane mask.
template <bool fromZero>
NAM_AVX512_TARGET inline __m512 startAvx512 (const Product& p, int r, int t, __mmask16 lanes) noexcept
{
    if constexpr (fromZero)
        return _mm512_set1_ps (p.bias (r));
    else
    {
        // Lanes outside the mask become zero and their memory is not touched, so the row may end
        // inside this vector.
        const __m512 old = _mm512_maskz_loadu_ps (lanes, p.outputRow (r) + t);
        return p.biases == nullptr ? old : _mm512_add_ps (old, _mm512_set1_ps (p.biases[r]));
    }
}

// Full tiles first, then single vectors under a mask, with no scalar loop. Eight rows of 70
// samples take two tiles of 32 and one masked vector of 6.
template <int rows, bool fromZero>
NAM_AVX512_TARGET void rowsAvx512 (const Product& p, int r0) noexcept
{
    // One or two rows alone need more sums in flight, or the adds wait on each other.
    constexpr int vectors = rows <= 2 ? 4 : 2;
    const float* w[rows];
    for (int i = 0; i < rows; ++i)
        w[i] = p.weightRow (r0 + i);

    int t = 0;

    for (; t + 16 * vectors <= p.n; t += 16 * vectors)
    {
        __m512 a[rows][vectors];

        for (int i = 0; i < rows; ++i)
            for (int v = 0; v < vectors; ++v)
                a[i][v] = startAvx512<fromZero> (p, r0 + i, t + 16 * v, 0xffff);

        for (int j = 0; j < p.cols; ++j)
        {
            const float* in = p.x + p.xOffsets[j] + t;
            __m512 x[vectors];

            for (int v = 0; v < vectors; ++v)
                x[v] = _mm512_loadu_ps (in + 16 * v);

            for (int i = 0; i < rows; ++i)
            {
                const __m512 b = _mm512_set1_ps (w[i][j]);

                for (int v = 0; v < vectors; ++v)
                    a[i][v] = _mm512_fmadd_ps (b, x[v], a[i][v]);
            }
        }

        for (int i = 0; i < rows; ++i)
            for (int v = 0; v < vectors; ++v)
                _mm512_storeu_ps (p.outputRow (r0 + i) + t + 16 * v, a[i][v]);
    }

    // Fewer than 16 * vectors samples remain, so this runs at most `vectors` times; only the last
    // pass can have a partial mask.
    for (; t < p.n; t += 16)
    {
        // One bit per remaining sample: 5 left gives (1 << 5) - 1 = 0x1f. Sixteen or more take the
        // full mask.
        const __mmask16 lanes = p.n - t >= 16 ? (__mmask16) 0xffff : (__mmask16) ((1u << (p.n - t)) - 1);
        __m512 a[rows];

        for (int i = 0; i < rows; ++i)
            a[i] = startAvx512<fromZero> (p, r0 + i, t, lanes);

        for (int j = 0; j < p.cols; ++j)
        {
            const __m512 x = _mm512_maskz_loadu_ps (lanes, p.x + p.xOffsets[j] + t);

            for (int i = 0; i < rows; ++i)
                a[i] = _mm512_fmadd_ps (_mm512_set1_ps (w[i][j]), x, a[i]);
        }

        // The mask keeps the samples after the block as they were.
        for (int i = 0; i < rows; ++i)
            _mm512_mask_storeu_ps (p.outputRow (r0 + i) + t, lanes, a[i]);
    }
}

// Eight rows at a time, then one kernel for the rest: 13 rows run as 8 and 5.
template <bool fromZero>
NAM_AVX512_TARGET void productAvx512 (const Product& p) noexcept
{
    int r = 0;

    for (; r + 8 <= p.rows; r += 8)
        rowsAvx512<8, fromZero> (p, r);

    switch (p.rows - r)
    {
        case 7: rowsAvx512<7, fromZero> (p, r); break;
        case 6: rowsAvx512<6, fromZero> (p, r); break;
        case 5: rowsAvx512<5, fromZero> (p, r); break;
        case 4: rowsAvx512<4, fromZero> (p, r); break;
        case 3: rowsAvx512<3, fromZero> (p, r); break;
        case 2: rowsAvx512<2, fromZero> (p, r); break;
        case 1: rowsAvx512<1, fromZero> (p, r); break;
        default: break;
    }
}

template <Function function>
NAM_AVX512_TARGET __m512 applyAvx512 (__m512 x) noexcept
{
    if constexpr (function == Function::silu)
        return _mm512_mul_ps (x, simd::sigmoid (x));
    else if constexpr (function == Function::sigmoid)
        return simd::sigmoid (x);
    else
        return simd::tanh (x);
}

// The mask takes the place of the tail buffer in mapAvx2: n = 20 gives one full vector and one
// with mask 0xf.
template <Function function>
NAM_AVX512_TARGET void mapAvx512 (float* data, int n) noexcept
{
    for (int t = 0; t < n; t += 16)
    {
        const __mmask16 lanes = n - t >= 16 ? (__mmask16) 0xffff : (__mmask16) ((1u << (n - t)) - 1);
        _mm512_mask_storeu_ps (data + t, lanes, applyAvx512<function> (_mm512_maskz_loadu_ps (lanes, data + t)));
    }
}

NAM_AVX512_TARGET void leakyReluAvx512 (float* data, int n, float slope) noexcept
{
    // Zero is the first operand of min and max below for the same reason as in leakyReluAvx2: on a
    // NaN these instructions return the second.
    const __m512 s = _mm512_set1_ps (slope), zero = _mm512_setzero_ps();

    for (int t = 0; t < n; t += 16)
    {
        const __mmask16 lanes = n - t >= 16 ? (__mmask16) 0xffff : (__mmask16) ((1u << (n - t)) - 1);
        const __m512 x = _mm512_maskz_loadu_ps (lanes, data + t);
        _mm512_mask_storeu_ps (data + t, lanes, _mm512_fmadd_ps (s, _mm512_min_ps (zero, x), _mm512_max_ps (zero, x)));
    }
}

#pragma GCC diagnostic pop
#endif

//==============================================================================
/** The kernels of one level. */
struct Table
{
    // The tables below are filled by position. The two kernels share one type, as do the three
    // maps, so a swapped pair would compile and silently run the wrong function.
    Level level;
    Kernel accumulate, store;
    Map tanh, sigmoid, silu;
    SlopeMap leakyRelu;
};

// Made of constants alone, so it is ready before any static initialiser runs, which detectedTable
// relies on.
const Table portableTable { Level::portable, productPortable<false>, productPortable<true>,
                            tanhPortable, sigmoidPortable, siluPortable, leakyReluPortable };

#if NAM_HAS_X86_DISPATCH
const Table avx2Table { Level::avx2, productAvx2<false>, productAvx2<true>,
                        mapAvx2<Function::tanh>, mapAvx2<Function::sigmoid>, mapAvx2<Function::silu>, leakyReluAvx2 };

const Table avx512Table { Level::avx512, productAvx512<false>, productAvx512<true>,
                          mapAvx512<Function::tanh>, mapAvx512<Function::sigmoid>, mapAvx512<Function::silu>,
                          leakyReluAvx512 };
#endif

/** The widest table this processor runs, chosen on first use (so also from static initialisers). */
const Table& detectedTable() noexcept
{
    static const Table& chosen = []() -> const Table& {
#if NAM_HAS_X86_DISPATCH
        // Needed before the feature queries, since this may run in a static initialiser, ahead of
        // the runtime's own setup.
        __builtin_cpu_init();

        // All four features must be present; a processor lacking one of them is tried for AVX2
        // next.
        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
            && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("fma"))
            return avx512Table;

        if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
            return avx2Table;
#endif
        return portableTable;
    }();

    return chosen;
}

// Starts at the widest level, which limits nothing.
std::atomic<int> levelCeiling { (int) Level::avx512 };

// Returns the narrower of the detected level and the ceiling. AVX-512 detected under an AVX2
// ceiling gives the AVX2 table; AVX2 detected under an AVX-512 ceiling stays AVX2.
const Table& table() noexcept
{
    const auto& detected = detectedTable();

    if ((int) detected.level <= levelCeiling.load (std::memory_order_relaxed))
        return detected;

#if NAM_HAS_X86_DISPATCH
    // Reached only when the detected level is above the ceiling, so the processor has AVX-512 here
    // and can run the AVX2 forms as well.
    if (levelCeiling.load (std::memory_order_relaxed) == (int) Level::avx2)
        return avx2Table;
#endif
    return portableTable;
}
} // namespace

void accumulateProduct (const float* w, int rows, int cols, const float* x, const std::ptrdiff_t* xOffsets,
                        float* y, std::ptrdiff_t yStride, int n, const float* biases) noexcept
{
    // The braces fill Product by position, so the arguments must keep the order of its fields. The
    // table is looked up anew on each call.
    table().accumulate ({ w, rows, cols, x, xOffsets, y, yStride, n, biases });
}

void storeProduct (const float* w, int rows, int cols, const float* x, const std::ptrdiff_t* xOffsets,
                   float* y, std::ptrdiff_t yStride, int n, const float* biases) noexcept
{
    table().store ({ w, rows, cols, x, xOffsets, y, yStride, n, biases });
}

void tanhInPlace (float* data, int n) noexcept { table().tanh (data, n); }
void sigmoidInPlace (float* data, int n) noexcept { table().sigmoid (data, n); }
void siluInPlace (float* data, int n) noexcept { table().silu (data, n); }
void leakyReluInPlace (float* data, int n, float slope) noexcept { table().leakyRelu (data, n, slope); }

namespace detail
{
std::atomic<int> activeLevelCache { -1 };

// Threads that arrive here together work out the same level and store the same number, so relaxed
// order is enough.
Level chooseActiveLevel() noexcept
{
    const Level level = table().level;
    activeLevelCache.store ((int) level, std::memory_order_relaxed);
    return level;
}
} // namespace detail

// Ignores the ceiling, unlike activeLevel.
Level detectedLevel() noexcept { return detectedTable().level; }
bool usesAvx2() noexcept { return activeLevel() != Level::portable; }

void limitLevel (Level ceiling) noexcept
{
    levelCeiling.store ((int) ceiling);
    // Without this refresh elementWise would stay on the old level while the product kernels
    // already used the new one.
    detail::chooseActiveLevel();
}

const char* levelName (Level level) noexcept
{
    switch (level)
    {
        case Level::avx512: return "AVX-512";
        case Level::avx2: return "AVX2 + FMA";
        case Level::portable: break;
    }

    // Serves the portable level and also a value outside the enumeration, so the result is never
    // null.
    return "portable";
}

} // namespace nam::kernels
