/*
 * Turns the lags and fits of a rig into player samples. One group of functions measures how far a
 * model runs ahead of the latest one: lagGap and timedLagGap find the gap, rawDelayOf returns it
 * unrounded, and delayOfModel rounds and limits it. lagOf instead gives a model's own lag, where a
 * fit takes the place of the table entry. These functions keep no state; LagBase does, comparing
 * each new table with the one it stored last. Its current device must be set before update, which
 * both compares and stores it.
 */
#include "capture/block/DelayAlignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::rigplayer
{

namespace
{
// Limits before rounding, because converting a double beyond the int range is undefined.
int roundToInt32 (double v) noexcept
{
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();

    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();

    return static_cast<int> (std::lround (v));
}

double ratioOf (double numerator, double denominator) noexcept
{
    // An unknown rate on either side gives 1, which leaves a lag unscaled instead of turning it
    // into zero or infinity.
    return numerator > 0.0 && denominator > 0.0 ? numerator / denominator : 1.0;
}
} // namespace

double effectiveModelRate (double rate) noexcept
{
    return rate > 0.0 ? rate : 48000.0;
}

int lagGap (const CleanMatchSet& set, const std::string& key)
{
    const auto it = set.listedLags.find (key);

    // An unlisted model gets no delay. With lags of 10 and 25 listed, the first has a gap of 15
    // and the second 0.
    if (it == set.listedLags.end())
        return 0;

    int largest = std::numeric_limits<int>::min();
    for (const auto& [k, lag] : set.listedLags)
        largest = std::max (largest, lag);

    // Widened first, since the difference between two ints may not fit in an int.
    const auto gap = static_cast<long long> (largest) - it->second;
    return gap > 0 ? static_cast<int> (std::min<long long> (gap, std::numeric_limits<int>::max())) : 0;
}

double timedLagGap (const CleanMatchSet& set, const std::string& key, double playerRate, const RateLookup& rateOf)
{
    const auto it = set.explicitLags.find (key);

    if (it == set.explicitLags.end() || playerRate <= 0.0)
        return 0.0;

    // Lags at different model rates can only be compared as seconds. With the player at 48 kHz, 48
    // samples at 96 kHz is 0.5 ms and 48 samples at 48 kHz is 1 ms, so the first model is 24
    // player samples early. A model without a known rate is timed at the player's.
    const auto timeOf = [&] (const std::string& k, int lag)
    {
        const auto r = rateOf ? rateOf (k) : 0.0;
        return lag / (r > 0.0 ? r : playerRate);
    };

    double latest = -std::numeric_limits<double>::infinity();
    for (const auto& [k, lag] : set.explicitLags)
        latest = std::max (latest, timeOf (k, lag));

    return (latest - timeOf (key, it->second)) * playerRate;
}

int lagOf (const CleanMatchSet& set, const std::string& key, double playerRate, double modelRate, int lagBase, int inputOffset)
{
    double g;

    // An explicit lag is used as it stands; the lag base is added only to a listed lag, or to the
    // 0 of an unlisted model.
    if (const auto e = set.explicitLags.find (key); e != set.explicitLags.end())
        g = e->second;
    else
    {
        const auto l = set.listedLags.find (key);
        g = static_cast<double> (l != set.listedLags.end() ? l->second : 0) + lagBase;
    }

    const auto h = set.referenceRate > 0.0 ? set.referenceRate : modelRate;
    const auto scale = ratioOf (playerRate, h);

    const auto fit = set.fitted.find (key);

    // With the player at 96 kHz, a reference rate of 48 kHz, a listed lag of 10, a base of 2 and
    // an offset of 3, the result is (3 + 12) * 2 = 30.
    if (fit == set.fitted.end())
        return roundToInt32 ((inputOffset + g) * scale);

    const auto q = fit->second.rate;
    // A fit replaces both the table lag and the base, and scales by the rate it was measured at;
    // the input offset keeps the table's scale. In the example above, a fitted lag of 20 at 48 kHz
    // gives 20 * 2 + 3 * 2 = 46.
    const auto a = q > 0.0 ? (playerRate > 0.0 ? playerRate / q : 1.0) : scale;
    return roundToInt32 (fit->second.lag * a + inputOffset * scale);
}

double rawDelayOf (const CleanMatchSet& set, const std::string& key, double playerRate, double recordedRate,
                   const RateLookup& rateOf)
{
    if (set.perModelRate)
        return timedLagGap (set, key, playerRate, rateOf);

    const auto m = effectiveModelRate (std::isnan (recordedRate) ? 0.0 : recordedRate);
    return lagGap (set, key) * ratioOf (playerRate, set.referenceRate > 0.0 ? set.referenceRate : m);
}

int delayOfModel (const CleanMatchSet& set, const std::string& key, double playerRate, double stageModelRate,
                  const RateLookup& rateOf)
{
    const auto c = effectiveModelRate (stageModelRate);

    if (! set.perModelRate)
    {
        const auto ratio = ratioOf (playerRate, set.referenceRate > 0.0 ? set.referenceRate : c);
        // A gap of 30 at 48 kHz becomes 60 samples for a 96 kHz player; a gap of 100 would be 200
        // and stops at 128.
        return static_cast<int> (std::clamp<long long> (std::llround (lagGap (set, key) * ratio), 0, 128));
    }

    if (playerRate <= 0.0)
        return 0;

    // For the model asked about, the rate of the stage that plays it overrides the lookup; the
    // other models keep theirs.
    const RateLookup ownRate = [&] (const std::string& k) { return k == key ? c : (rateOf ? rateOf (k) : 0.0); };
    const auto f = timedLagGap (set, key, playerRate, ownRate);
    // Large values are caught before llround, whose result is unspecified when it does not fit.
    return f >= 128.0 ? 128 : static_cast<int> (std::clamp<long long> (std::llround (f), 0, 128));
}

float allpassCoefficient (double cornerHz, double playerRate) noexcept
{
    // Written as a negated condition so that a NaN also ends up here. The limit of 0.49 keeps the
    // corner away from half the rate, where the tangent grows without bound.
    if (! (cornerHz > 0.0 && playerRate > 0.0 && cornerHz < 0.49 * playerRate))
        return 1.0f;

    const auto w = std::tan (3.14159265358979323846 * cornerHz / playerRate);
    // A corner at a quarter of the rate gives w = 1 and a coefficient of 0; lower corners move it
    // towards -1.
    return static_cast<float> ((w - 1.0) / (w + 1.0));
}

void LagBase::store (const CleanMatchSet& set)
{
    storedDevice = currentDevice;
    storedReferenceKey = set.referenceKey;
    storedReferenceRate = set.referenceRate;
    storedLags = set.listedLags;
}

void LagBase::update (const CleanMatchSet& set, bool compareLags)
{
    // A requested store takes the new table as the starting point and leaves the base alone. The
    // request stays pending through updates that do not compare lags.
    if (storeNext)
    {
        if (compareLags)
        {
            storeNext = false;
            store (set);
        }

        return;
    }

    const bool deviceChanged = compareLags && storedDevice != currentDevice;
    const bool sameRate = set.referenceRate == storedReferenceRate;
    // Looks up the previously stored reference model in the new table: r is the lag that old
    // reference has now.
    const auto reference = set.listedLags.find (storedReferenceKey);
    const bool present = reference != set.listedLags.end() && sameRate;
    const auto r = reference != set.listedLags.end() ? reference->second : 0;

    if (deviceChanged)
    {
        base = 0;
        store (set);
        return;
    }

    bool changed;

    if (compareLags)
    {
        if (set.referenceKey == storedReferenceKey && sameRate && set.listedLags == storedLags)
        {
            store (set);
            return;
        }

        const auto storedReference = storedLags.find (storedReferenceKey);
        // Equal sizes, together with finding every stored key below, mean that both tables list
        // the same models.
        bool sameRelative = reference != set.listedLags.end() && storedReference != storedLags.end()
                            && storedLags.size() == set.listedLags.size();

        for (const auto& [key, lag] : storedLags)
        {
            if (! sameRelative)
                break;

            const auto it = set.listedLags.find (key);
            // Compares lags relative to the old reference. Stored lags of 0 and 12 match new ones
            // of 40 and 52, since 52 - 40 = 12 - 0.
            sameRelative = it != set.listedLags.end() && it->second - r == lag - storedReference->second;
        }

        changed = ! present || ! sameRelative;
    }
    else
    {
        if (set.referenceKey == storedReferenceKey && sameRate)
        {
            store (set);
            return;
        }

        // Without the comparison, it is enough that the old reference is still listed and the rate
        // is the same.
        changed = ! present;
    }

    // Offsets the old reference's new lag. In the example above a base of 0 becomes -40, so lag
    // plus base is still 0 and 12. A table that changed in any other way, or a base beyond 2048
    // either way, starts again from 0.
    const auto e = static_cast<long long> (base) - r;
    base = (changed || e < -2048 || e > 2048) ? 0 : static_cast<int> (e);
    store (set);
}

} // namespace quorvane::rigplayer
