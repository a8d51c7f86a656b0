// The whole audio chunk of the processor: stereo at 48 kHz with every stage of
// the product switched on (gate, amp stage, preamp EQ, delay, reverb, cabinet
// stage, limiter, tuner feed), host blocks of 64 and 512 samples. Reports the
// real-time factor (processing time over audio time).

#include "BenchSupport.h"

#include "core/AmpProcessor.h"
#include "core/ParameterIds.h"
#include "core/SorrelwickProduct.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;

// Both objects are built at the first call and kept until the program ends. The skin comes first
// because the product is made from it.
const tamsvik::Product& product()
{
    static const auto skin = tamsvik::sorrelwick::makeSkin (tamsvik::channels::sorrelwickChannels());
    static const auto descriptor = tamsvik::sorrelwick::makeProduct (skin, nullptr);
    return descriptor;
}

// An id that the processor does not know is skipped silently, so a misspelt one leaves its stage
// at the default. The value is in the parameter's own units and is converted to the host's 0 to 1
// range.
void setParameter (tamsvik::AmpProcessor& processor, const char* id, float value)
{
    if (auto* parameter = processor.getParameterState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_WholeChunk (benchmark::State& state)
{
    // Declared before the processor, so JUCE is up before it is built and stays up until it is
    // destroyed.
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto block = (int) state.range (0);
    auto processor = std::make_unique<tamsvik::AmpProcessor> (product());

    for (const auto* id : { tamsvik::ids::tunerOn, tamsvik::ids::gateOn, tamsvik::ids::delayOn, tamsvik::ids::reverbOn,
                            tamsvik::ids::cabOn, tamsvik::ids::limiterOn, "preamp_on" })
        setParameter (*processor, id, 1.0f);

    setParameter (*processor, tamsvik::ids::delayMix, 30.0f);
    setParameter (*processor, "reverb_mix", 30.0f);
    setParameter (*processor, "stereo_mode", 1.0f);

    // In JUCE, prepareToPlay does not itself store the rate and block size that getSampleRate and
    // getBlockSize return; this call does.
    processor->setRateAndBufferSizeDetails (sampleRate, block);
    processor->prepareToPlay (sampleRate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double phase = 0.0;

    for (auto _ : state)
    {
        // Refills the block each time, since processBlock overwrites it. The phase carries over
        // between blocks, so the 110 Hz tone has no jumps.
        for (int i = 0; i < block; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 110.0 / sampleRate)
        {
            const auto x = 0.4f * (float) std::sin (phase);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // An iteration is one block: 64 samples last 1.33 ms, so 0.133 ms of processing gives 0.1.
    tamsvik::bench::reportRealTimeFactor (state, block, sampleRate);

    // Optional printout after the loop, so it adds nothing to the timing.
    if (std::getenv ("SHOW_LOAD") != nullptr)
        for (int i = 0; i < 16; ++i)
            std::printf ("slot %d: %.1f%%\n", i, processor->getAudioEngine().meters().stageLoad[(size_t) i].load());
}
} // namespace

BENCHMARK (BM_WholeChunk)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
