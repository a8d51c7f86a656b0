/*
 * Converts a sample stream from one rate to another with a table of windowed-sinc filter rows.
 * design() must come first; after it, push() appends input to a history buffer, and pull() walks a
 * fractional read position through it, step input samples per output, then drops what no later
 * output needs. position counts from the start of the buffer, so removing samples from the front
 * has to move it too.
 */
#include "capture/model/PolyphaseResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane::nam
{

// Each term is the last one times (half / k) squared; for x = 2 the sum runs 1, 2, 2.25, 2.278.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    const double half = x * 0.5;

    for (int k = 1; k <= 63; ++k)
    {
        const double factor = half / k;
        term *= factor * factor;
        sum += term;

        if (term < sum * 1.0e-18)
            break;
    }

    return sum;
}

void PolyphaseResampler::design (double inRate, double outRate, unsigned capacity)
{
    if (! (inRate > 0.0) || ! std::isfinite (inRate) || ! (outRate > 0.0) || ! std::isfinite (outRate))
        inRate = outRate = 1.0;

    step = inRate / outRate;

    if (! std::isfinite (step) || step <= 0.0 || step > 1.0e6 || step < 1.0e-6)
        step = 1.0;

    ready = false;
    fill = 0;
    bypass = inRate == outRate;
    position = 32.0;

    const auto size = (size_t) std::min<unsigned> (capacity, 2147483575u) + 72;
    buffer.assign (size, 0.0f);

    if (bypass)
    {
        table.clear();
        table.shrink_to_fit();
    }
    else
    {
        // One row beyond the 512 phases, so that interpolating from row 511 has an upper
        // neighbour.
        table.assign ((size_t) (phases + 1) * taps, 0.0f);
        // Relative to the input's Nyquist frequency: 96 kHz to 48 kHz gives 0.495, which keeps
        // content above the output's Nyquist from aliasing.
        const double cutoff = 0.99 * std::min (outRate / inRate, 1.0);
        const double pi = 3.14159265358979323846;
        const double windowNorm = besselI0 (8.6);
        double row[taps];

        for (int i = 0; i <= phases; ++i)
        {
            double sum = 0.0;

            for (int j = 0; j < taps; ++j)
            {
                const double g = j - 31 - (double) i / phases;
                const double s = std::abs (g) < 1.0e-12 ? cutoff : std::sin (pi * cutoff * g) / (pi * g);
                const double r = g / 32.0;
                const double w = std::abs (r) < 1.0 ? besselI0 (8.6 * std::sqrt (1.0 - r * r)) / windowNorm : 0.0;
                row[j] = s * w;
                sum += row[j];
            }

            // Dividing by the row sum gives each phase unity gain at DC, so a constant input stays
            // constant.
            for (int j = 0; j < taps; ++j)
                table[(size_t) i * taps + (size_t) j] = (float) (sum != 0.0 ? row[j] / sum : row[j]);
        }
    }

    ready = true;
    fill = 64;
}

void PolyphaseResampler::dropOldest (int count) noexcept
{
    std::memmove (buffer.data(), buffer.data() + count, (size_t) (fill - count) * sizeof (float));
    fill -= count;
    position -= count;
}

void PolyphaseResampler::copyStateFrom (const PolyphaseResampler& other) noexcept
{
    const auto count = std::min (buffer.size(), other.buffer.size());
    std::copy (other.buffer.begin(), other.buffer.begin() + (std::ptrdiff_t) count, buffer.begin());
    fill = std::min (other.fill, (int) count);
    position = other.position;
}

void PolyphaseResampler::push (const float* samples, int count) noexcept
{
    if (samples == nullptr || count <= 0)
        return;

    const int cap = (int) buffer.size();

    if (count > cap)
    {
        fill = 0;
        position = 31.0;
        samples += count - cap;
        count = cap;
    }

    if (cap - fill < count)
    {
        dropOldest (std::min (fill, count + fill - cap));
        // Dropping can pull the read point below 31, where the taps would start before the buffer.
        position = std::max (position, 31.0);
    }

    std::copy (samples, samples + count, buffer.data() + fill);
    fill += count;
}

int PolyphaseResampler::pull (float* out, int count) noexcept
{
    int produced = 0;

    while (produced < count)
    {
        const auto k = (int) std::floor (position);

        // The taps span k - 31 to k + 32, and both ends must lie in the history.
        if (k >= fill - 32 || k < 31)
            break;

        if (bypass)
        {
            out[produced] = buffer[(size_t) k];
        }
        else
        {
            // At position 40.3, k is 40 and a is 153.6, which blends rows 153 and 154 with t =
            // 0.6.
            const double a = (position - k) * phases;
            const int r = std::clamp ((int) a, 0, phases - 1);
            const auto t = (float) (a - r);
            const float* lower = table.data() + (size_t) r * taps;
            const float* upper = lower + taps;
            const float* history = buffer.data() + (k - 31);
            // Eight running sums let the compiler keep the taps in vector registers.
            float lanes[8] {};

            for (int j = 0; j < taps; j += 8)
                for (int l = 0; l < 8; ++l)
                    lanes[l] += (lower[j + l] + (upper[j + l] - lower[j + l]) * t) * history[j + l];

            out[produced] = ((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) + ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]));
        }

        position += step;
        ++produced;
    }

    // Keeps 31 samples before the read point: 40.3 drops 9 and becomes 31.3. A large step can land
    // beyond the input, hence the limit to fill.
    const int consumed = std::min (fill, (int) std::floor (position) - 31);

    if (consumed > 0)
        dropOldest (consumed);

    return produced;
}

void PolyphaseResampler::reset() noexcept
{
    if (! ready || buffer.size() < 64)
        return;

    // Samples past 64 need no clearing, as push() overwrites them before fill covers them.
    fill = 64;
    std::fill (buffer.begin(), buffer.begin() + 64, 0.0f);
    position = 32.0;
}

} // namespace quorvane::nam
