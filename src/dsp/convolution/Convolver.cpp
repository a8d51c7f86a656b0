/*
 * Keeps one finished mono kernel and a flag saying whether the engine has still to take it.
 * Setting an impulse resamples and scales it, stores it, then tries to stage it; the engine
 * refuses while an earlier switch is running, so the flag stays up until applyPending() succeeds.
 * Staging needs a successful prepare() first, which also discards a waiting kernel. Processing
 * checks the channel layout and hands the arrays to the engine.
 */
#include "dsp/convolution/Convolver.h"

#include "dsp/util/DspUtilities.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{

bool Convolver::prepare (double sampleRate, int maxBlockSize, int numChannels, double maxSeconds)
{
    // Cleared before the checks, so a failed call leaves the object unprepared and process()
    // returns false.
    prepared = waiting = false;
    kernelChannels = 0;

    if ((numChannels != 1 && numChannels != 2) || ! (sampleRate > 0.0 && sampleRate <= maxRate))
        return false;

    rate = sampleRate;
    channels = numChannels;
    maxBlock = std::max (maxBlockSize, 1);
    normalise = false;

    if (! (maxSeconds >= 0.0))
        return false;

    // At 48000 Hz and 0.5 s this gives 24000 samples, and the fade becomes 2400.
    const auto samples = std::ceil (rate * maxSeconds);
    const auto capacity = samples > 0.0 ? (int) std::min (samples, (double) tamsvik::PartitionedConvolver::maxIrLength) : 0;
    const auto fadeLength = std::max (1L, std::lround (rate * crossfadeSeconds));

    prepared = engine.plan (tamsvik::PartitionedConvolver::headLength, capacity, (int) fadeLength, channels);
    waiting = false;
    kernelChannels = 0;
    return prepared;
}

void Convolver::setImpulse (const float* const* channelArrays, int /*numArrays*/, int length, double impulseRate)
{
    if (channelArrays == nullptr || length < 1 || channelArrays[0] == nullptr)
        return;

    const auto* source = channelArrays[0];
    // An impulse rate that is not finite or lies below 8000 Hz is ignored and the samples are used
    // as they are. The tolerance is relative: 0.048 Hz at 48000 Hz.
    const auto resample = impulseRate >= 8000.0 && std::isfinite (impulseRate)
                          && std::abs (impulseRate - rate) > 1.0e-6 * std::max (impulseRate, rate);

    ResampleSettings resampling;
    resampling.halfWidth = 32;
    resampling.beta = 8.0;
    resampling.cutoff = 0.95;

    auto next = resample ? resampleImpulse (source, length, impulseRate, rate, resampling)
                         : std::vector<float> (source, source + length);

    if (next.empty())
        return;

    auto newGain = 1.0f;

    if (normalise)
    {
        newGain = loudnessGain (next, rate);
    }
    else if (resample)
    {
        // Fewer samples per second carry more energy each: keep the level the same.
        const auto ratio = impulseRate / rate;
        // From 96000 to 48000 Hz the ratio is 2, about +6 dB.
        newGain = std::isfinite (ratio) && ratio > 0.0 ? (float) ratio : 1.0f;
    }

    for (auto& sample : next)
        sample *= newGain;

    kernel = std::move (next);
    gain = newGain;
    // The floor keeps the logarithm finite at a gain of 0, giving -400 dB.
    gainDb = std::isfinite (gain) ? 20.0f * std::log10 (std::max (gain, 1.0e-20f)) : gain;
    kernelChannels = 1;
    kernelLength = (int) kernel.size();
    waiting = true;

    if (prepared && stageKernel())
        waiting = false;
}

bool Convolver::applyPending()
{
    if (! waiting)
        return true;

    if (! prepared)
        return false;

    if (stageKernel())
        waiting = false;

    return ! waiting;
}

bool Convolver::stageKernel()
{
    // Both entries name the same mono data, so a stereo engine plays one kernel on each channel.
    const float* arrays[2] = { kernel.data(), kernel.data() };
    return engine.stageIr (arrays, engine.getChannelCount(), kernelLength);
}

bool Convolver::process (float* const* channelData, int numChannels, int numSamples) noexcept
{
    if (! prepared || numChannels < 0 || numSamples < 0 || ! engine.isReady() || numChannels != engine.getChannelCount())
        return false;

    if (numSamples > 0)
        engine.process (channelData, numSamples);

    return true;
}

float Convolver::loudnessGain (const std::vector<float>& samples, double sampleRate)
{
    return tamsvik::loudnessNormalisationGain (samples, sampleRate, false);
}

} // namespace quorvane::rigplayer
