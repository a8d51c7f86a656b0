#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

namespace tamsvik
{
class FaceLayout;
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

    const char* gainLabel = "";
    bool extraPlaces = false;
    const char* inLabel = "";
    const char* outLabel = "";
    bool flagAfterLabels = false;
    int number = 0;
    int moreNumbers[4] = {};
    bool alternativeExtraPlaces = false;
    juce::Colour trimColours[3];
    float proportions[2] = {};
    juce::Colour lastColour;
    bool lastFlag = false;
};
} // namespace tamsvik::lanternfell
