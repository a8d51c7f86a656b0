#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tamsvik
{
class AmpProcessor;
class ProductEngine;
struct LayoutDefaults;

namespace lanternfell
{
struct Skin;
}

/** What makes a product of the amp framework. One constant instance per
    process, read by the processor, the parameter layout, the channel engine
    and the editor. */
struct Product
{
    enum Kind : int { guitar = 0, bass = 1 };

    using EditorFactory = std::function<juce::AudioProcessorEditor* (AmpProcessor&)>;
    using ParameterHook = void (*) (const Product&, juce::AudioProcessorValueTreeState::ParameterLayout&);
    using EngineFactory = std::unique_ptr<ProductEngine> (*) (AmpProcessor&);
    using DefaultsHook = void (*) (const Product&, LayoutDefaults&);
    /** The description text of the product's default cabinet. */
    using RestoreHook = juce::String (*) (const Product&);

    /** Build name: the key of every folder and name lookup. */
    const char* name = "";
    /** Makes the editor; may return null. */
    EditorFactory makeEditor;
    /** Adds the product's own parameters after the common layout; may be null. */
    ParameterHook addParameters = nullptr;
    /** Makes the product's channel engine; may be null. */
    EngineFactory makeEngine = nullptr;
    const lanternfell::Skin* skin = nullptr;
    /** An old per-state property that state migration removes; may be null. */
    const char* inputZeroProperty = nullptr;
    /** Fills the parameter defaults before the layout is built; may be null. */
    DefaultsHook fillDefaults = nullptr;
    /** When false the tuner ignores ids::tunerOn and is always fed. */
    bool tunerSwitch = true;
    int kind = guitar;
    bool hasComp = false;
    bool hasOctave = false;
    bool hasDrive = false;
    bool hasPhaser = false;
    bool blendFlag = false;
    /** The gear class of the devices the processor offers besides those of no class:
        0 pedals, 1 preamps and amps, 2 every class. */
    int gearClassMode = 2;
    /** Lowest pitch the tuner searches, in Hz. */
    double tunerMinHz = 40.0;
    bool litByGuitarDefault = false;
    /** Names the product's default cabinet by its description; may be null.
        With it a new project, and a loaded tree that carries only the
        description of its drawn cabinet, get that cabinet rendered. */
    RestoreHook restoreHook = nullptr;
    const char* version = "1.0.0";
    /** Root below which the factory folder lies; empty for the system's common
        application-data folder. Tests point it at a folder of their own. */
    juce::File factoryRoot;

    bool isBass() const noexcept { return kind == bass; }
};
} // namespace tamsvik
