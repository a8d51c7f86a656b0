/*
 * Mixes the signal from before the cabinet back into the processed one. For each chunk keepDry
 * runs first, setting the target share and noting how much it copied, and apply then works on at
 * most that many channels and samples. The share in use moves towards the target in apply, or
 * jumps there in settle.
 */
#include "dsp/chain/CabBlend.h"

#include <cmath>

namespace tamsvik
{

void CabBlend::prepare (double sampleRate, int maxBlock, int channels, float cabMix)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    dry.setSize (juce::jlimit (1, 2, channels), std::max (1, maxBlock), false, true, false);
    coefficient = (float) std::exp (-1.0 / (0.02 * rate));
    settle (cabMix);
}

void CabBlend::settle (float cabMix) noexcept
{
    if (std::isfinite (cabMix))
        target = dryShareOf (cabMix);

    share = target;
    // With nothing kept, an apply that follows without a new keepDry returns at once.
    keptChannels = keptSamples = 0;
}

bool CabBlend::keepDry (const float* const* channels, int numChannels, int numSamples, float cabMix) noexcept
{
    if (std::isfinite (cabMix))
        target = dryShareOf (cabMix);

    keptChannels = keptSamples = 0;

    // Both shares must be zero to skip: after a turn to fully wet, the old share still glides down
    // and needs the dry copy. A chunk longer than the prepared buffer keeps nothing, so apply
    // leaves it as it is.
    if ((target <= 0.0f && share <= 0.0f) || numSamples < 1 || numSamples > dry.getNumSamples())
        return false;

    keptChannels = std::min (numChannels, dry.getNumChannels());
    keptSamples = numSamples;

    for (int c = 0; c < keptChannels; ++c)
        dry.copyFrom (c, 0, channels[c], numSamples);

    return true;
}

void CabBlend::apply (float* const* channels, int numChannels, int numSamples) noexcept
{
    const int n = std::min (numChannels, keptChannels);
    const int count = std::min (numSamples, keptSamples);

    if (n < 1 || count < 1)
        return;

    if (share != target)
    {
        for (int i = 0; i < count; ++i)
        {
            share = target + (share - target) * coefficient;

            // The snap ends the glide, so that later chunks take the block paths below and keepDry
            // can see an exact zero. A full 0 to 1 move gets here after about 230 ms.
            if (std::abs (share - target) < 1.0e-5f)
                share = target;

            for (int c = 0; c < n; ++c)
                channels[c][i] = (1.0f - share) * channels[c][i] + share * dry.getSample (c, i);
        }
        return;
    }

    if (share >= 1.0f)
    {
        for (int c = 0; c < n; ++c)
            juce::FloatVectorOperations::copy (channels[c], dry.getReadPointer (c), count);
    }
    else if (share > 0.0f)
    {
        for (int c = 0; c < n; ++c)
        {
            juce::FloatVectorOperations::multiply (channels[c], 1.0f - share, count);
            juce::FloatVectorOperations::addWithMultiply (channels[c], dry.getReadPointer (c), share, count);
        }
    }
}

} // namespace tamsvik
