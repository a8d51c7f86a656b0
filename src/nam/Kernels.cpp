#include "nam/Kernels.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define NAM_HAS_X86_DISPATCH 1
#endif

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

bool processorHasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

const bool haveAvx2 = processorHasAvx2();
const Kernel kernel = haveAvx2 ? accumulateAvx2 : accumulatePortable;
#else
const bool haveAvx2 = false;
const Kernel kernel = accumulatePortable;
#endif
} // namespace

void accumulateProduct (const float* w, int rows, int cols, const float* x, const std::ptrdiff_t* xOffsets,
                        float* y, std::ptrdiff_t yStride, int n) noexcept
{
    kernel (w, rows, cols, x, xOffsets, y, yStride, n);
}

bool usesAvx2() noexcept { return haveAvx2; }

} // namespace nam::kernels
