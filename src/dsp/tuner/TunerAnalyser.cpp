/*
 * Turns a stream of audio samples into a tuning verdict for each string. Samples are low-passed
 * and decimated to roughly 2400 Hz into a circular buffer, while the smoothed energy of a
 * high-passed copy reveals plucks. Once enough signal has followed a pluck, the whole stretch and
 * its two halves are each transformed, searched for peaks and fitted, and finish() keeps the
 * measured strings on which all three agree. feed() drives this path, and analyse() advances it
 * stage by stage under a work budget, so one analysis may span several calls. The stages hand data
 * on through shared members, so their order matters.
 */
#include "TunerAnalyser.h"

#include "StringFit.h"
#include "TunerFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace tamsvik
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // findTuning() relies on the row order: guitar in rows 0 to 3, bass in rows 4 to 8. A new row
    // means changing its bounds and the array sizes too. Unused note slots must come last, because
    // loops stop at stringCount.
    const std::array<Tuning, 9> tunings { {
        { "guitar", "Guitar standard", 6, { 40, 45, 50, 55, 59, 64 } },
        { "guitar-drop-d", "Guitar drop D", 6, { 38, 45, 50, 55, 59, 64 } },
        { "guitar-half-down", "Guitar half step down", 6, { 39, 44, 49, 54, 58, 63 } },
        { "guitar-whole-down", "Guitar whole step down", 6, { 38, 43, 48, 53, 57, 62 } },
        { "bass-4", "Bass 4 strings", 4, { 28, 33, 38, 43, 0, 0 } },
        { "bass-5", "Bass 5 strings", 5, { 23, 28, 33, 38, 43, 0 } },
        { "bass-6", "Bass 6 strings", 6, { 23, 28, 33, 38, 43, 48 } },
        { "bass-drop-d", "Bass drop D", 4, { 26, 33, 38, 43, 0, 0 } },
        { "bass-half-down", "Bass half step down", 4, { 27, 32, 37, 42, 0, 0 } },
    } };

    /** The Goertzel magnitude of one frequency over a stretch of samples. */
    double toneMagnitude (const float* x, int n, double cyclesPerSample)
    {
        // The result is not divided by n: a steady tone of amplitude a gives about a × n / 2, so
        // thresholds must scale with the number of samples.
        const auto w = 2.0 * pi * cyclesPerSample, coefficient = 2.0 * std::cos (w);
        double s1 = 0.0, s2 = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const auto s = x[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s;
        }

        // Rounding can push the difference slightly below zero, which would make the square root
        // NaN.
        return std::sqrt (std::max (0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2));
    }
}

const std::array<Tuning, 9>& tuningTable() noexcept { return tunings; }

const Tuning& findTuning (const std::string& id, bool bassProduct) noexcept
{
    const auto first = bassProduct ? 4u : 0u, last = bassProduct ? 9u : 4u;

    for (auto i = first; i < last; ++i)
        if (id == tunings[i].id)
            return tunings[i];

    return tunings[first];
}

double TunerAnalyser::Biquad::process (double x) noexcept
{
    // Transposed direct form II. z1 must be updated before z2, since it needs the z2 of the
    // previous sample.
    const auto y = f.b0 * x + z1;
    z1 = f.b1 * x - f.a1 * y + z2;
    z2 = f.b2 * x - f.a2 * y;
    return y;
}

TunerAnalyser::TunerAnalyser()
    : stringFit (std::make_unique<StringFit> (*this))
{
    // setup() ends in setTuning(), which needs a valid string count and notes, so a row is put in
    // place first.
    tuning = tunings[0];
    clearStrings();
    clearTrackers();
    setup (48000.0);
    lastRate = 0.0;   // the first feed still runs setup
    followTuning ({}, 440.0f, false);
}

// Defined here because the header only forward-declares StringFit, and unique_ptr needs the
// complete type to delete it.
TunerAnalyser::~TunerAnalyser() = default;

void TunerAnalyser::followTuning (const std::string& tuningId, float referenceIn, bool bassProduct)
{
    const auto& row = findTuning (tuningId, bassProduct);

    // Compares the id of the row found, not the id asked for. An empty id and "guitar" both lead
    // to row 0, so switching between them does not cancel a running analysis.
    if (haveTuning && lastTuningId == row.id && lastReference == referenceIn)
        return;

    haveTuning = true;
    lastTuningId = row.id;
    lastReference = referenceIn;
    tuning = row;
    tuning.stringCount = std::clamp (tuning.stringCount, 1, 6);
    referenceHz = referenceIn > 0.0f ? referenceIn : 440.0;
    setTuning();
}

void TunerAnalyser::setTuning()
{
    // MIDI note 69 is the reference pitch. Note 40 at 440 Hz gives 2^(-29/12) × 440 = 82.41 Hz.
    // Empty slots hold note 0 and come out near 8.18 Hz, so code below must stay within the used
    // strings.
    for (size_t i = 0; i < 6; ++i)
        stringHz[i] = std::pow (2.0, (tuning.notes[i] - 69) / 12.0) * referenceHz;

    const auto used = (size_t) tuning.stringCount;
    std::iota (stringOrder.begin(), stringOrder.end(), 0);
    // Holds string indices from low to high pitch; strings of equal pitch keep their table order.
    std::stable_sort (stringOrder.begin(), stringOrder.begin() + (long) used,
                      [this] (int a, int b) { return stringHz[(size_t) a] < stringHz[(size_t) b]; });

    const auto highestString = *std::max_element (stringHz.begin(), stringHz.begin() + (long) used);
    // Standard guitar: the top string is 329.63 Hz, so highestHz is about 748.6 and the second
    // term of limitHz 880.9, which the low-pass corner of 864 Hz caps at a 2400 Hz rate.
    // Four-string bass: 98 Hz gives about 222.6 and a limit of 275.9, below the cap.
    highestHz = 2.0 * highestString * std::pow (2.0, 2.2 / 12.0);
    limitHz = std::min (0.36 * decimatedRate, highestHz * 1.15 + 20.0);

    // A running analysis has been measured against the old targets, so its remaining stages must
    // not publish.
    cancelAnalysis();
    results.resultCount = tuning.stringCount;

    for (size_t i = 0; i < 6; ++i)
    {
        auto& s = results.strings[i];
        s = {};
        s.targetHz = static_cast<float> (stringHz[i]);
        s.levelDb = -200.0f;
    }
}

void TunerAnalyser::setup (double rate)
{
    inputRate = std::max (rate, 8000.0);
    // The decimation is a whole number, so the decimated rate varies: 48000 Hz gives 20 and 2400
    // Hz, 44100 Hz gives 18 and 2450 Hz. Durations are therefore derived from decimatedRate.
    const auto ratio = static_cast<int> (std::lround (inputRate / 2400.0));
    decimation = ratio < 2 ? 1 : ratio;
    decimatedRate = inputRate / decimation;

    const double lowpassDivisors[] { 1.01959116, 1.20268978, 1.79995244, 5.1258309 };
    // The four sections run in series with their corner at 0.36 of the decimated rate, below its
    // Nyquist limit of 0.5, to damp what would otherwise fold back when samples are dropped.
    // Building them anew also clears their state.
    for (size_t k = 0; k < 4; ++k)
        lowpass[k] = Biquad { butterworthSection (false, 0.36 * decimatedRate, inputRate, lowpassDivisors[k]) };

    highpass = Biquad { butterworthSection (true, std::min (0.2 * inputRate, 1000.0), inputRate, 1.41421356) };

    // One-pole smoothing with time constants of 8 ms for the pluck energy and 50 ms for the signal
    // power, both counted in decimated samples.
    energyCoef = 1.0 - std::exp (-1.0 / (0.008 * decimatedRate));
    powerCoef = 1.0 - std::exp (-1.0 / (0.05 * decimatedRate));

    // At 2400 Hz a pluck step is 24 samples (10 ms), the shortest window 2400 (1 s), the settling
    // time 600 (0.25 s) and the gap between analyses 480 (0.2 s).
    const auto step = static_cast<int> (std::lround (0.01 * decimatedRate));
    pluckStep = step < 5 ? 4 : step;
    minSpan = static_cast<int> (std::lround (decimatedRate));
    settle = static_cast<int> (std::lround (0.25 * decimatedRate));
    spacing = static_cast<int> (std::lround (0.2 * decimatedRate));

    decimated.assign ((size_t) decimatedSize, 0.0f);
    readBuffer.assign ((size_t) TunerRing::maxRead, 0.0f);
    fftA.assign ((size_t) fftSize, {});
    fftB.assign ((size_t) fftSize, {});
    twiddles.resize ((size_t) fftSize / 2);
    for (size_t k = 0; k < twiddles.size(); ++k)
        twiddles[k] = std::polar (1.0, -2.0 * pi * (double) k / fftSize);
    magnitudes.assign ((size_t) fftSize / 2 + 1, 0.0);
    powerScratch.reserve ((size_t) fftSize / 2 + 1);
    humScratch.reserve ((size_t) std::lround (0.5 * decimatedRate) + 1);
    peaks.reserve ((size_t) maxPeaks);

    // Keeps the rate as given, not the clamped inputRate, because feed() compares it with the rate
    // it receives. Storing the clamped value would rerun setup on each feed below 8000 Hz.
    lastRate = rate;
    resetTracking();
    // Must follow the new decimatedRate, since limitHz is capped by it.
    setTuning();
}

void TunerAnalyser::resetTracking()
{
    for (auto& f : lowpass)
        f.z1 = f.z2 = 0.0;
    highpass.z1 = highpass.z2 = 0.0;
    decimationCounter = 0;
    highEnergySum = 0.0;
    energy1 = energy2 = power = powerMax = 0.0;
    pluckHistory.fill (0.0);
    pluckHistoryCount = 0;
    plucked = false;
    havePluck = false;
    pluckAt = 0;
    pluckCount = 0;
    decimatedCount = 0;
    lastHumAt = 0;
    analysis = {};
    everStarted = false;
    lastStart = 0;
    humHz = 0.0;
    humHarmonics = 0;
    // Makes the next feed() place its read position afresh instead of reading on from the old one.
    started = false;

    results.resultCount = tuning.stringCount;
    for (size_t i = 0; i < 6; ++i)
    {
        results.strings[i].levelDb = -200.0f;
        results.strings[i].targetHz = static_cast<float> (stringHz[i]);
    }
}

void TunerAnalyser::clearStrings() noexcept
{
    results.strings.fill (StringResult {});
}

void TunerAnalyser::clearTrackers() noexcept
{
    analysis.decayRates = {};
    analysis.shared = {};
}

// Fits c and B by four Gauss-Newton steps, each item weighted by 1 / variance, so a used item
// needs a variance above zero. A Gaussian prior draws B towards 1e-4, and B is held within 0 to
// 0.003. For scale, B = 1e-4 at x = 100 raises y by 0.5 × ln (1.01) = 0.004975, about 8.6 cents if
// y is the natural log of a frequency.
TunerAnalyser::FitResult TunerAnalyser::fitStretch (const FitItem* items, int count) noexcept
{
    constexpr double priorMean = 1e-4, priorVariance = 4e-8, maxB = 0.003;
    FitResult result;

    // For a given B the best c is the weighted mean of what remains of y once the stretch term is
    // taken off.
    const auto meanOfY = [&] (double B, double& weights)
    {
        double sum = 0.0;
        weights = 0.0;

        for (int i = 0; i < count; ++i)
            if (items[i].used)
            {
                const auto w = 1.0 / items[i].variance;
                sum += w * (items[i].y - 0.5 * std::log1p (B * items[i].x));
                weights += w;
            }

        return weights > 0.0 ? sum / weights : 0.0;
    };

    double B = priorMean, weights = 0.0;
    auto c = meanOfY (B, weights);

    // No used item means no fit. Written as a negation so that NaN weights are refused as well.
    if (! (weights > 0.0))
        return result;

    double HBB = 0, Hcc = 0, HcB = 0, det = 0;
    bool fixed = false;

    for (int iteration = 0; iteration < 4; ++iteration)
    {
        double gB = (B - priorMean) / -priorVariance, gc = 0.0;
        // The prior's share keeps the system solvable when the items cannot tell c from B. With a
        // single item of weight w the data terms cancel and det is w / priorVariance, still above
        // zero.
        HBB = 1.0 / priorVariance;
        Hcc = HcB = 0.0;

        for (int i = 0; i < count; ++i)
        {
            if (! items[i].used)
                continue;

            const auto& item = items[i];
            const auto w = 1.0 / item.variance;
            const auto r = item.y - c - 0.5 * std::log1p (B * item.x);
            // The slope of the model with respect to B, at the current B.
            const auto J = 0.5 * item.x / (1.0 + B * item.x);
            gB += r * J * w;
            HBB += J * J * w;
            gc += r * w;
            Hcc += w;
            HcB += J * w;
        }

        det = HBB * Hcc - HcB * HcB;

        if (! (det > 0.0))
            return {};

        B += (gB * Hcc - gc * HcB) / det;

        if (B >= 0.0 && B <= maxB)
        {
            c += (gc * HBB - gB * HcB) / det;
            fixed = false;
        }
        else
        {
            // The joint step for c belongs to the B that was just rejected, so c is worked out
            // again for the clamped B.
            B = B < 0.0 ? 0.0 : maxB;
            c = meanOfY (B, weights);
            fixed = true;
        }
    }

    result.valid = true;
    result.c = c;
    result.B = B;

    // A B held at its bound counts as known: only c has a variance, and the other two stay zero.
    // Otherwise the variances come from the inverse of the 2 × 2 matrix.
    if (fixed)
    {
        result.varianceC = 1.0 / Hcc;
    }
    else
    {
        result.varianceC = HBB / det;
        result.covarianceCB = -HcB / det;
        result.varianceB = Hcc / det;
    }

    return result;
}

void TunerAnalyser::feedAndChoose (const TunerRing& ring, double rate, double floorDb, int displayMode)
{
    feed (ring, rate, floorDb);

    if (displayMode != 3)
        return;

    int measured = 0;
    for (int i = 0; i < results.resultCount; ++i)
        if (results.strings[(size_t) i].state >= 2)
            ++measured;

    // Without a result or a measured string, the earlier choice stands.
    if (results.windowMs > 0.0f && measured > 0)
    {
        if (! decided || results.pluckCount != decidedPluckCount)
        {
            decided = true;
            decidedPluckCount = results.pluckCount;
            shown = measured >= 2;
        }
        else
        {
            // Within one pluck the choice can only move to the chord view. If successive results
            // measure one, two and one strings, the view goes from needle to chord and stays there
            // until a result from another pluck.
            shown = shown || measured >= 2;
        }
    }

    polyActive = shown;
}

void TunerAnalyser::feed (const TunerRing& ring, double rate, double floorDb)
{
    polyActive = true;
    chordFlags = true;

    if (rate <= 0.0)
        return;

    if (rate != lastRate)
        setup (rate);

    // Spares the power function on ticks where the floor has not moved; -60 dB gives an amplitude
    // of 0.001.
    if (! haveFloor || floorDb != lastFloor)
    {
        floorAmplitude = std::pow (10.0, floorDb / 20.0);
        lastFloor = floorDb;
        haveFloor = true;
    }

    const auto firstRead = ! started;
    if (firstRead)
    {
        const auto written = static_cast<uint32_t> (ring.written());
        // Begins at most maxRead samples behind the writer, or at position 0 when fewer have been
        // written.
        readerPosition = static_cast<int32_t> (written - std::min<uint32_t> ((uint32_t) TunerRing::maxRead, written));
        started = true;
    }

    int32_t skipped = 0;
    const auto n = ring.read (readerPosition, readBuffer.data(), TunerRing::maxRead, skipped);

    // Lost samples leave a splice in the decimated buffer. Marking it like a pluck keeps later
    // windows clear of it, but pluckCount stays put because nothing new was played. On the first
    // read there is no earlier signal to splice.
    if (skipped > 0 && ! firstRead)
    {
        pluckAt = decimatedCount;
        plucked = true;
        cancelAnalysis();
    }

    push (readBuffer.data(), n);
    analyse();
    fed = true;
}

void TunerAnalyser::closeTick()
{
    chordFlags = false;

    if (fed)
    {
        resetTracking();
        fed = false;
    }
}

void TunerAnalyser::push (const float* samples, int count)
{
    for (int i = 0; i < count; ++i)
    {
        double d = samples[i];
        // The filters must see each input sample to keep their state right, although only one
        // output in every decimation is stored.
        for (auto& f : lowpass)
            d = f.process (d);

        const auto h = highpass.process (samples[i]);
        highEnergySum += h * h;

        if (++decimationCounter == decimation)
        {
            pushDecimated (d, highEnergySum / decimation);
            decimationCounter = 0;
            highEnergySum = 0.0;
        }
    }
}

void TunerAnalyser::pushDecimated (double d, double highEnergy)
{
    // decimatedCount keeps growing and serves as the clock; only the index wraps. At 2400 Hz the
    // buffer holds about 6.8 s.
    decimated[(size_t) (decimatedCount % decimatedSize)] = static_cast<float> (d);
    ++decimatedCount;

    energy1 += (highEnergy - energy1) * energyCoef;
    energy2 += (energy1 - energy2) * energyCoef;
    power += (d * d - power) * powerCoef;
    powerMax = std::max (powerMax, power);

    if (decimatedCount % (uint64_t) pluckStep == 0)
        detectPluck();
}

void TunerAnalyser::detectPluck()
{
    const auto value = energy2;
    double previousMax = 0.0;
    for (int i = 0; i < pluckHistoryCount; ++i)
        previousMax = std::max (previousMax, pluckHistory[(size_t) i]);

    // The mean power of a sine at 3 % of the floor amplitude. A floor of 0.001 gives 0.5 × (3e-5)²
    // = 4.5e-10.
    const auto threshold = 0.5 * (0.03 * floorAmplitude) * (0.03 * floorAmplitude);
    // A pluck is a rise to more than twice the highest of the last 15 values, about 150 ms. The
    // history must be full, so the first sound after a reset does not count, and the test comes
    // before the new value is stored, or it would be compared with itself.
    const auto isPluck = pluckHistoryCount == (int) pluckHistory.size() && value > 2.0 * previousMax && value > threshold;

    if (pluckHistoryCount == (int) pluckHistory.size())
        std::rotate (pluckHistory.begin(), pluckHistory.begin() + 1, pluckHistory.end());
    else
        ++pluckHistoryCount;
    pluckHistory[(size_t) pluckHistoryCount - 1] = value;

    if (! isPluck)
        return;

    const auto recent = (uint64_t) std::lround (0.15 * decimatedRate);

    // Detections less than 150 ms after the previous one belong to the same pluck. pluckAt still
    // moves with each of them, so the settling time runs from the last.
    if (! (havePluck && decimatedCount - pluckAt < recent))
    {
        ++pluckCount;
        // The half second behind a fresh pluck is mostly what sounded before it. This must come
        // before powerMax is lowered, because estimateHum() judges quiet by comparing power with
        // powerMax.
        estimateHum();

        if (decimatedCount > recent)
            powerMax = power;
    }

    havePluck = true;
    plucked = true;
    pluckAt = decimatedCount;
}

void TunerAnalyser::estimateHum()
{
    // Set even when the estimate is given up below, so analyse() tries again after a second and
    // not on each call. An early return keeps the previous hum values.
    lastHumAt = decimatedCount;

    // Only a quiet, steady stretch tells the mains apart from the strings.
    const auto length = static_cast<int> (std::lround (0.5 * decimatedRate));
    // The current power must lie at least 35 dB below the highest since powerMax was last lowered.
    if (decimatedCount < (uint64_t) length || length < 16 || power > std::pow (10.0, -3.5) * powerMax)
        return;

    auto& stretch = humScratch;
    stretch.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
        stretch[(size_t) i] = decimated[(size_t) ((decimatedCount - (uint64_t) length + (uint64_t) i) % decimatedSize)];

    double energyA = 0.0, energyB = 0.0;
    for (int i = 0; i < length / 2; ++i)
        energyA += stretch[(size_t) i] * stretch[(size_t) i];
    for (int i = length / 2; i < length; ++i)
        energyB += stretch[(size_t) i] * stretch[(size_t) i];

    // The halves must match within 0.25 dB, which rules out a decaying string: an energy ratio of
    // 1.06 is already 0.253 dB. The zero checks protect the logarithm.
    if (energyA <= 0.0 || energyB <= 0.0 || std::abs (10.0 * std::log10 (energyA / energyB)) > 0.25)
        return;

    int bestCount = 0;
    double bestEnergy = 0.0, bestFundamental = 0.0;
    uint32_t bestMask = 0;

    for (const double mains : { 50.0, 60.0 })
    {
        int found = 0;
        double foundEnergy = 0.0, weightedSum = 0.0, weights = 0.0;
        uint32_t mask = 0;

        for (int k = 1; k <= 20 && k * mains <= limitHz; ++k)
        {
            const auto f = k * mains / decimatedRate;
            const auto side = 0.3 * k / decimatedRate + 2.0 / length;
            const auto threshold = 0.25 * floorAmplitude * 0.25 * length;
            bool inBoth = true;
            double energy = 0.0;

            for (int h = 0; h < 2 && inBoth; ++h)
            {
                const auto* x = stretch.data() + h * (length / 2);
                const auto n = length / 2;
                const auto peak = toneMagnitude (x, n, f);
                const auto local = 0.5 * (toneMagnitude (x, n, f - side) + toneMagnitude (x, n, f + side));
                // In both halves the tone must stand 10 dB above the mean of its two neighbours
                // and exceed an amplitude of one eighth of the floor: toneMagnitude() gives a ×
                // length / 4 here, against 0.03125 × floor × length.
                inBoth = peak > 3.16 * local && peak > threshold * 0.5;
                energy += peak * peak;
            }

            if (! inBoth)
                continue;

            ++found;
            foundEnergy += energy;
            // Bit k - 1 stands for harmonic k, so harmonics 1 and 3 give 5.
            mask |= 1u << (k - 1);

            // Where the harmonic really lies, from a parabola through three nearby tones.
            const auto delta = 0.25 / length;
            // The denominator is kept below zero, as at a true maximum, so a flat or upturned
            // curve cannot divide by zero. The clamp limits the correction to one delta, 0.5 Hz
            // for 1200 samples at 2400 Hz.
            const auto offset = std::clamp (0.5 * (toneMagnitude (stretch.data(), length, f - delta) - toneMagnitude (stretch.data(), length, f + delta))
                                                / std::min (-1e-30, toneMagnitude (stretch.data(), length, f - delta) - 2.0 * toneMagnitude (stretch.data(), length, f)
                                                                        + toneMagnitude (stretch.data(), length, f + delta)),
                                            -1.0, 1.0);
            const auto measured = (f + offset * delta) * decimatedRate;
            // Dividing by k shrinks the frequency error of harmonic k by k, so its weight grows
            // with k².
            const auto weight = (double) k * k * energy;
            weightedSum += weight * measured / k;
            weights += weight;
        }

        // The number of harmonics decides first, since some tones fit both series: 300 Hz is the
        // sixth of 50 and the fifth of 60. Energy only breaks ties.
        if (found > bestCount || (found == bestCount && found > 0 && foundEnergy > bestEnergy))
        {
            bestCount = found;
            bestEnergy = foundEnergy;
            bestMask = mask;
            bestFundamental = weights > 0.0 ? weightedSum / weights : mains;
        }
    }

    humHz = bestCount > 0 ? bestFundamental : 0.0;
    humHarmonics = bestMask;
}

bool TunerAnalyser::startAnalysis()
{
    if (! plucked || decimatedCount < pluckAt + (uint64_t) settle + (uint64_t) minSpan)
        return false;

    if (everStarted && pluckCount == analysis.pluckCount && decimatedCount - lastStart < (uint64_t) spacing)
        return false;

    const auto earliest = pluckAt + (uint64_t) settle;
    // Takes up to the last 4096 samples, but none from the settling time. With a pluck at 10000,
    // settle 600 and minSpan 2400, the first window is 10600 to 13000; at 16000 it runs from
    // 11904.
    auto start = decimatedCount > 4096 ? decimatedCount - 4096 : 0;
    start = std::max (start, earliest);

    if (decimatedCount - start < (uint64_t) minSpan)
        start = decimatedCount - (uint64_t) minSpan;

    analysis = {};
    analysis.running = true;
    analysis.start = start;
    analysis.length = static_cast<int> (decimatedCount - start);
    analysis.pluckCount = pluckCount;
    analysis.startedAt = decimatedCount;
    everStarted = true;
    lastStart = decimatedCount;
    return true;
}

bool TunerAnalyser::analyse()
{
    if (decimatedCount - lastHumAt >= (uint64_t) std::lround (decimatedRate))
        estimateHum();

    // After a new pluck the running window describes the previous sound, so it is dropped.
    if (analysis.running && (analysis.pluckCount != pluckCount || decimatedCount - analysis.startedAt >= (uint64_t) decimatedSize))
        cancelAnalysis();

    if (! analysis.running && ! startAnalysis())
        return false;

    const auto workAtStart = work;

    // The budget is checked between stages, so a stage always runs to its end and can overshoot
    // it, and each call with a running analysis makes some progress.
    while (analysis.running && work - workAtStart < workBudget)
        if (runStage())
            return true;

    return false;
}

int TunerAnalyser::spectrum (uint64_t start, int length)
{
    int n = 1;
    // Padding with zeros to at least twice the length gives finer bins for the peak search, capped
    // at fftSize: 1200 samples use 4096 points, 2400 and 4096 both use 8192.
    while (n < 2 * length)
        n <<= 1;
    n = std::min (n, fftSize);
    length = std::min (length, n);

    double squares = 0.0;
    for (int i = 0; i < n; ++i)
    {
        if (i < length)
        {
            const double x = decimated[(size_t) ((start + (uint64_t) i) % decimatedSize)];
            // Summed before the window is applied, so the level test at the end sees the true RMS.
            squares += x * x;
            const auto window = 0.5 - 0.5 * std::cos (2.0 * pi * i / length);
            fftA[(size_t) i] = { x * window, 0.0 };
        }
        else
        {
            fftA[(size_t) i] = {};
        }
    }

    // In-place radix-2 with the shared twiddle table.
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;

    // Puts the input in bit-reversed order, with j counting up from its top bit. The i < j test
    // swaps each pair once; a second swap would undo the first.
    for (int i = 0, j = 0; i < n; ++i)
    {
        if (i < j)
            std::swap (fftA[(size_t) i], fftA[(size_t) j]);

        int bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
    }

    for (int size = 2; size <= n; size <<= 1)
    {
        // The table is cut for fftSize, so smaller butterflies step through it: size 8 uses each
        // 1024th entry.
        const auto stride = fftSize / size;
        for (int block = 0; block < n; block += size)
            for (int k = 0; k < size / 2; ++k)
            {
                const auto t = twiddles[(size_t) (k * stride)] * fftA[(size_t) (block + k + size / 2)];
                const auto u = fftA[(size_t) (block + k)];
                fftA[(size_t) (block + k)] = u + t;
                fftA[(size_t) (block + k + size / 2)] = u - t;
            }
    }

    // An 8192-point transform adds 2.5 × 8192 × 13 = 266240 to the work counter.
    work += 2.5 * n * bits;

    for (int b = 0; b <= n / 2; ++b)
        magnitudes[(size_t) b] = std::abs (fftA[(size_t) b]);

    spectrumLength = n;
    windowSamples = length;
    // A window with an RMS below the floor is reported as -1, which runStage() takes as too quiet
    // to fit.
    return std::sqrt (squares / std::max (1, length)) < floorAmplitude ? -1 : n;
}

double TunerAnalyser::noiseFloor (int n)
{
    const auto binHz = decimatedRate / n;
    const auto first = std::max (1, static_cast<int> (std::ceil (18.0 / binHz)));
    const auto last = std::min (n / 2, static_cast<int> ((limitHz + 20.0) / binHz));

    // Works on a copy, because nth_element reorders its input and the magnitudes are still needed
    // by later stages.
    auto& values = powerScratch;
    values.clear();
    for (int b = first; b <= last; ++b)
        values.push_back (magnitudes[(size_t) b] * magnitudes[(size_t) b]);

    if (values.empty())
        return 0.0;

    // The 30 % point of the bin powers, not the mean, so a few strong partials hardly lift it. The
    // result is a power, to be compared with squared magnitudes.
    const auto index = (size_t) (0.3 * (double) (values.size() - 1));
    std::nth_element (values.begin(), values.begin() + (long) index, values.end());
    return values[index];
}

void TunerAnalyser::findPeaks (int n, double floorPower)
{
    peaks.clear();
    const auto binHz = decimatedRate / n;
    const auto first = std::max (1, static_cast<int> (std::ceil (18.0 / binHz)));
    // Stops one bin short of the end, and starts at 1 or above, because each peak test reads both
    // neighbours.
    const auto last = std::min (n / 2 - 1, static_cast<int> ((limitHz + 20.0) / binHz));

    for (int b = first; b <= last && (int) peaks.size() < maxPeaks; ++b)
    {
        const auto m = magnitudes[(size_t) b];

        // Strict on the left and loose on the right, so two equal top bins yield one peak, not two
        // or none.
        if (m * m <= 2.0 * floorPower || m <= magnitudes[(size_t) b - 1] || m < magnitudes[(size_t) b + 1])
            continue;

        const auto l = std::log (std::max (magnitudes[(size_t) b - 1], 1e-300));
        const auto c = std::log (std::max (m, 1e-300));
        const auto r = std::log (std::max (magnitudes[(size_t) b + 1], 1e-300));
        const auto curvature = l - 2.0 * c + r;
        // The vertex of a parabola through the three log magnitudes, held to half a bin either
        // way.
        const auto offset = std::abs (curvature) > 1e-12 ? std::clamp (0.5 * (l - r) / curvature, -0.5, 0.5) : 0.0;
        const auto peakLog = c - 0.25 * (l - r) * offset;

        // A Hann-windowed sinusoid of amplitude a peaks at a × length / 4.
        peaks.push_back ({ (b + offset) * binHz, 4.0 * std::exp (peakLog) / std::max (1, windowSamples), 0 });
    }
}

// Each window takes three calls: transform, peaks, fit. The tenth call combines the windows and is
// the only one to return true. The transform and peaks live in members, so a window must be fitted
// before the next is transformed.
bool TunerAnalyser::runStage()
{
    auto& a = analysis;
    const auto half = a.length / 2;
    // The whole stretch, then its halves; an odd sample goes to the second half, so 2401 splits
    // into 1200 and 1201.
    const uint64_t starts[] { a.start, a.start, a.start + (uint64_t) half };
    const int lengths[] { a.length, half, a.length - half };

    if (a.window >= 3)
    {
        finish();
        a.running = false;
        return true;
    }

    const auto w = (size_t) a.window;

    switch (a.stage)
    {
        case 0:
        {
            const auto n = spectrum (starts[w], lengths[w]);

            if (n < 0)
            {
                if (w == 0)
                {
                    a.running = false;   // too quiet: no result
                    return false;
                }

                // With a half missing, finish() can confirm no measured string.
                a.haveWindow[w] = false;
                ++a.window;
                return false;
            }

            a.stage = 1;
            return false;
        }

        case 1:
            findPeaks (spectrumLength, noiseFloor (spectrumLength));
            a.stage = 2;
            return false;

        default:
        {
            auto& record = a.windows[w];
            record = {};
            record.resultCount = tuning.stringCount;

            stringFit->run (noiseFloor (spectrumLength), w == 0 ? 0.5 : 1.415, record, a.decayRates[w], w == 0 ? &a.shared : nullptr);

            a.haveWindow[w] = true;
            a.stage = 0;
            ++a.window;
            return false;
        }
    }
}

void TunerAnalyser::finish()
{
    auto& a = analysis;
    auto& whole = a.windows[0];
    int staying = 0;

    for (int s = 0; s < tuning.stringCount; ++s)
    {
        auto& r0 = whole.strings[(size_t) s];

        if (r0.state < 2)
            continue;

        const auto& r1 = a.windows[1].strings[(size_t) s];
        const auto& r2 = a.windows[2].strings[(size_t) s];
        // Strings that share partials are harder to separate, so they may differ by 2 cents
        // instead of 1.
        const auto tolerance = a.shared[(size_t) s] ? 2.0 : 1.0;
        const auto d1 = a.decayRates[1][(size_t) s], d2 = a.decayRates[2][(size_t) s];
        const auto meanHalves = (r1.cents + r2.cents) / 2.0;
        // Combines the gap between the halves, the fit's own uncertainty and the gap between whole
        // and halves. Halves of 3.0 and 3.4, a whole of 3.3 and an uncertainty of 0.2 give √(0.16
        // + 0.04 + 0.01) = 0.46, within the limit of 0.5.
        const auto d = std::sqrt (std::pow (r1.cents - r2.cents, 2.0) + std::pow (r0.uncertaintyCents, 2.0) + std::pow (r0.cents - meanHalves, 2.0));

        const auto stays = a.haveWindow[1] && a.haveWindow[2] && r1.state >= 2 && r2.state >= 2
                           && std::abs (r1.cents - r2.cents) <= tolerance
                           && std::abs (r0.cents - meanHalves) <= tolerance
                           && std::abs (d1 - d2) <= 0.3 && d2 - d1 <= 0.1
                           && d <= tolerance / 2.0
                           && std::sqrt (r1.uncertaintyCents * r1.uncertaintyCents + r2.uncertaintyCents * r2.uncertaintyCents) <= 0.7 * tolerance;

        if (stays)
        {
            r0.uncertaintyCents = static_cast<float> (d);
            ++staying;
        }
        else
        {
            // An unconfirmed measurement drops to silent, not to state 1; its target and level are
            // kept.
            r0.state = 0;
            r0.flags = {};
            r0.cents = r0.frequencyHz = r0.uncertaintyCents = 0.0f;
        }
    }

    whole.resultCount = tuning.stringCount;
    whole.singleString = staying == 1;
    whole.windowMs = static_cast<float> (a.length * 1000.0 / decimatedRate);
    // Counted on the decimated clock, which resetTracking() sets back to zero.
    whole.endSeconds = (double) (a.start + (uint64_t) a.length) / decimatedRate;
    whole.pluckCount = a.pluckCount;
    // Replaces the published result in one go; its windowMs above zero is what tells
    // feedAndChoose() that a result exists.
    results = whole;
}

} // namespace tamsvik
