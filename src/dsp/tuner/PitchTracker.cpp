/*
 * Finds the pitch of a block by autocorrelation. estimate() filters and thins the block through
 * decimate(), removes the mean, builds running energy sums, scores the lags with nsdfAt() and
 * turns the chosen lag into a frequency. configure() must run first, because it sets the filter
 * coefficients and the decimation ratio. The member vectors are working storage shared by these
 * steps, so nsdfAt() is valid only once decimated and energyPrefix describe the same block.
 */
#include "PitchTracker.h"

#include "TunerFilters.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

// Works in fractional note numbers, so the cents are what rounding leaves over. For 445 Hz against
// 440, x is about 69.196, which gives note 69 and about +19.6 cents.
NoteAndCents noteOf (float frequency, float reference) noexcept
{
    const auto x = 12.0f * std::log2 (frequency / reference) + 69.0f;
    const auto note = static_cast<int> (std::lroundf (x));
    return { note, (x - static_cast<float> (note)) * 100.0f };
}

// The offset points from the centre towards the larger neighbour of a peak: 0.8, 1.0, 0.9 gives
// 0.5 × (−0.1) / (−0.3), about 0.17. Nearly collinear points have no usable vertex and yield 0.
double parabolicVertex (double left, double centre, double right) noexcept
{
    const auto curvature = left - 2.0 * centre + right;

    if (curvature >= -1e-12 && curvature <= 1e-12)
        return 0.0;

    return std::clamp (0.5 * (left - right) / curvature, -1.0, 1.0);
}

void PitchTracker::configure (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 8000.0;
    // The ratio aims at roughly 12 kHz after decimation: 48000 and 44100 both give 4, while 16000
    // rounds to 1 and is not thinned.
    const auto ratio = static_cast<int> (std::lround (sampleRate / 12000.0));
    decimation = ratio < 2 ? 1 : ratio;

    // Fourth-order Butterworth at 1.5 kHz as two biquads (divisors are 2Q).
    const double divisors[] { 1.0823922, 2.61312592 };

    for (size_t k = 0; k < 2; ++k)
    {
        const auto f = butterworthSection (false, 1500.0, sampleRate, divisors[k]);
        lowpass[k] = { f.b0, f.b1, f.b2, f.a1, f.a2 };
    }

    decimated.reserve (maxDecimated);
    nsdf.reserve (maxDecimated / 2 + 1);
    energyPrefix.reserve (maxDecimated + 1);
    refine.reserve (maxDecimated / 4 + 3);   // 2 × (longest period / 4) + 3
}

void PitchTracker::decimate (const float* block, int length)
{
    decimated.clear();
    // The filter starts from zero for each block, so nothing carries over between calls.
    double z1[2] {}, z2[2] {};
    int counter = 0;

    // Only the newest samples are kept; the older ones still run through the filter.
    auto toDrop = std::max (0, length / decimation - maxDecimated);

    for (int i = 0; i < length; ++i)
    {
        double x = block[i];

        for (size_t k = 0; k < 2; ++k)   // transposed direct form II
        {
            const auto& f = lowpass[k];
            const auto y = f[0] * x + z1[k];
            z1[k] = f[1] * x - f[3] * y + z2[k];
            z2[k] = f[2] * x - f[4] * y;
            x = y;
        }

        if (++counter == decimation)
        {
            counter = 0;

            if (toDrop > 0)
                --toDrop;
            else
                decimated.push_back (static_cast<float> (x));
        }
    }
}

// Twice the correlation at this lag divided by the energy of the two overlapping stretches, which
// keeps the score within −1 to 1 apart from rounding. The prefix sums give both energies without
// another loop: the first n − lag samples plus the samples from lag onwards. Near silence returns
// 0 instead of dividing by almost nothing.
double PitchTracker::nsdfAt (int lag, int n) const noexcept
{
    const auto* x = decimated.data();
    double r0 = 0, r1 = 0, r2 = 0, r3 = 0;
    const auto count = n - lag;
    int k = 0;

    for (; k + 4 <= count; k += 4)
    {
        r0 += (double) x[k + lag] * x[k];
        r1 += (double) x[k + 1 + lag] * x[k + 1];
        r2 += (double) x[k + 2 + lag] * x[k + 2];
        r3 += (double) x[k + 3 + lag] * x[k + 3];
    }

    auto r = (r0 + r1) + (r2 + r3);

    for (; k < count; ++k)
        r += (double) x[k + lag] * x[k];

    const auto m = energyPrefix[(size_t) n] + energyPrefix[(size_t) (n - lag)] - energyPrefix[(size_t) lag];
    return m > 1e-12 ? 2.0 * r / m : 0.0;
}

PitchTracker::Estimate PitchTracker::estimate (const float* block, int length)
{
    if (block == nullptr || length < decimation * 256)
        return {};

    decimate (block, length);
    const auto n = static_cast<int> (decimated.size());
    const auto rate = sampleRate / decimation;

    double mean = 0.0;
    for (auto v : decimated)
        mean += v;
    mean /= n;

    double squares = 0.0;
    for (auto& v : decimated)
    {
        // The mean has to go before the energy sums are built, or an offset would correlate at
        // every lag and hide the zero crossing sought below.
        v -= static_cast<float> (mean);
        squares += (double) v * v;
    }

    if (std::sqrt (squares / n) < minRms)
        return {};

    energyPrefix.assign ((size_t) n + 1, 0.0);
    for (int j = 0; j < n; ++j)
        energyPrefix[(size_t) j + 1] = energyPrefix[(size_t) j] + (double) decimated[(size_t) j] * decimated[(size_t) j];

    const auto minLag = std::max (2, static_cast<int> (std::floor (rate / 1600.0)));
    const auto maxLag = std::min (n / 2, static_cast<int> (rate / minFrequency));

    if (maxLag <= minLag + 2)
        return {};

    nsdf.assign ((size_t) maxLag + 1, 0.0f);
    nsdf[0] = 1.0f;
    for (int lag = 1; lag <= maxLag; ++lag)
        nsdf[(size_t) lag] = static_cast<float> (nsdfAt (lag, n));

    // Lag 0 always correlates perfectly, so the search skips its lobe by waiting for the first
    // value that is not positive.
    int zeroCrossing = 1;
    while (zeroCrossing <= maxLag && nsdf[(size_t) zeroCrossing] > 0.0f)
        ++zeroCrossing;

    if (zeroCrossing > maxLag)
        return {};

    const auto start = std::max (zeroCrossing, minLag);
    const auto isPeak = [this] (int m) { return nsdf[(size_t) m] > nsdf[(size_t) m - 1] && nsdf[(size_t) m] >= nsdf[(size_t) m + 1]; };

    float highest = 0.0f;
    for (int m = start; m < maxLag; ++m)
        if (isPeak (m))
            highest = std::max (highest, nsdf[(size_t) m]);

    if (highest <= 0.0f)
        return {};

    // Multiples of the true period score about as high as the period itself. Taking the first peak
    // within 90 % of the best avoids reporting an octave or more too low.
    const auto threshold = 0.9f * highest;
    int chosen = -1;
    for (int m = start; m < maxLag && chosen < 0; ++m)
        if (isPeak (m) && nsdf[(size_t) m] >= threshold)
            chosen = m;

    if (chosen < 0)
        return {};

    const double left = nsdf[(size_t) chosen - 1], centre = nsdf[(size_t) chosen], right = nsdf[(size_t) chosen + 1];
    const auto delta = parabolicVertex (left, centre, right);
    const auto clarity = std::min (1.0, centre - (left - right) * 0.25 * delta);

    if (clarity < 0.85)
        return { 0.0f, static_cast<float> (clarity) };

    auto period = chosen + delta;
    // Measuring several periods at once divides the lag error by their number. The count keeps the
    // long lag near or below half the block, so enough overlap remains.
    const auto periods = std::min (8, static_cast<int> (n / (2.0 * period)));

    if (periods >= 2)
    {
        const auto lagOfPeriods = static_cast<int> (std::lround (periods * period));
        const auto halfWidth = std::max (2, static_cast<int> (period * 0.25));
        const auto first = lagOfPeriods - halfWidth - 1;

        if (lagOfPeriods + halfWidth + 1 <= n - 1 && first >= 1)
        {
            // One extra score at either end gives each searched position, 1 to 2 × halfWidth + 1,
            // both neighbours for the peak test and the parabola.
            refine.resize ((size_t) (2 * halfWidth + 3));
            for (size_t i = 0; i < refine.size(); ++i)
                refine[i] = nsdfAt (first + (int) i, n);

            size_t best = 1;
            for (size_t i = 2; i <= (size_t) (2 * halfWidth + 1); ++i)
                if (refine[i] > refine[best])
                    best = i;

            if (refine[best] > refine[best - 1] && refine[best] >= refine[best + 1] && refine[best] > 0.75 * clarity)
                period = (first + (double) best + parabolicVertex (refine[best - 1], refine[best], refine[best + 1])) / periods;
        }
    }

    return { static_cast<float> (rate / period), static_cast<float> (clarity) };
}

} // namespace tamsvik
