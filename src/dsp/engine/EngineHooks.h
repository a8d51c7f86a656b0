#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tamsvik::dsp
{

/** The captured amp that plays inside the amp stage. It lives in a higher
    layer; the processor wires it in through this interface. */
class AmpModelStage
{
public:
    virtual ~AmpModelStage() = default;

    /** Not while audio runs. */
    virtual void prepareStage (double sampleRate, int maxBlock, int numChannels) = 0;

    /** Audio thread: processes the amp's channels in place. */
    virtual void processStage (juce::AudioBuffer<float>& channels) noexcept = 0;

    /** The larger latency, in host samples, of the two model slots. */
    virtual int modelLatencySamples() const noexcept = 0;

    /** Whether the loaded rig brings its own EQ (the preamp EQ then goes flat). */
    virtual bool bringsOwnEq() const noexcept = 0;
};

} // namespace tamsvik::dsp
