/*
 * Makes a test product by copying sorrelwickProduct and changing a few fields, so everything else
 * behaves as in that product. The pedal flags and addPedalParameters go together: the flags enable
 * the stages and the function adds the parameters that control them.
 */
#pragma once

#include "TestProduct.h"

namespace tamsvik::test
{
/** A guitar product of the framework that enables the compressor, octave, drive
    and phaser stages and adds their parameters: this product's descriptor with
    the four pedal flags set. */
inline void addPedalParameters (const Product&, juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    using juce::ParameterID;
    // Takes plain values, not 0 to 1, and reuses the id as the display name; the 1 is JUCE's
    // version hint for the parameter.
    auto number = [] (const char* id, float lo, float hi, float value)
    {
        return std::make_unique<juce::AudioParameterFloat> (ParameterID { id, 1 }, id, juce::NormalisableRange<float> (lo, hi), value);
    };
    auto toggle = [] (const char* id, bool value)
    {
        return std::make_unique<juce::AudioParameterBool> (ParameterID { id, 1 }, id, value);
    };

    // All four "_on" switches start false, so a test hears a pedal only after switching it on.
    layout.add (toggle ("comp_on", false), number ("comp", 0.0f, 1.0f, 0.6f), number ("comp_attack", 0.0f, 2.0f, 1.0f),
                number ("comp_release", 0.0f, 2.0f, 0.0f), number ("comp_character", 0.0f, 4.0f, 0.0f),
                number ("comp_threshold", -48.0f, 0.0f, -30.0f), number ("comp_ratio", 1.5f, 10.0f, 4.0f));
    layout.add (toggle ("octave_on", false), number ("octave", 0.0f, 1.0f, 0.5f), number ("octave_tone_hz", 30.0f, 2000.0f, 120.0f));
    layout.add (toggle ("drive_on", false), toggle ("drive_present", true), number ("drive_gain", 0.0f, 10.0f, 5.0f),
                number ("drive_tone", 0.0f, 10.0f, 5.0f), number ("drive_volume", -12.0f, 12.0f, 0.0f));
    layout.add (toggle ("phaser_on", false), number ("phaser_mix", 0.0f, 100.0f, 50.0f), number ("phaser_rate", 0.0f, 8.0f, 0.5f),
                number ("phaser_depth", 0.0f, 1.0f, 0.7f), number ("phaser_feedback", 0.0f, 0.5f, 0.2f),
                toggle ("phaser_stages", false), toggle ("phaser_place", false));
}

inline const Product& pedalProduct()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for any processor using it.
    static const Product product = []
    {
        Product p = sorrelwickProduct();
        p.name = "Pedal Test Amp";
        // This replaces the copied callback and does not chain to it, so anything the original
        // would add here is dropped.
        p.addParameters = addPedalParameters;
        p.makeEngine = nullptr;
        p.fillDefaults = nullptr;
        p.hasComp = p.hasOctave = p.hasDrive = p.hasPhaser = true;
        return p;
    }();
    return product;
}
} // namespace tamsvik::test
