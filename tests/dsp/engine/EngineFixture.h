#pragma once

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace tamsvik::test
{

/** One engine with its parameters, host bypass and a spy amp. */
struct EngineRig
{
    explicit EngineRig (dsp::ProductStages product = {}) : engine (std::make_unique<dsp::AmpEngine> (product))
    {
        params.bindTo (*engine, &bypass);
        engine->setAmpModelStage (&amp);
    }

    void prepare (double rate, int block, int channels = 2)
    {
        engine->setChannelCounts (channels, channels);
        engine->prepare (rate, block);
        playThroughCabinet (*engine, block);
    }

    void setBypass (bool on) { static_cast<juce::AudioProcessorParameter&> (bypass).setValue (on ? 1.0f : 0.0f); }

    /** Every stage of the product on, with settings that reach every unit. */
    void allStagesOn()
    {
        for (const auto* id : { "tuner_on", "gate_on", "delay_on", "reverb_on", "cab_on", "limiter_on", "preamp_boost" })
            params.set (id, 1.0f);

        params.set ("delay_mix", 40.0f);
        params.set ("delay_time_ms", 20.0f);
        params.set ("out_boost", 3.0f);
        params.set ("gate_threshold", -70.0f);
    }

    ParameterSet params;
    juce::AudioParameterBool bypass { juce::ParameterID { "bypass", 1 }, "Bypass", false };
    SpyAmp amp;
    std::unique_ptr<dsp::AmpEngine> engine;
};

} // namespace tamsvik::test
