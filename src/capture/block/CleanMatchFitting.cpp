/*
 * Measures how a captured model delays and turns low-frequency sines, then searches for the lag,
 * polarity and all-pass corners that undo it. fitModelCleanMatch runs the whole path: it loads the
 * model into a stage, has measureResponse probe it, and gives the complex gains to a
 * CleanMatchFitter. The fitter keeps only the phase of each gain, so loudness and tone play no
 * part in the match. Its fit runs a coarse grid search and then a finer one around the winner. The
 * caller's result is written only when a fit succeeds.
 */
#include "capture/block/CleanMatchFitting.h"

#include "capture/model/NamStage.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{

namespace
{
constexpr double pi = 3.14159265358979323846;
}

const std::vector<double>& cleanMatchProbeFrequencies()
{
    static const std::vector<double> probes { 30, 35, 41.2, 46, 55, 62, 73.4, 82.4, 98, 110, 130, 150, 180, 220, 260 };
    return probes;
}

// Each probe is played and correlated on its own, and the stage keeps its state from one probe to
// the next. One failed block throws away the whole measurement, so a caller gets either one gain
// per frequency or none.
std::vector<std::complex<double>> measureResponse (nam::NamStage& stage, const std::vector<double>& frequencies,
                                                   double amplitude, double rate)
{
    if (rate <= 0.0)
        rate = 48000.0;

    std::vector<std::complex<double>> response;
    std::vector<float> x, y;

    for (const auto f : frequencies)
    {
        // The first 0.1 s is played but not measured, so that the start of the sine and what is
        // left of the previous probe can die away.
        const auto settle = static_cast<size_t> (std::lround (0.1 * rate));
        // The measured part is at least 0.15 s, rounded up to whole periods. At 48 kHz a 30 Hz
        // probe takes ceil(4.5) = 5 periods, which is 8000 samples.
        const auto periods = std::ceil (0.15 * f);
        const auto n = static_cast<size_t> (std::max (1L, std::lround (periods * rate / f)));
        const auto length = settle + n;

        x.resize (length);
        for (size_t i = 0; i < length; ++i)
            x[i] = static_cast<float> (amplitude * std::sin ((double) i * 2.0 * pi * f / rate));

        // The stage works in place, so the input is copied first; x is needed again for the
        // correlation.
        y = x;

        // The blocks must not exceed 512 samples, the size fitModelCleanMatch prepares the stage
        // for.
        for (size_t start = 0; start < length; start += 512)
        {
            float* channel = y.data() + start;
            if (! stage.process (&channel, 1, static_cast<int> (std::min<size_t> (512, length - start)), true))
                return {};
        }

        std::complex<double> sx, sy;

        for (size_t i = 0; i < n; ++i)
        {
            const auto v = settle + i;
            // A Hann window, because n is rounded to a whole sample and may not hold an exact
            // number of periods: 41.2 Hz at 48 kHz needs 8155.34. Fading both ends keeps that
            // remainder from leaking into the sums.
            const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * ((double) i + 0.5) / (double) n);
            const auto turn = std::polar (1.0, -(double) v * 2.0 * pi * f / rate);
            sx += (double) x[v] * w * turn;
            sy += (double) y[v] * w * turn;
        }

        // Dividing the output's correlation by the input's cancels the probe's amplitude, its
        // start phase and the window's gain. With amplitude 0 the power is 0 and the gain is
        // reported as zero instead of dividing by it.
        const auto power = std::norm (sx);
        response.push_back (power > 0.0 ? sy * std::conj (sx) / power : std::complex<double> {});
    }

    return response;
}

CleanMatchFitter::CleanMatchFitter (const std::vector<double>& f, const std::vector<std::complex<double>>& response, double r)
    : rate (r > 0.0 ? r : 48000.0)
{
    // Surplus entries of the longer list are dropped, so frequencies and units keep equal lengths
    // and can share an index.
    const auto n = std::min (f.size(), response.size());
    frequencies.assign (f.begin(), f.begin() + (long) n);

    double sum = 0.0;
    for (size_t k = 0; k < n; ++k)
        sum += std::abs (response[k]);

    usable = n > 0 && sum > (double) n * 1e-9;

    for (size_t k = 0; k < n; ++k)
    {
        const auto m = std::abs (response[k]);
        // Scaling to length 1 gives each probe an equal vote however loud it came out. A probe
        // with practically no output has no meaningful phase; its zero vector adds nothing to a
        // score.
        units.push_back (m > 1e-9 * sum ? response[k] / m : std::complex<double> {});
    }

    // The grid is 0 (no all-pass) followed by 40 corners spaced evenly in pitch. At 48 kHz they
    // run from 10 to 2000 Hz, each about 1.146 times the last. The 0.45 factor keeps the top
    // corner below half the rate, where the tangent in phasesOf would blow up.
    const auto top = std::min (0.45 * rate, 2000.0);
    gridStep = std::pow (top / 10.0, 1.0 / 39.0);
    grid.push_back (0.0);
    for (int p = 0; p < 40; ++p)
        grid.push_back (10.0 * std::pow (gridStep, p));
}

std::vector<double> CleanMatchFitter::phasesOf (double corner) const
{
    std::vector<double> phases (frequencies.size(), 0.0);

    if (corner > 0.0)
    {
        for (size_t k = 0; k < frequencies.size(); ++k)
        {
            // The phase of a digital first-order all-pass, -2 atan(t), with both frequencies
            // warped by the tangent. At the corner t is 1 and the phase is -90 degrees; far above
            // it the phase nears -180.
            const auto t = std::tan (pi * frequencies[k] / rate) / std::tan (pi * corner / rate);
            phases[k] = std::atan2 (-2.0 * t / (1.0 + t * t), (1.0 - t * t) / (1.0 + t * t));
        }
    }

    return phases;
}

double CleanMatchFitter::scoreOfPhases (double lag, const std::vector<double>& phaseA, const std::vector<double>& phaseB) const
{
    double sum = 0.0;

    // A delay of L samples turns a probe by -2 pi f L / rate, so adding the lag's turn and taking
    // off the all-pass phases brings a well-explained probe to the real axis. With 15 usable
    // probes a perfect match scores 15, and a perfect but inverted one -15.
    for (size_t k = 0; k < units.size(); ++k)
        sum += (units[k] * std::polar (1.0, 2.0 * pi * frequencies[k] * lag / rate - phaseA[k] - phaseB[k])).real();

    return sum;
}

double CleanMatchFitter::score (double lag, double cornerA, double cornerB) const
{
    return scoreOfPhases (lag, phasesOf (cornerA), phasesOf (cornerB));
}

int CleanMatchFitter::largestLag (int lagEstimate) const
{
    const auto l0 = std::max (0, lagEstimate);
    // The search reaches 5 ms, or 1.25 ms past the estimate if that is more. At 48 kHz an estimate
    // of 100 gives 240, and one of 200 gives 260.
    return static_cast<int> (std::max (std::lround (0.005 * rate), l0 + std::lround (0.00125 * rate)));
}

bool CleanMatchFitter::fit (int lagEstimate, bool invertedHint, CleanMatchFit& result) const
{
    if (! usable)
        return false;

    const auto l0 = std::max (0, lagEstimate);
    const auto lmax = largestLag (lagEstimate);
    const auto none = phasesOf (0.0);
    const auto base = scoreOfPhases (l0, none, none);

    // The phases of each grid corner are worked out once. At 48 kHz with a small estimate the
    // loops below score 241 lags times 861 corner pairs.
    std::vector<std::vector<double>> table;
    for (const auto c : grid)
        table.push_back (phasesOf (c));

    int bestLag = l0;
    double bestA = 0.0, bestB = 0.0, bestValue = std::abs (base);

    for (int l = 0; l <= lmax; ++l)
        for (size_t j = 0; j < grid.size(); ++j)
            for (size_t m = j; m < grid.size(); ++m)
                if (const auto v = std::abs (scoreOfPhases (l, table[j], table[m])); v > bestValue)
                {
                    bestValue = v;
                    bestLag = l;
                    bestA = grid[j];
                    bestB = grid[m];
                }

    // The fine search needs a fixed centre, since bestLag, bestA and bestB move while it runs.
    const auto coarseLag = bestLag;
    const auto coarseA = bestA, coarseB = bestB;

    for (int dl = -3; dl <= 3; ++dl)
    {
        const auto l = coarseLag + dl;
        if (l < 0 || l > lmax)
            continue;

        for (int da = -8; da <= 8; ++da)
        {
            // A corner of 0 means no all-pass and has nothing to refine, so it is tried once.
            // Other corners move by eighths of a grid step, up to one full step either way.
            if (coarseA <= 0.0 && da != 0)
                continue;

            const auto a = coarseA > 0.0 ? coarseA * std::pow (gridStep, da / 8.0) : 0.0;
            const auto pa = phasesOf (a);

            for (int db = -8; db <= 8; ++db)
            {
                if (coarseB <= 0.0 && db != 0)
                    continue;

                const auto b = coarseB > 0.0 ? coarseB * std::pow (gridStep, db / 8.0) : 0.0;
                if (const auto v = std::abs (scoreOfPhases (l, pa, phasesOf (b))); v > bestValue)
                {
                    bestValue = v;
                    bestLag = l;
                    bestA = a;
                    bestB = b;
                }
            }
        }
    }

    const auto signedBest = score (bestLag, bestA, bestB);
    // The winner must beat the starting alignment as the caller hears it, with the hinted
    // polarity. If base is -12 and the hint says not inverted, the reference is -12, so even the
    // unchanged lag passes and reports the inversion.
    const auto reference = invertedHint ? -base : base;

    if (bestValue <= (double) units.size() * 1e-12 + reference)
        return false;

    const auto smaller = std::min (bestA, bestB), larger = std::max (bestA, bestB);
    result.lag = bestLag;
    result.inverted = signedBest < 0.0;
    // A single corner goes in the first slot: corners 0 and 100 are stored as 100, 0.
    result.allpassHz[0] = smaller > 0.0 ? smaller : larger;
    result.allpassHz[1] = smaller > 0.0 ? larger : 0.0;
    result.rate = rate;
    return true;
}

bool fitModelCleanMatch (const std::vector<uint8_t>& bytes, double inputDb, int lagEstimate, bool invertedHint,
                         double rate, CleanMatchFit& result)
{
    if (bytes.empty())
        return false;

    const auto r0 = rate > 0.0 ? rate : 48000.0;
    auto stage = nam::NamStage::create();

    if (! stage->prepare (r0, 512, 1) || ! stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f))
        return false;

    stage->publish();
    const auto own = stage->modelRate() > 0.0 ? stage->modelRate() : r0;

    // A model that names another rate is loaded again into a fresh stage prepared at that rate, so
    // the probes meet it at its own rate.
    if (std::abs (own - r0) > 0.5)
    {
        stage = nam::NamStage::create();
        if (! stage->prepare (own, 512, 1) || ! stage->loadAndInstall (bytes.data(), bytes.size(), 0.0f))
            return false;

        stage->publish();
    }

    // 0 dB probes at a peak of 0.1, and 20 dB at 1.0. The level matters because a nonlinear model
    // may answer differently at another drive.
    const auto amplitude = 0.1 * std::pow (10.0, inputDb / 20.0);
    const auto response = measureResponse (*stage, cleanMatchProbeFrequencies(), amplitude, own);

    if (response.empty())
        return false;

    // The fitted lag counts samples at the model's own rate; fit records that rate in the result,
    // and lagOf uses it to convert to player samples.
    return CleanMatchFitter (cleanMatchProbeFrequencies(), response, own).fit (lagEstimate, invertedHint, result);
}

} // namespace quorvane::rigplayer
