#include "nam/Kernels.h"

#include "nam/Simd.h"

#include <algorithm>
#include <cmath>

namespace nam::kernels
{
namespace
{
using Kernel = void (*) (const float*, int, int, const float*, const std::ptrdiff_t*, float*, std::ptrdiff_t, int) noexcept;

void accumulatePortable (const float* w, int rows, int cols, const float* x, const std::ptrdiff_t* xOffsets,
                         float* y, std::ptrdiff_t yStride, int n) noexcept
{
    for (int r = 0; r < rows; ++r)
    {
        float* __restrict out = y + r * yStride;
        const float* wr = w + (std::ptrdiff_t) r * cols;

        for (int j = 0; j < cols; ++j)
        {
            const float weight = wr[j];
            const float* __restrict in = x + xOffsets[j];

            for (int t = 0; t < n; ++t)
                out[t] += weight * in[t];
        }
    }
}

using Map = void (*) (float*, int) noexcept;

void tanhPortable (float* data, int n) noexcept
{
    for (int t = 0; t < n; ++t)
        data[t] = std::tanh (data[t]);
}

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

#if NAM_HAS_X86_DISPATCH
// Four output rows by sixteen samples in registers; the remainders use the same
// fused multiply-add per term, so every output rounds exactly the same way.
__attribute__ ((target ("avx2,fma"))) void accumulateAvx2 (const float* w, int rows, int cols, const float* x,
                                                           const std::ptrdiff_t* xOffsets, float* y,
                                                           std::ptrdiff_t yStride, int n) noexcept
{
    int r = 0;

    for (; r + 4 <= rows; r += 4)
    {
        const float* w0 = w + (std::ptrdiff_t) r * cols;
        const float* w1 = w0 + cols;
        const float* w2 = w1 + cols;
        const float* w3 = w2 + cols;
        float* y0 = y + r * yStride;
        float* y1 = y0 + yStride;
        float* y2 = y1 + yStride;
        float* y3 = y2 + yStride;
        int t = 0;

        for (; t + 16 <= n; t += 16)
        {
            __m256 a00 = _mm256_loadu_ps (y0 + t), a01 = _mm256_loadu_ps (y0 + t + 8);
            __m256 a10 = _mm256_loadu_ps (y1 + t), a11 = _mm256_loadu_ps (y1 + t + 8);
            __m256 a20 = _mm256_loadu_ps (y2 + t), a21 = _mm256_loadu_ps (y2 + t + 8);
            __m256 a30 = _mm256_loadu_ps (y3 + t), a31 = _mm256_loadu_ps (y3 + t + 8);

            for (int j = 0; j < cols; ++j)
            {
                const float* in = x + xOffsets[j] + t;
                const __m256 x0 = _mm256_loadu_ps (in), x1 = _mm256_loadu_ps (in + 8);
                __m256 b = _mm256_broadcast_ss (w0 + j);
                a00 = _mm256_fmadd_ps (b, x0, a00);
                a01 = _mm256_fmadd_ps (b, x1, a01);
                b = _mm256_broadcast_ss (w1 + j);
                a10 = _mm256_fmadd_ps (b, x0, a10);
                a11 = _mm256_fmadd_ps (b, x1, a11);
                b = _mm256_broadcast_ss (w2 + j);
                a20 = _mm256_fmadd_ps (b, x0, a20);
                a21 = _mm256_fmadd_ps (b, x1, a21);
                b = _mm256_broadcast_ss (w3 + j);
                a30 = _mm256_fmadd_ps (b, x0, a30);
                a31 = _mm256_fmadd_ps (b, x1, a31);
            }

            _mm256_storeu_ps (y0 + t, a00); _mm256_storeu_ps (y0 + t + 8, a01);
            _mm256_storeu_ps (y1 + t, a10); _mm256_storeu_ps (y1 + t + 8, a11);
            _mm256_storeu_ps (y2 + t, a20); _mm256_storeu_ps (y2 + t + 8, a21);
            _mm256_storeu_ps (y3 + t, a30); _mm256_storeu_ps (y3 + t + 8, a31);
        }

        for (; t + 8 <= n; t += 8)
        {
            __m256 a0 = _mm256_loadu_ps (y0 + t), a1 = _mm256_loadu_ps (y1 + t);
            __m256 a2 = _mm256_loadu_ps (y2 + t), a3 = _mm256_loadu_ps (y3 + t);

            for (int j = 0; j < cols; ++j)
            {
                const __m256 in = _mm256_loadu_ps (x + xOffsets[j] + t);
                a0 = _mm256_fmadd_ps (_mm256_broadcast_ss (w0 + j), in, a0);
                a1 = _mm256_fmadd_ps (_mm256_broadcast_ss (w1 + j), in, a1);
                a2 = _mm256_fmadd_ps (_mm256_broadcast_ss (w2 + j), in, a2);
                a3 = _mm256_fmadd_ps (_mm256_broadcast_ss (w3 + j), in, a3);
            }

            _mm256_storeu_ps (y0 + t, a0); _mm256_storeu_ps (y1 + t, a1);
            _mm256_storeu_ps (y2 + t, a2); _mm256_storeu_ps (y3 + t, a3);
        }

        for (; t < n; ++t)
        {
            float s0 = y0[t], s1 = y1[t], s2 = y2[t], s3 = y3[t];

            for (int j = 0; j < cols; ++j)
            {
                const float in = x[xOffsets[j] + t];
                s0 = std::fma (w0[j], in, s0);
                s1 = std::fma (w1[j], in, s1);
                s2 = std::fma (w2[j], in, s2);
                s3 = std::fma (w3[j], in, s3);
            }

            y0[t] = s0; y1[t] = s1; y2[t] = s2; y3[t] = s3;
        }
    }

    for (; r < rows; ++r)
    {
        const float* wr = w + (std::ptrdiff_t) r * cols;
        float* out = y + r * yStride;
        int t = 0;

        // Four independent sums per row, or the adds wait on each other.
        for (; t + 32 <= n; t += 32)
        {
            __m256 a0 = _mm256_loadu_ps (out + t), a1 = _mm256_loadu_ps (out + t + 8);
            __m256 a2 = _mm256_loadu_ps (out + t + 16), a3 = _mm256_loadu_ps (out + t + 24);

            for (int j = 0; j < cols; ++j)
            {
                const float* in = x + xOffsets[j] + t;
                const __m256 b = _mm256_broadcast_ss (wr + j);
                a0 = _mm256_fmadd_ps (b, _mm256_loadu_ps (in), a0);
                a1 = _mm256_fmadd_ps (b, _mm256_loadu_ps (in + 8), a1);
                a2 = _mm256_fmadd_ps (b, _mm256_loadu_ps (in + 16), a2);
                a3 = _mm256_fmadd_ps (b, _mm256_loadu_ps (in + 24), a3);
            }

            _mm256_storeu_ps (out + t, a0); _mm256_storeu_ps (out + t + 8, a1);
            _mm256_storeu_ps (out + t + 16, a2); _mm256_storeu_ps (out + t + 24, a3);
        }

        for (; t + 8 <= n; t += 8)
        {
            __m256 a = _mm256_loadu_ps (out + t);

            for (int j = 0; j < cols; ++j)
                a = _mm256_fmadd_ps (_mm256_broadcast_ss (wr + j), _mm256_loadu_ps (x + xOffsets[j] + t), a);

            _mm256_storeu_ps (out + t, a);
        }

        for (; t < n; ++t)
        {
            float s = out[t];

            for (int j = 0; j < cols; ++j)
                s = std::fma (wr[j], x[xOffsets[j] + t], s);

            out[t] = s;
        }
    }
}

enum class Function { tanh, sigmoid, silu };

template <Function function>
__attribute__ ((target ("avx2,fma"))) inline __m256 applyAvx2 (__m256 x) noexcept
{
    if constexpr (function == Function::tanh)
        return simd::tanh (x);
    else if constexpr (function == Function::sigmoid)
        return simd::sigmoid (x);
    else
        return _mm256_mul_ps (x, simd::sigmoid (x));
}

template <Function function>
__attribute__ ((target ("avx2,fma"))) void mapAvx2 (float* data, int n) noexcept
{
    int t = 0;

    for (; t + 8 <= n; t += 8)
        _mm256_storeu_ps (data + t, applyAvx2<function> (_mm256_loadu_ps (data + t)));

    if (t < n)
    {
        // The tail goes through the same vector code, so no sample depends on the block size.
        alignas (32) float tail[8] = {};
        std::copy (data + t, data + n, tail);
        _mm256_store_ps (tail, applyAvx2<function> (_mm256_load_ps (tail)));
        std::copy (tail, tail + (n - t), data + t);
    }
}

bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

#endif

/** The kernels for this processor, chosen on first use (so also from static initialisers). */
struct Table
{
    bool avx2 = false;
    Kernel kernel = accumulatePortable;
    Map tanh = tanhPortable, sigmoid = sigmoidPortable, silu = siluPortable;
};

const Table& table() noexcept
{
    static const Table chosen = [] {
        Table t;
#if NAM_HAS_X86_DISPATCH
        if (processorHasAvx2())
            t = { true, accumulateAvx2, mapAvx2<Function::tanh>, mapAvx2<Function::sigmoid>, mapAvx2<Function::silu> };
#endif
        return t;
    }();

    return chosen;
}
} // namespace

void accumulateProduct (const float* w, int rows, int cols, const float* x, const std::ptrdiff_t* xOffsets,
                        float* y, std::ptrdiff_t yStride, int n) noexcept
{
    table().kernel (w, rows, cols, x, xOffsets, y, yStride, n);
}

void tanhInPlace (float* data, int n) noexcept { table().tanh (data, n); }
void sigmoidInPlace (float* data, int n) noexcept { table().sigmoid (data, n); }
void siluInPlace (float* data, int n) noexcept { table().silu (data, n); }

bool usesAvx2() noexcept { return table().avx2; }

} // namespace nam::kernels
