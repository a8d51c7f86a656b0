/*
 * Turns the dB curves stored with a tone control into one curve for a label and then into a short
 * FIR, and works out the dry and wet gains of a blend control. A label is either swept, where its
 * number is scaled to 0 .. 1 and neighbouring positions are interpolated, or stepped, where it
 * must equal a position's value. Tone curves get their ends held flat before they are returned,
 * and the FIR step takes such a curve with the frequency grid it was sampled on. The functions
 * share no state, and curves and grids are matched by length alone.
 */
#include "capture/rig/ToneCurves.h"

#include "dsp/fft/RadixTwoFft.h"
#include "dsp/util/DspUtilities.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int firSize = 8192;
constexpr int firLength = 1024;

// At or below -120 dB the gain is exactly zero, so such an entry mutes fully; -20 dB gives 0.1.
double dbToGain (double db) { return db <= -120.0 ? 0.0 : std::pow (10.0, db / 20.0); }
} // namespace

Curve logGrid (double lo, double hi, int count)
{
    // At least two points, which keeps the divisor n - 1 above zero.
    const int n = count < 3 ? 2 : count;
    Curve grid ((size_t) n);

    // Neighbours keep a constant ratio: 20 to 2000 with three points gives 20, 200, 2000.
    for (int i = 0; i < n; ++i)
        grid[(size_t) i] = lo * std::pow (hi / lo, (double) i / (n - 1));

    return grid;
}

Curve clipCurve (const Curve& curve, const Curve& grid, double lo, double hi)
{
    if (curve.size() != grid.size() || curve.empty())
        return curve;

    // Crossed positive limits give a flat 0 dB curve. This must come before the next test, which
    // would hand the curve back unclipped.
    if (lo > 0.0 && hi > 0.0 && lo >= hi)
        return Curve (curve.size(), 0.0);

    if (! (lo < hi))
        return curve;

    auto result = curve;
    const auto n = grid.size();
    size_t first = n, last = n;

    // If no grid point reaches lo, first stays n and the low side is left alone; last works the
    // same way for hi.
    for (size_t i = 0; i < n && first == n; ++i)
        if (grid[i] >= lo)
            first = i;

    for (size_t i = n; i-- > 0 && last == n;)
        if (grid[i] <= hi)
            last = i;

    if (first < n)
        for (size_t i = 0; i < first; ++i)
            result[i] = curve[first];

    if (last < n)
        for (size_t i = last + 1; i < n; ++i)
            result[i] = curve[last];

    return result;
}

Curve holdCurveEnds (const Curve& curve, const TrustedSpan& t)
{
    // A span with all four limits at zero counts as not set, so the curve passes through
    // unchanged.
    if (curve.empty() || t.levels <= 1 || ! (t.loHz > 0.0 || t.hiHz > 0.0 || t.loIndex != 0 || t.hiIndex != 0))
        return curve;

    if (t.hiIndex < t.loIndex || (t.hiHz > 0.0 && t.loHz >= t.hiHz))
        return Curve (curve.size(), 0.0);

    const int n = (int) curve.size();
    const int lo = std::clamp (t.loIndex, 0, n - 1), hi = std::clamp (t.hiIndex, 0, n - 1);
    auto result = curve;

    for (int i = 0; i < lo; ++i)
        result[(size_t) i] = curve[(size_t) lo];

    for (int i = hi + 1; i < n; ++i)
        result[(size_t) i] = curve[(size_t) hi];

    return result;
}

Curve holdBelow50 (const Curve& curve, const Curve& grid)
{
    if (grid.empty() || grid.size() != curve.size())
        return curve;

    if (grid.back() > 0.0 && grid.back() <= 50.0)
        return Curve (curve.size(), 0.0);

    // Only a top frequency of zero or less is left for this test; the one above took 0 .. 50 Hz.
    if (grid.back() <= 50.0)
        return curve;

    auto result = curve;

    // The first point at or above 50 Hz sets everything below it: on a grid of 20, 40, 60 the
    // first two take the value at 60.
    for (size_t i = 0; i < grid.size(); ++i)
        if (grid[i] >= 50.0)
        {
            for (size_t j = 0; j < i; ++j)
                result[j] = curve[i];

            break;
        }

    return result;
}

Curve interpolateCurves (const std::vector<Curve>& curves, const std::vector<double>& positions, double x)
{
    if (curves.empty())
        return {};

    // The negated comparison also sends a NaN x to the first curve.
    if (curves.size() != positions.size() || curves.size() < 2 || ! (x > positions.front()))
        return curves.front();

    if (x >= positions.back())
        return curves.back();

    for (size_t i = 1; i < positions.size(); ++i)
    {
        if (positions[i] < x)
            continue;

        const auto gap = positions[i] - positions[i - 1];
        // Coinciding positions would divide by zero, so they take the lower curve. With positions
        // 0.5 and 1.0, x = 0.75 gives c = 0.5.
        const auto c = gap <= 1e-12 ? 0.0 : (x - positions[i - 1]) / gap;
        const auto& a = curves[i - 1];
        const auto& b = curves[i];
        Curve result (std::min (a.size(), b.size()));

        for (size_t k = 0; k < result.size(); ++k)
            result[k] = a[k] + (b[k] - a[k]) * c;

        return result;
    }

    return curves.front();
}

Curve curveAtPosition (const ToneControl& control, const Curve& grid, double x)
{
    std::vector<Curve> curves;
    std::vector<double> norms;

    // A curve that doesn't fit the grid is dropped together with its norm, which keeps both lists
    // in step for the interpolation.
    for (const auto& position : control.positions)
        if (position.dbCurve.size() == grid.size())
        {
            curves.push_back (holdCurveEnds (position.dbCurve, control.trusted));
            norms.push_back (position.norm);
        }

    if (curves.empty())
        return {};

    return holdBelow50 (interpolateCurves (curves, norms, x), grid);
}

// Needs a non-empty ascending grid and a curve of the same length. Interpolates over log
// frequency, so 200 Hz lies halfway between 100 and 400.
double curveValueAt (const Curve& curve, const Curve& grid, double hz)
{
    if (hz <= grid.front())
        return curve.front();

    if (hz >= grid.back())
        return curve.back();

    // The two early returns leave hz strictly inside the grid, so both neighbours exist.
    const auto upper = (size_t) (std::upper_bound (grid.begin(), grid.end(), hz) - grid.begin());
    const auto lower = upper - 1;
    const auto span = std::log (grid[upper] / grid[lower]);
    const auto t = span > 0.0 ? std::log (hz / grid[lower]) / span : 0.0;
    return curve[lower] + (curve[upper] - curve[lower]) * t;
}

std::vector<float> curveToFir (const Curve& input, const Curve& grid, double rate, double lo, double hi)
{
    if (input.size() < 2 || input.size() != grid.size() || ! (rate > 0.0))
        return {};

    const auto curve = clipCurve (input, grid, lo, hi);
    double largest = 0.0;

    for (const auto v : curve)
        largest = std::max (largest, std::abs (v));

    // A curve that stays within 0.05 dB of zero yields no filter, the same empty result as invalid
    // input.
    if (! (largest >= 0.05))
        return {};

    std::vector<float> magnitudes (firSize / 2 + 1);

    // Bins run from 0 Hz to half the rate; those outside the grid take the nearest end value.
    for (int i = 0; i <= firSize / 2; ++i)
        magnitudes[(size_t) i] = (float) std::pow (10.0, curveValueAt (curve, grid, i * rate / firSize) / 20.0);

    const auto spectrum = tamsvik::toMinimumPhase (magnitudes, 1.0f);

    if ((int) spectrum.size() != firSize)
        return {};

    tamsvik::RadixTwoFft fft (firSize);
    std::vector<float> impulse (firSize);
    fft.inverseReal (spectrum.data(), impulse.data());
    // Minimum phase gathers the energy at the start, so the first 1024 samples carry most of the
    // response.
    impulse.resize (firLength);

    // Half-cosine fade over the last 256 samples, so the cut leaves no step: factor 1 at 768, 0.5
    // at 896, nearly 0 at 1023.
    for (int i = 768; i < firLength; ++i)
        impulse[(size_t) i] *= (float) ((1.0 + std::cos (pi * (i - 768) / 256.0)) / 2.0);

    return impulse;
}

Curve toneCurveOf (const ToneControl& control, const std::string& label)
{
    const auto grid = control.grid.points < 1 ? Curve() : logGrid (control.grid.loHz, control.grid.hiHz, control.grid.points);
    const auto k = parseShortDecimal (label);

    // The sweep value is the full-scale number: k = 5 with sweep 10 asks for position 0.5, and
    // larger k stops at 1.
    if (control.sweep > 0 && k >= 0)
        return curveAtPosition (control, grid, std::clamp ((double) k / control.sweep, 0.0, 1.0));

    for (const auto& position : control.positions)
        if (position.value == label && position.dbCurve.size() == grid.size())
            return holdBelow50 (holdCurveEnds (position.dbCurve, control.trusted), grid);

    return {};
}

double positionGain (const BlendPosition& position, const BlendControl& record)
{
    return dbToGain (position.dryDb) * dbToGain (record.dryLevelDb);
}

void blendGainsOf (const BlendControl* record, const std::string& label, float& dry, float& wet)
{
    // These also hold for a label that matches nothing: no dry signal, wet at unity.
    dry = 0.0f;
    wet = 1.0f;

    if (record == nullptr)
        return;

    double d = 0.0, w = 1.0;
    const auto k = parseShortDecimal (label);
    const auto& positions = record->positions;

    if (record->sweep < 1 || k < 0)
    {
        for (const auto& p : positions)
            if (p.value == label)
            {
                d = positionGain (p, *record);
                w = dbToGain (p.wetDb);
                break;
            }
    }
    else if (! positions.empty())
    {
        const auto x = std::clamp ((double) k / record->sweep, 0.0, 1.0);

        const auto take = [&] (const BlendPosition& p) { d = positionGain (p, *record); w = dbToGain (p.wetDb); };

        if (x <= positions.front().norm || positions.size() == 1)
            take (positions.front());
        else if (x >= positions.back().norm)
            take (positions.back());
        else
            for (size_t i = 1; i < positions.size(); ++i)
                if (positions[i].norm >= x)
                {
                    // Interpolates linear gains, not dB: halfway between 0 dB and -120 dB the wet
                    // gain is 0.5, where a dB blend would give 0.001.
                    const auto& a = positions[i - 1];
                    const auto& b = positions[i];
                    const auto gap = b.norm - a.norm;
                    const auto t = gap <= 1e-12 ? 0.0 : (x - a.norm) / gap;
                    d = positionGain (a, *record) + (positionGain (b, *record) - positionGain (a, *record)) * t;
                    w = dbToGain (a.wetDb) + (dbToGain (b.wetDb) - dbToGain (a.wetDb)) * t;
                    break;
                }
    }

    // Negative polarity inverts only the dry path, which is why its clamp below is symmetric while
    // wet stays at zero or above.
    if (record->polarity < 0)
        d = -d;

    dry = (float) std::clamp (d, -4.0, 4.0);
    wet = (float) std::clamp (w, 0.0, 4.0);
}

} // namespace quorvane::rigplayer
