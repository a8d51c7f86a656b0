/*
 * Turns the level of the incoming signal into a gain for each sample, then multiplies channels by
 * it. analyse high-passes up to two channels, reduces them to one detector value and passes it to
 * step, which advances the level, the open state with its hold, the gate gain and the on/off ramp.
 * The gains stay in a buffer for apply, which accepts no more samples than the last analysis
 * produced. prepare comes first, because it sizes that buffer and both passes refuse to run
 * without it.
 */
#include "dsp/units/NoiseGate.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    float dbToGain (float db) noexcept { return std::pow (10.0f, db / 20.0f); }
}

float NoiseGate::decayMsForChoice (float choice) noexcept
{
    static constexpr float decays[] = { 100.0f, 35.0f };
    // A non-finite choice falls back to the first entry, and others are rounded and clamped: 0.6
    // gives index 1, or 35 ms.
    const auto index = std::isfinite (choice) ? static_cast<int> (std::lround (choice)) : 0;
    return decays[std::clamp (index, 0, 1)];
}

NoiseGate::NoiseGate()
{
    detector.prepare (sampleRate);
}

bool NoiseGate::prepare (double rate, int maxBlock, int channels)
{
    prepared = 0;

    if (maxBlock < 1 || channels < 1 || channels > 16)
        return false;

    // A rate of 1000 Hz or less, or NaN, is replaced by 48 kHz rather than refused.
    sampleRate = rate > 1000.0 ? rate : 48000.0;
    maxChannels = channels;
    gains.assign ((size_t) maxBlock, 1.0f);
    detector.prepare (sampleRate);
    configure (settings);

    // Has to follow configure, which computes floorGain from the range.
    gateGain = lastGateGain = floorGain;
    onRamp = 0.0f;
    detector.state = 0.0f;
    std::fill (std::begin (previousInput), std::end (previousInput), 0.0f);
    std::fill (std::begin (previousOutput), std::end (previousOutput), 0.0f);
    channelsInUse = 0;
    open = 0;
    holdCounter = 0;
    samplesReady = 0;
    outputGain = 1.0f;
    prepared = 1;
    return true;
}

// Opening adds a constant step, closing multiplies by a constant factor, so the fall is even in
// dB. At 48 kHz a decay of 100 ms is 4800 samples, and a range of -90 dB then falls by 0.01875 dB
// per sample. The lower limit of one sample lets a time of 0 finish in a single step.
void NoiseGate::configure (const Settings& newSettings) noexcept
{
    settings = newSettings;
    const auto perMs = static_cast<float> (0.001 * sampleRate);

    highPassCoefficient = static_cast<float> (std::exp (-2.0 * pi * std::max (settings.sidechainHighPassHz, 0.0f) / sampleRate));
    floorGain = dbToGain (settings.rangeDb);
    openStep = (1.0f - floorGain) / std::max (settings.attackMs * perMs, 1.0f);
    closeFactor = std::pow (floorGain, 1.0f / std::max (settings.decayMs * perMs, 1.0f));
    fadeStep = 1.0f / std::max (settings.fadeMs * perMs, 1.0f);
    holdSamples = static_cast<int32_t> (std::lround (settings.holdMs * 0.001 * sampleRate));

    detector.setSquared (0);
    detector.setTimes (settings.detectorAttackMs, settings.detectorReleaseMs);
}

// Jumps the ramp to its end without a fade; the reported gain follows from the gate gain saved by
// finishChunk.
void NoiseGate::setOn (bool on) noexcept
{
    onRamp = on ? 1.0f : 0.0f;
    outputGain = 1.0f + (lastGateGain - 1.0f) * onRamp;
}

// Returns whether any state changed, which tells analyse when an idle gate has settled.
bool NoiseGate::step (float d, float openLevel, float closeLevel, bool on) noexcept
{
    const auto before = detector.state;
    const auto level = d + (before - d) * (d > before ? detector.attackCoefficient() : detector.releaseCoefficient());
    detector.state = level;

    const auto wasOpen = open;
    const auto heldBefore = holdCounter;

    if (open == 0)
    {
        if (level > openLevel)
        {
            open = 1;
            holdCounter = holdSamples;
        }
    }
    else if (level < closeLevel)
    {
        // The hold counts consecutive samples below the closing level, as any sample at or above
        // it reloads the counter. At 48 kHz, 40 ms make 1920 samples.
        if (--holdCounter <= 0)
            open = 0;
    }
    else
    {
        holdCounter = holdSamples;
    }

    const auto gainBefore = gateGain;
    const auto target = open != 0 ? 1.0f : floorGain;

    if (gateGain > target)
        gateGain = std::max (target, gateGain * closeFactor);
    else if (gateGain < target)
        gateGain = std::min (target, gateGain + openStep);

    const auto rampBefore = onRamp;
    onRamp = on ? std::min (1.0f, onRamp + fadeStep) : std::max (0.0f, onRamp - fadeStep);

    return level != before || gateGain != gainBefore || onRamp != rampBefore
        || holdCounter != heldBefore || open != wasOpen;
}

void NoiseGate::finishChunk() noexcept
{
    detector.flush();
    lastGateGain = gateGain;
}

bool NoiseGate::analyse (const float* const* channels, int numChannels, int numSamples, bool on, float thresholdDb) noexcept
{
    if (numChannels < 0 || numSamples < 0 || prepared == 0 || numChannels > maxChannels
        || numSamples > (int) gains.size())
        return false;

    if (numSamples == 0)
        return true;

    const auto used = std::min (numChannels, 2);
    // A channel that drops out loses its filter history, so it comes back from silence instead of
    // an old sample.
    for (int ch = used; ch < channelsInUse; ++ch)
        previousInput[ch] = previousOutput[ch] = 0.0f;
    channelsInUse = used;
    samplesReady = 0;

    if (! std::isfinite (thresholdDb))
        thresholdDb = -50.0f;

    const auto openLevel = dbToGain (thresholdDb);
    const auto closeLevel = dbToGain (thresholdDb - settings.hysteresisDb);

    if (used == 0)
    {
        // Nothing to listen to: let the gate close and the ramp move, without writing gains.
        for (int i = 0; i < numSamples; ++i)
            if (! step (0.0f, openLevel, closeLevel, on) || ! std::isfinite (detector.state))
                break;

        finishChunk();
        outputGain = 1.0f + (gateGain - 1.0f) * onRamp;
        return true;
    }

    const auto clip = settings.clipLevel;

    for (int i = 0; i < numSamples; ++i)
    {
        float y[2] {};

        for (int ch = 0; ch < used; ++ch)
        {
            auto x = channels[ch][i];
            x = std::isfinite (x) ? std::clamp (x, -clip, clip) : 0.0f;
            auto out = x - previousInput[ch] + previousOutput[ch] * highPassCoefficient;
            if (! std::isfinite (out))
                out = 0.0f;
            previousInput[ch] = std::abs (x) < 1.0e-15f ? 0.0f : x;
            previousOutput[ch] = std::abs (out) < 1.0e-15f ? 0.0f : out;
            y[ch] = out;
        }

        // For 0.6 and 0.8 the RMS branch gives 0.707 and the peak branch 0.8.
        float d;
        if (used == 1)
            d = std::abs (y[0]);
        else if (settings.rmsAcrossChannels != 0)
            d = std::sqrt ((y[0] * y[0] + y[1] * y[1]) * 0.5f);
        else
            d = std::max (std::abs (y[0]), std::abs (y[1]));

        step (d, openLevel, closeLevel, on);
        // The ramp blends between unity and the gate gain: halfway, a gate gain of 0 yields 0.5.
        gains[(size_t) i] = 1.0f + (gateGain - 1.0f) * onRamp;
    }

    finishChunk();
    outputGain = gains[(size_t) numSamples - 1];
    samplesReady = numSamples;
    return true;
}

// Changes no state, so the same gains can be applied to several sets of channels, and channels
// beyond the two that were analysed get them too.
bool NoiseGate::apply (float* const* channels, int numChannels, int numSamples) const noexcept
{
    if (prepared == 0 || numChannels < 0 || numSamples < 0 || numChannels > maxChannels || numSamples > samplesReady)
        return false;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            channels[ch][i] *= gains[(size_t) i];

    return true;
}

} // namespace tamsvik::dsp
