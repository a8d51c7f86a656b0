#pragma once

#include "core/Palette.h"
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace tamsvik
{
class FaceLayout;
struct FaceGeometry;
}

namespace tamsvik::channels
{
struct ChannelSet;
}

namespace tamsvik::lanternfell
{
class Drive;

/** A round patch of the dashboard picture that is mended from a source area
    beside it (its rows mirrored about the patch's middle), in design units of
    the 1672-unit-wide picture. All zero: the picture has no patch. */
struct RoundPatch
{
    float centreX = 0.0f, centreY = 0.0f;
    float sourceX = 0.0f, sourceY = 0.0f;
    float width = 0.0f, halfHeight = 0.0f;
    float diameter = 0.0f;
};

/** The product's editor skin: names, colours, labels and the scene factory
    that the editor reads. The colours, flags and numbers without a name of
    their own are the editor's to interpret. */
struct Skin
{
    const char* name = "";
    const channels::ChannelSet* channelSet = nullptr;
    /** Positions and sizes of the face, in units of the 1672 x 941 design canvas. */
    const FaceLayout* layout = nullptr;
    /** The face's own table, or the product's when the skin names none. */
    const FaceLayout& faceLayout() const;
    /** That table's places under their names. */
    const FaceGeometry& faceGeometry() const;
    const char* artEnvironmentVariable = "";
    RoundPatch roundPatch;

    juce::Colour faceColours[3];
    juce::Colour accentColour;
    const void* reserved[2] = { nullptr, nullptr };
    juce::Colour shadeColour;

    /** The MIDI reference text (the art file "midi.txt"); empty when that file does not exist. */
    juce::String midiText;
    /** Creates the dashboard scene. */
    std::function<std::unique_ptr<Drive>()> makeDrive;
    juce::StringArray views;

    /** The caption engraved under the drive knob. */
    const char* gainLabel = "";
    /** The face has an emblem. */
    bool extraPlaces = false;
    /** The two gauge texts engraved beside the gate and limiter faders. */
    const char* inLabel = "";
    const char* outLabel = "";
    /** The header strip shows the channel's name beside the gear word. */
    bool flagAfterLabels = false;
    /** The monitor's mode before the user chose one (the "screen" setting's default). */
    int number = 0;
    int moreNumbers[4] = {};
    /** The emblem is the vector emblem over the outline points rather than the picture. */
    bool alternativeExtraPlaces = false;
    juce::Colour trimColours[3];
    float proportions[2] = {};
    juce::Colour lastColour;
    bool lastFlag = false;

    /** The inks of the engraved captions, keys and curves of the product's face. */
    struct Inks
    {
        juce::Colour ink = palette::engravingInk;
        /** TURBO's caption. */
        juce::Colour secondInk = palette::warm;
        /** A key or register that is on. */
        juce::Colour lit = palette::litInk;
        /** Drawn 1 unit under an engraving; transparent for none. */
        juce::Colour highlight = palette::engravingHighlight;
        /** Idle texts are drawn at no less than this alpha over their own. */
        float inkAlpha = 0.75f;
        /** Drawn 1.5 units under a caption; transparent for none. */
        juce::Colour shadow = palette::captionShadow;
        /** Under the tone curves; transparent for none. */
        juce::Colour curveShadow = palette::curveShadow;
    };

    /** The halo rings round the drive and tone knobs. */
    juce::Colour ringColour = palette::warm;
    Inks inks;
};
} // namespace tamsvik::lanternfell
