/*
 * Mixes the signal down at harmonics 1, 2 and 4 of a target note, low-passes the result and turns
 * its phase movement into a display phase and a drift rate. On each tick the needle reading picks
 * the target first, then the new ring samples pass one by one through the level gate and the
 * demodulators. Gate and demodulators share sampleCount and both decide at its multiples of 16.
 * Without a locked note the samples are consumed but only move the oscillators on.
 */
#include "StrobeDisplay.h"

#include "PitchTracker.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{
namespace
{
    constexpr double twoPi = 6.283185307179586476925;

    // Rounding down makes negative input wrap upwards, so -0.25 gives 0.75; a flat string needs
    // this when it turns the display phase backwards.
    double frac (double x) noexcept { return x - std::floor (x); }

    // Leaves phase, drift and displayPhase alone, so the picture stands still instead of jumping
    // when the filters start again.
    void clearDemodulator (StrobeDisplay::Partial& p) noexcept
    {
        p.lowRe.fill (0.0);
        p.lowIm.fill (0.0);
        p.prevRe = p.prevIm = p.magnitude = 0.0;
        p.lockCount = 0;
        p.locked = false;
        p.driftRate = 0.0;
        p.relLevel = 0.0f;
    }

    void setOscillator (StrobeDisplay::Partial& p) noexcept
    {
        p.oscCos = std::cos (twoPi * p.phase);
        p.oscNegSin = -std::sin (twoPi * p.phase);
    }
}

void StrobeDisplay::reset() noexcept
{
    note = -1;
    reference = 0.0f;
    targetHz = 0.0;
    peakMagnitude = 0.0;
    envFast = floorTrack = energyAcc = envSlow = dipLevel = 0.0;
    dipCount = 0;
    gateOpen = dipped = false;
    locked = false;
    restart = true;
    running = false;
    sampleCount = 0;
    settleSamples = 0;
    partials.fill (Partial {});
}

void StrobeDisplay::advance (int samples) noexcept
{
    sampleCount += static_cast<uint32_t> (samples);

    for (auto& p : partials)
    {
        if (! p.active)
            continue;

        // Reducing the product before adding it keeps the sum below 2 even for a long gap.
        p.phase = frac (p.phase + frac (samples * p.step));
        setOscillator (p);
    }

    clear();
    envFast = floorTrack = energyAcc = envSlow = dipLevel = 0.0;
    gateOpen = dipped = false;
    dipCount = 0;
}

void StrobeDisplay::clear() noexcept
{
    peakMagnitude = 0.0;

    for (auto& p : partials)
        clearDemodulator (p);
}

void StrobeDisplay::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    // Applied once per 16 samples, this makes 10^-1.5 per second, a fall of 30 dB per second at
    // any sample rate.
    decay = std::pow (10.0, -24.0 / rate);
    fastCoef = 1.0 - std::exp (-16.0 / (0.005 * rate));
    slowCoef = 1.0 - std::exp (-16.0 / (0.02 * rate));
    holdSamples = static_cast<int> (std::lround (0.1 * rate));
    reset();
}

void StrobeDisplay::retune (int midiNote, float referenceHz) noexcept
{
    note = midiNote;
    reference = referenceHz;
    targetHz = std::pow (2.0, (midiNote - 69) / 12.0) * referenceHz;

    // One eighth of the target, held between 2 and 12 Hz: 82.4 Hz gives 10.3 Hz, while 110 Hz
    // would give 13.75 and is held at 12.
    const auto bandwidth = std::clamp (targetHz * 0.125, 2.0, 12.0);
    smoothing = 1.0 - std::exp (-twoPi * bandwidth / sampleRate);
    // Twelve time constants of one filter stage, about 0.16 s at 12 Hz, must pass before a phase
    // is used.
    settleSamples = static_cast<int> (std::ceil (12.0 / (twoPi * bandwidth) * sampleRate));

    for (size_t i = 0; i < partials.size(); ++i)
    {
        auto& p = partials[i];
        const auto h = harmonics[i];
        p.active = h * targetHz < 0.45 * sampleRate;
        p.step = p.active ? h * targetHz / sampleRate : 0.0;
        p.stepCos = std::cos (twoPi * p.step);
        p.stepNegSin = -std::sin (twoPi * p.step);
        setOscillator (p);
    }

    clear();
}

void StrobeDisplay::followNeedle (const NeedleReading& needle) noexcept
{
    if (needle.frequencyHz <= 0.0f)
    {
        locked = false;
        return;
    }

    const auto candidate = noteOf (needle.frequencyHz, needle.referenceHz).note;
    bool retuned = false;

    const auto centsFromNote = [&] (int n)
    {
        return std::abs (1200.0 * std::log2 (needle.frequencyHz / (std::pow (2.0, (n - 69) / 12.0) * needle.referenceHz)));
    };

    // The held note is kept up to 65 cents away, so a reading that wavers around the halfway point
    // between two notes does not switch back and forth. After a reading without pitch the
    // candidate is taken at once.
    if (! (locked && note >= 0 && centsFromNote (note) <= 65.0))
    {
        locked = true;

        if (candidate != note)
        {
            retune (candidate, needle.referenceHz);
            retuned = true;
        }
    }

    if (! retuned && note >= 0 && std::abs (needle.referenceHz - reference) >= 0.001f)
        retune (note, needle.referenceHz);
}

void StrobeDisplay::runLevelGate() noexcept
{
    peakMagnitude *= decay;
    const auto meanSquare = energyAcc / 16.0;
    envFast += (meanSquare - envFast) * fastCoef;
    // Squared because this tracks power while peakMagnitude is an amplitude; both then fall by the
    // same number of dB.
    floorTrack *= decay * decay;
    envSlow += (meanSquare - envSlow) * slowCoef;
    floorTrack = std::max (floorTrack, envFast);
    energyAcc = 0.0;

    if (envFast < 0.004 * floorTrack)   // more than 24 dB under the recent maximum
    {
        clear();
        floorTrack = envFast;

        if (! dipped)
        {
            dipped = true;
            dipLevel = envFast;
            dipCount = 0;
        }
    }

    // After a sharp drop the gate stays shut until the power passes four times the dip level (6
    // dB), or the slow envelope has stayed at or above the floor for holdSamples. A further fall
    // below half the dip level lowers that level and restarts the count.
    if (dipped)
    {
        if (envFast < 0.5 * dipLevel)
        {
            dipLevel = envFast;
            dipCount = 0;
        }
        else
        {
            dipCount = envSlow >= powerFloor ? dipCount + 16 : 0;
        }

        if (envFast > 4.0 * dipLevel || dipCount >= holdSamples)
        {
            dipped = false;
        }
        else
        {
            gateOpen = false;
            return;
        }
    }

    // Closing takes a level 1 dB below the opening one, so a tone at the threshold does not
    // flicker.
    gateOpen = gateOpen ? envSlow >= powerFloor * 0.794 : envSlow >= powerFloor;
}

void StrobeDisplay::demodulate (Partial& p, int harmonic, double x) noexcept
{
    p.lowRe[0] += (x * p.oscCos - p.lowRe[0]) * smoothing;
    p.lowIm[0] += (x * p.oscNegSin - p.lowIm[0]) * smoothing;

    for (size_t j = 1; j < 4; ++j)
    {
        p.lowRe[j] += (p.lowRe[j - 1] - p.lowRe[j]) * smoothing;
        p.lowIm[j] += (p.lowIm[j - 1] - p.lowIm[j]) * smoothing;
    }

    p.phase += p.step;
    if (p.phase >= 1.0)
        p.phase -= 1.0;

    if (sampleCount % 256 == 0)
    {
        setOscillator (p);   // exact now and then, so the rotation never drifts
    }
    else
    {
        // Both old values are copied first because the second product needs the cosine from before
        // the rotation.
        const auto c = p.oscCos, s = p.oscNegSin;
        p.oscCos = p.stepCos * c - p.stepNegSin * s;
        p.oscNegSin = c * p.stepNegSin + p.stepCos * s;
    }

    if (sampleCount % 16 != 0)
        return;

    const auto re = p.lowRe[3], im = p.lowIm[3];
    const auto mag = std::sqrt (re * re + im * im);
    peakMagnitude = std::max (peakMagnitude, mag);

    if (gateOpen && mag >= 0.063 * peakMagnitude)
    {
        const auto settled = p.lockCount >= settleSamples;
        p.lockCount = std::min (p.lockCount + 16, settleSamples);

        // The first settled reading only sets the lock; phase is counted from the next one, 16
        // samples later.
        if (settled && p.locked)
        {
            // Angle between this filter output and the previous one. Dividing by the harmonic
            // gives cycles of the fundamental, so all three partials of a harmonic tone drift
            // alike.
            const auto dPhi = std::atan2 (im * p.prevRe - re * p.prevIm, re * p.prevRe + im * p.prevIm);
            const auto cycles = dPhi / twoPi / harmonic;
            p.drift += cycles;
            // Scaling to 440 Hz makes equal cents turn equally fast on every note: 0.25 Hz sharp
            // at 110 Hz shows as one turn per second.
            p.displayPhase = frac (p.displayPhase + cycles * 440.0 / targetHz);
        }

        p.locked = settled;
    }
    else
    {
        p.lockCount = 0;
        p.locked = false;
    }

    p.prevRe = re;
    p.prevIm = im;
    p.magnitude = mag;
}

void StrobeDisplay::tick (const TunerRing& ring, const NeedleReading& needle) noexcept
{
    powerFloor = std::pow (10.0, needle.floorDb / 10.0);
    active = true;

    if (sampleRate <= 0.0)
        return;

    if (restart)
    {
        reset();
        // Starts at the present write position, so samples from before the restart are not
        // demodulated.
        readerPosition = ring.written();
        restart = false;
    }

    followNeedle (needle);

    int32_t skipped = 0;
    const auto n = ring.read (readerPosition, buffer.data(), TunerRing::size, skipped);

    if (note < 0 || ! locked)
    {
        running = false;
        advance (n + skipped);
        return;
    }

    running = true;
    if (skipped > 0)
        advance (skipped);

    std::array<double, 3> driftBefore {};
    for (size_t i = 0; i < partials.size(); ++i)
        driftBefore[i] = partials[i].drift;

    for (int i = 0; i < n; ++i)
    {
        const double x = buffer[(size_t) i];
        ++sampleCount;
        energyAcc += x * x;

        // Must run before the demodulators, which read gateOpen and the decayed peakMagnitude at
        // this same sample.
        if (sampleCount % 16 == 0)
            runLevelGate();

        for (size_t k = 0; k < partials.size(); ++k)
            if (partials[k].active)
                demodulate (partials[k], harmonics[k], x);
    }

    double strongest = 0.0;
    for (const auto& p : partials)
        if (p.active && p.locked)
            strongest = std::max (strongest, p.magnitude);

    const auto seconds = n / sampleRate;

    for (size_t k = 0; k < partials.size(); ++k)
    {
        auto& p = partials[k];

        if (p.active && p.locked && strongest > 0.0)
        {
            p.relLevel = static_cast<float> (p.magnitude / strongest);

            // Moves 0.4 of the way to the new rate on each tick; with no new samples the old rate
            // stands, which also avoids dividing by zero.
            if (seconds > 0.0)
                p.driftRate += ((p.drift - driftBefore[k]) * 440.0 / targetHz / seconds - p.driftRate) * 0.4;
        }
        else
        {
            p.relLevel = 0.0f;
            p.driftRate = 0.0;
        }

        // Stops the decaying filter states from reaching subnormal numbers, which many processors
        // handle slowly.
        for (auto* values : { &p.lowRe, &p.lowIm })
            for (auto& v : *values)
                if (std::abs (v) < 1e-30)
                    v = 0.0;
    }
}

} // namespace tamsvik
