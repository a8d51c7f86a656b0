#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamsvik
{

/** The bass cabinet's dry/wet blend: keeps a copy of the signal before the
    convolver and mixes it back by the dry share (100 - cab mix) %. A changed
    share glides per sample over about 20 ms so that turning the knob never clicks.
    prepare sizes everything; the rest runs on the audio thread without allocating. */
class CabBlend
{
public:
    void prepare (double sampleRate, int maxBlock, int channels, float cabMix);

    static float dryShareOf (float cabMix) noexcept { return juce::jlimit (0.0f, 1.0f, (100.0f - cabMix) * 0.01f); }

    /** Takes this chunk's share and, when any dry signal is heard, copies the input.
        Returns false when the blend has nothing to do (fully wet and steady). */
    [[nodiscard]] bool keepDry (const float* const* channels, int numChannels, int numSamples, float cabMix) noexcept;

    /** Mixes the kept copy into the convolved channels. */
    void apply (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The stage is off: the share jumps to its target. */
    void settle (float cabMix) noexcept;

    float currentShare() const noexcept { return share; }

private:
    juce::AudioBuffer<float> dry;
    float share = 0.0f, target = 0.0f, coefficient = 0.0f;
    int keptChannels = 0, keptSamples = 0;
};

} // namespace tamsvik
