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

/** True when accumulateProduct runs its AVX2 form on this processor. */
bool usesAvx2() noexcept;

} // namespace nam::kernels
