/*
 * Drives a model's processBlock in pieces no longer than the block size it was prepared for. Reset
 * sizes the silent input and throwaway output buffers, calls prepare and sets maxBlock last; until
 * then a maxBlock of 0 makes process write zeros. Prewarming feeds that silence through the same
 * processBlock, so it advances the model's state just as real input does.
 */
#include "nam/DSP.h"

#include <algorithm>
#include <stdexcept>

namespace nam
{

DSP::DSP (int numInputChannels, int numOutputChannels, double expectedRate)
    : numInputs (numInputChannels), numOutputs (numOutputChannels), modelRate (expectedRate),
      inputPointers ((size_t) numInputChannels), outputPointers ((size_t) numOutputChannels)
{
}

DSP::~DSP() = default;

void DSP::Reset (double newSampleRate, int maxBufferSize)
{
    if (maxBufferSize < 1)
        throw std::invalid_argument ("DSP::Reset: the block size must be at least 1");

    sampleRate = newSampleRate;
    maxBlock = 0;  // silent until everything below is sized

    silence.assign ((size_t) numInputs * (size_t) maxBufferSize, 0.0f);
    discard.assign ((size_t) numOutputs * (size_t) maxBufferSize, 0.0f);
    silencePointers.resize ((size_t) numInputs);
    discardPointers.resize ((size_t) numOutputs);

    for (int c = 0; c < numInputs; ++c)
        silencePointers[(size_t) c] = silence.data() + (size_t) c * (size_t) maxBufferSize;

    for (int c = 0; c < numOutputs; ++c)
        discardPointers[(size_t) c] = discard.data() + (size_t) c * (size_t) maxBufferSize;

    prepare (maxBufferSize);
    // Set only once prepare has returned: if it throws, process keeps giving silence. It must also
    // precede the prewarm, which would otherwise find 0 and call Reset again.
    maxBlock = maxBufferSize;

    if (prewarmOnReset)
        prewarm();
}

void DSP::prewarm()
{
    runSilence (GetPrewarmSamples());
}

void DSP::runSilence (int frames)
{
    if (maxBlock == 0)
    {
        // Never reset: size for the default block first, without a prewarm of its own.
        const bool shouldPrewarm = prewarmOnReset;
        // With the switch on, Reset would prewarm by itself and the silence would run twice.
        prewarmOnReset = false;
        Reset (modelRate > 0.0 ? modelRate : 48000.0, 4096);
        prewarmOnReset = shouldPrewarm;
    }

    // Rounds up to whole blocks: 5000 frames with a block of 4096 run 8192. A count of 0 runs
    // none.
    for (int done = 0; done < frames; done += maxBlock)
        processBlock (silencePointers.data(), discardPointers.data(), maxBlock);
}

void DSP::process (const float* const* input, float* const* output, int numFrames) noexcept
{
    if (numFrames <= 0)
        return;

    if (maxBlock == 0)
    {
        for (int c = 0; c < numOutputs; ++c)
            std::fill (output[c], output[c] + numFrames, 0.0f);

        return;
    }

    // With a maxBlock of 512, 1000 frames run as 512 and 488. The pointer arrays were sized in the
    // constructor, so moving them along allocates nothing.
    for (int start = 0; start < numFrames; start += maxBlock)
    {
        const int n = std::min (maxBlock, numFrames - start);

        for (int c = 0; c < numInputs; ++c)
            inputPointers[(size_t) c] = input[c] + start;

        for (int c = 0; c < numOutputs; ++c)
            outputPointers[(size_t) c] = output[c] + start;

        processBlock (inputPointers.data(), outputPointers.data(), n);
    }
}

double DSP::GetLoudness() const
{
    if (! loudness)
        throw std::runtime_error ("This model has no loudness");

    return *loudness;
}

double DSP::GetInputLevel() const
{
    if (! inputLevel)
        throw std::runtime_error ("This model has no input level");

    return *inputLevel;
}

double DSP::GetOutputLevel() const
{
    if (! outputLevel)
        throw std::runtime_error ("This model has no output level");

    return *outputLevel;
}

} // namespace nam
