/*
 * Builds the records that belong to one product's dashboard: lever, turbo and wiper keys, gear
 * speeds, navigation lines, knob light and filter signs. dashboardPlaces first turns the face
 * geometry into plain places, which zurer then puts into a record; the other builders stand alone
 * and take what they need as arguments. Nothing is kept here between calls, and only filterSigns,
 * through the sprite list, and writePicture write files.
 */
#include "panel/web/ProductExtras.h"
#include "core/Palette.h"

#include "core/FaceGeometry.h"
#include "drive/Drive.h"
#include "drive/Windscreen.h"
#include "face/Drawing.h"
#include "face/Opaque.h"
#include "face/WebpWriter.h"
#include "panel/GearRules.h"
#include "panel/web/FaceSprites.h"
#include "panel/web/WebShapes.h"

#include <cmath>

namespace tamsvik::face::web
{
namespace
{
constexpr int pictureQuality = 70;
using palette::hudGreen;

// Takes gearSpeed as metres per second: 25 becomes 90 km/h. With no drive the speed is 0, so the
// lists built from it keep their length.
double kmhOf (const lanternfell::Drive* drive, int gear, bool turbo)
{
    return drive != nullptr ? (double) drive->gearSpeed (gear, turbo) * 3.6 : 0.0;
}

juce::Array<juce::var> numbers (const std::vector<float>& values)
{
    juce::Array<juce::var> list;

    for (auto v : values)
        list.add ((double) v);

    return list;
}

juce::var ring (const tamsvik::FaceGeometry::Knob& knob)
{
    return Object()
        .set ("centre", point (knob.centre))
        .set ("radius", (double) knob.ringRadius)
        .set ("width", (double) knob.ringWidth)
        .set ("knob", (double) knob.size);
}

// The graphics are scaled by 2 while side is in final pixels, so box is given in unscaled units: a
// box 10 wide covers 20 pixels. The image starts cleared, since the sprite's recorded box is
// measured from its opaque pixels.
juce::var sign (FaceSprites& sprites, const juce::File& folder, const juce::String& name, bool rising,
                juce::Rectangle<float> box, int side, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (2.0f));
    drawSweepStrip (g, box, rising, colour);
    return sprites.write (folder, name, image);
}
} // namespace

DashboardPlaces dashboardPlaces (const tamsvik::FaceGeometry& geometry, int gears)
{
    DashboardPlaces places;
    places.windscreen = geometry.windscreen;
    places.windscreenCorners.assign (geometry.windscreenCorners.begin(), geometry.windscreenCorners.end());

    const auto box = geometry.leverBounds;
    auto& lever = places.lever;
    lever.slot = box;
    lever.slotX = geometry.leverRestX;
    lever.notchX = geometry.leverDetentX;

    const auto& values = geometry.gearValues;
    // jlimit keeps the end iterator inside the table: with 6 values, 4 gears take the first 4, 9
    // gears take all 6 and a negative number takes none.
    lever.notches.assign (values.begin(), values.begin() + juce::jlimit (0, (int) values.size(), gears));
    lever.leverWidth = box.getWidth();
    lever.leverBox = box.getPosition();
    lever.plate = box;

    places.turboCentre = geometry.turboKey;
    places.turboSize = geometry.turboKeySize;
    places.turboName = geometry.turboCaption;

    // A size of 0 means no wiper keys: the list stays empty, and zurer then writes null for it.
    if (geometry.wiperKeySize > 0.0f)
        places.wiperKeys.assign (geometry.wiperKeys.begin(), geometry.wiperKeys.end());

    places.wiperKeySize = geometry.wiperKeySize;
    places.gears = gears;
    return places;
}

juce::var zurer (const DashboardPlaces& places)
{
    juce::StringArray names;

    for (int j = 0; j < places.gears; ++j)
        names.add (lanternfell::gears::gearWordFor (j, places.gears));

    const auto& lever = places.lever;
    return Object()
        .set ("windscreen", rect (places.windscreen))
        .set ("windscreenCorners", points (places.windscreenCorners))
        .set ("lever", Object()
                           .set ("slot", rect (lever.slot))
                           .set ("slotX", (double) lever.slotX)
                           .set ("notchX", (double) lever.notchX)
                           .set ("notches", numbers (lever.notches))
                           .set ("names", names)
                           .set ("leverWidth", (double) lever.leverWidth)
                           .set ("collarSink", (double) lever.collarSink)
                           .set ("gripBar", (double) 0.85f)
                           .set ("leverBox", point (lever.leverBox))
                           .set ("plate", rect (lever.plate))
                           .set ("glowPad", 26))
        .set ("turbo", Object()
                           .set ("centre", point (places.turboCentre))
                           .set ("size", (double) places.turboSize)
                           .set ("name", point (places.turboName))
                           .set ("kind", "pair"))
        .set ("wiperKeys", places.wiperKeySize > 0.0f ? points (places.wiperKeys) : juce::var())
        .set ("wiperKeySize", (double) places.wiperKeySize)
        .set ("gears", places.gears);
}

// The float literals are widened, not rounded: jsonText writes 0.3f as 0.30000001192092896, so
// replacing it with 0.3 would change the text. The sweep runs from -135 by 270 to 135, even about
// zero. The rest colour lies 62 percent of the way from the light to trackShade. Only the first
// tone knob is described.
juce::var knobRing (const tamsvik::FaceGeometry& geometry, juce::Colour light)
{
    return Object()
        .set ("drive", ring (geometry.driveKnob))
        .set ("tone", ring (geometry.toneKnobs.front()))
        .set ("from", -135)
        .set ("sweep", 270)
        .set ("light", colour (light))
        .set ("rest", colour (light.interpolatedWith (palette::trackShade, 0.62f)))
        .set ("litAlpha", (double) 0.7f)
        .set ("litAlphaHand", (double) 0.3f)
        .set ("glowAlpha", (double) 0.35f)
        .set ("glowAlphaHand", (double) 0.4f)
        .set ("glowRadius", 3)
        .set ("glowRadiusHand", 4)
        .set ("rimOfKnob", (double) 0.46f)
        .set ("rimAlpha", (double) 0.8f);
}

// The two keys are neighbours, left first: a firstKey of 4 claims 4 and 5, while -1 gives an empty
// list, not null.
juce::var claimedKeys (int firstKey)
{
    juce::Array<juce::var> keys;

    if (firstKey >= 0)
        for (int side = 0; side < 2; ++side)
            keys.add (Object()
                          .set ("key", firstKey + side)
                          .set ("name", side == 0 ? "SEARCHLIGHT LEFT" : "SEARCHLIGHT RIGHT")
                          .set ("does", side == 0 ? "lights.left" : "lights.right")
                          .set ("latching", true)
                          .set ("sign", side == 0 ? "lamp-left" : "lamp-right"));

    return keys;
}

juce::var wipers (float wiperKeySize)
{
    if (! (wiperKeySize > 0.0f))
        return {};

    // The four names stand in the order of the 0..3 given in "does", so OFF is 0 and HI is 3;
    // reordering them would break that match.
    return Object()
        .set ("names", juce::StringArray { "OFF", "INT", "LO", "HI" })
        .set ("opening", 1)
        .set ("does", "wipers (Drive::setWipers 0..3)");
}

// All three lists get one entry per gear, so the same index reads each of them. The two speed
// lists depend on the drive; the texels come from a static table and are there even without one.
juce::var speeds (const lanternfell::Drive* drive, int gears, double easeSeconds)
{
    juce::Array<juce::var> kmh, turboKmh, texels;

    for (int j = 0; j < gears; ++j)
    {
        kmh.add (kmhOf (drive, j, false));
        turboKmh.add (kmhOf (drive, j, true));
        // The software view's own pace; gears past its table keep the last.
        const auto& pace = lanternfell::Windscreen::landscapePace;
        texels.add ((int) pace[(size_t) juce::jmin (j, (int) pace.size() - 1)]);
    }

    return Object()
        .set ("kmh", kmh)
        .set ("turboKmh", turboKmh)
        .set ("ease", Object()
                          .set ("gpu", Object().set ("tau", easeSeconds))
                          .set ("view1993", Object()
                                                .set ("tau", (double) 0.28f)
                                                .set ("texelsPerSecond", texels)
                                                .set ("turboFactor", 2)
                                                .set ("reading", "km/h = pace / texelsPerSecond[the gear asked now] * kmh[the gear asked now]"))
                          .set ("still", Object().set ("tau", 0)));
}

// Rows come in pairs, two to a gear: row 4 is place 2 without TURBO, row 5 the same place with it.
// For each row the header's layout is asked once at the row's own speed and once for each whole
// km/h from 0 to the fastest.
juce::var navigationLines (const juce::StringArray& rowNames, bool namesShown, const lanternfell::Drive* drive, int gears,
                           const HeaderLayout& header)
{
    // Calling an empty std::function would throw, so a missing layout is replaced by a default
    // HeaderText: one line, no text.
    auto layoutOf = [&header] (const juce::String& gear, const juce::String& text, int speed)
    { return header ? header (gear, text, speed) : HeaderText(); };

    int fastest = 0;

    for (int j = 0; j < gears; ++j)
        fastest = juce::jmax (fastest, (int) std::lround (kmhOf (drive, j, true)));

    juce::Array<juce::var> lines;

    for (int row = 0; row < rowNames.size(); ++row)
    {
        const auto place = row / 2;
        const auto turbo = (row & 1) != 0;
        const auto gear = lanternfell::gears::gearWordFor (place, gears);
        const auto text = namesShown ? rowNames[row].toUpperCase() : juce::String();
        const auto kmh = (int) std::lround (kmhOf (drive, place, turbo));
        const auto laidOut = layoutOf (gear, text, kmh);

        juce::Array<juce::var> byKmh;
        juce::String before;

        for (int k = 0; k <= fastest; ++k)
        {
            const auto shown = layoutOf (gear, text, k).shown;

            // Stores only changes: if the text is A up to 9 km/h and B from 10, the list is [0,
            // A], [10, B], and a speed uses the last entry not above it. The k == 0 test keeps the
            // first entry even when its text is empty and so equals the fresh "before".
            if (k == 0 || shown != before)
                byKmh.add (juce::Array<juce::var> { k, shown });

            before = shown;
        }

        lines.add (Object()
                       .set ("place", place)
                       .set ("channel", row)
                       .set ("turbo", turbo)
                       .set ("gear", gear)
                       .set ("text", text)
                       .set ("kmh", kmh)
                       .set ("wanted", laidOut.wanted)
                       .set ("room", laidOut.room)
                       .set ("lines", laidOut.lines)
                       .set ("shown", laidOut.shown)
                       .set ("shownByKmh", byKmh));
    }

    return lines;
}

// Sizes and centres are shares of the read-out's height: at height 100 the number has size 62 and
// its centre at 40, the unit size 20 and its centre at 86.
juce::var speedHudLook()
{
    return Object()
        .set ("reads", "the shown view's speed (Windscreen::speedKmh), rounded, at least 0, refreshHz times a second")
        .set ("refreshHz", 10)
        .set ("font", "labelFont: the family's label face (Michroma), its size its height as JUCE counts it")
        .set ("number", Object()
                            .set ("text", "<km/h>")
                            .set ("sizeOfHeight", (double) 0.62f)
                            .set ("kerning", (double) 0.06f)
                            .set ("centreYOfHeight", (double) 0.4f))
        .set ("unit", Object()
                          .set ("text", "KM/H")
                          .set ("sizeOfHeight", (double) 0.2f)
                          .set ("kerning", (double) 0.2f)
                          .set ("centreYOfHeight", (double) 0.86f))
        .set ("centredX", true)
        .set ("fill", colour (withAlphaShare (hudGreen, 0.82f)))
        .set ("glow", Object()
                          .set ("colour", colour (withAlphaShare (hudGreen, 0.55f)))
                          .set ("radiusOfHeight", (double) 0.16f)
                          .set ("how", "juce::DropShadow round the glyphs' outlines, no offset, drawn under the fill"));
}

// The four fractional sizes are exact in binary, such as 24.4921875 = 24 + 63/128, so jsonText
// writes them with just these digits.
juce::var navigationType()
{
    return Object()
        .set ("gearPx", 24.4921875)
        .set ("channelPx", 21.2265625)
        .set ("speedPx", 24.4921875)
        .set ("unitPx", 21.2265625)
        .set ("unit", "KM/H")
        .set ("kerning", (double) 0.04f)
        .set ("insetX", 8)
        .set ("afterGear", 10)
        .set ("beforeSpeed", 8)
        .set ("beforeUnit", 6)
        .set ("widthPad", 2)
        .set ("gearColour", colour (palette::warm))
        .set ("wordsColour", colour (palette::paperInk))
        .set ("unitColour", colour (withAlphaShare (palette::lilac, 0.8f)));
}

juce::var filterSigns (FaceSprites& sprites, const juce::File& folder, juce::Rectangle<float> signBox,
                       const juce::Image& capLight, juce::Colour lit, juce::Colour unlit)
{
    const auto box = fitToOpaque (capLight, signBox);
    // Right and bottom are measured from the origin, so the image has room for the sign box at its
    // own offset: one reaching to 40 and 24 gives a side of 80. The minimum of 1 keeps the image
    // valid for an empty box.
    const auto side = juce::jmax (1, juce::roundToInt (2.0f * juce::jmax (signBox.getRight(), signBox.getBottom())));
    // Lifts a faint colour to alpha 0.75 and leaves a stronger one alone: 0.5 becomes 0.75, 0.9
    // stays.
    const auto dim = unlit.withAlpha (juce::jmax (unlit.getFloatAlpha(), 0.75f));
    Object signs;

    for (const auto* filter : { "hpf", "lpf" })
    {
        const auto rising = juce::String (filter) == "hpf";
        signs.set (filter, Object()
                               .set ("on", sign (sprites, folder, juce::String (filter) + "-on", rising, box, side, lit))
                               .set ("off", sign (sprites, folder, juce::String (filter) + "-off", rising, box, side, dim)));
    }

    return signs;
}

bool writePicture (const juce::File& file, const juce::Image& image)
{
    return image.isValid() && writeWebp (file, image, pictureQuality);
}

} // namespace tamsvik::face::web
