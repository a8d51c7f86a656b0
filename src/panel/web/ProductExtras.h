#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace tamsvik
{
struct FaceGeometry;
}

namespace tamsvik::face
{
class FaceSprites;
}

namespace tamsvik::lanternfell
{
class Drive;
}

namespace tamsvik::face::web
{

/** The gear lever as the page draws it. */
struct LeverPlaces
{
    juce::Rectangle<float> slot;
    float slotX = 0.0f, notchX = 0.0f;
    std::vector<float> notches;
    float leverWidth = 0.0f, collarSink = 0.0f;
    juce::Point<float> leverBox;
    juce::Rectangle<float> plate;
};

/** What "zurer.json" holds: the windscreen, the lever, TURBO and the wipers. */
struct DashboardPlaces
{
    juce::Rectangle<float> windscreen;
    std::vector<juce::Point<float>> windscreenCorners;
    LeverPlaces lever;
    juce::Point<float> turboCentre, turboName;
    float turboSize = 0.0f;
    std::vector<juce::Point<float>> wiperKeys;
    float wiperKeySize = 0.0f;
    int gears = 0;
};

/** The dashboard's places from the product's face geometry, for n gears. */
DashboardPlaces dashboardPlaces (const tamsvik::FaceGeometry& geometry, int gears);

/** The "zurer.json" record. */
juce::var zurer (const DashboardPlaces& places);

/** "knobRing": the drive and tone rings' geometry and light. */
juce::var knobRing (const tamsvik::FaceGeometry& geometry, juce::Colour light);

/** "claimedKeys": the two searchlight keys when the first index is 0 or more, else empty. */
juce::var claimedKeys (int firstKey);

/** "wipers", or a void var when the wiper keys have no size. */
juce::var wipers (float wiperKeySize);

/** "speeds": km/h per gear with and without TURBO, and how each view eases. */
juce::var speeds (const lanternfell::Drive* drive, int gears, double easeSeconds);

/** The header's text layout of one line, as the navigation header lays it out. */
struct HeaderText
{
    double wanted = 0.0, room = 0.0;
    int lines = 1;
    juce::String shown;
};
using HeaderLayout = std::function<HeaderText (const juce::String& gear, const juce::String& text, int kmh)>;

/** One navigation line per channel row, with the header text at every speed where it changes. */
juce::var navigationLines (const juce::StringArray& rowNames, bool namesShown, const lanternfell::Drive* drive, int gears,
                           const HeaderLayout& header);

/** "speedHudLook": how the speed read-out is drawn. */
juce::var speedHudLook();

/** The navigation's "type": sizes and colours of its words. */
juce::var navigationType();

/** "filterSigns": the HIGHPASS and LOWPASS signs, lit and unlit, written as
    sprites: square images twice the sign box's far corner, the sign drawn at
    twice its size into the box fitted to the cap light's opaque pixels. */
juce::var filterSigns (FaceSprites& sprites, const juce::File& folder, juce::Rectangle<float> signBox,
                       const juce::Image& capLight, juce::Colour lit, juce::Colour unlit);

/** Writes a picture as a WebP file of the folder; false (and nothing written) for an invalid image. */
bool writePicture (const juce::File& file, const juce::Image& image);

} // namespace tamsvik::face::web
