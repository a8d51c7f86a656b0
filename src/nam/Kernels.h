#pragma once

#include <cstddef>

namespace nam::kernels
{

/** The inner loop of every convolution: y[r][t] += sum over j of w[r][j] * x_j[t],
    for r < rows and t < n. The weights are row-major (rows x cols). Column j of
    the input starts at x + xOffsets[j], so one call covers a dilated convolution
    (one column per channel and tap) as well as a 1x1 mix. Output row r starts at
    y + r * yStride.

    Each output sums its terms in column order whatever n is, so a signal gives
    the same result in any block size. Uses AVX2 and FMA where the processor has
    them. */
void accumulateProduct (const float* w, int rows, int cols,
                        const float* x, const std::ptrdiff_t* xOffsets,
                        float* y, std::ptrdiff_t yStride, int n) noexcept;

/** In-place element-wise functions. Where AVX2 is present they use polynomial
    forms within a few units in the last place of the library functions
    (tanhf, expf); elsewhere they call those. */
void tanhInPlace (float* data, int n) noexcept;
void sigmoidInPlace (float* data, int n) noexcept;
void siluInPlace (float* data, int n) noexcept;

/** True when accumulateProduct runs its AVX2 form on this processor. */
bool usesAvx2() noexcept;

} // namespace nam::kernels
