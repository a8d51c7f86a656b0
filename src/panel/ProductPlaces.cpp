/*
 * Translates a skin into two plain records, one for where things sit and one for how they look.
 * makePlaces first copies the skin's geometry into its result, then lets three helpers fill in
 * knobs and keys, levels, and legends from that copy. makeLook starts from the skin's art and lays
 * colours, inks and texts over it, so its assignments must follow lookFromArt.
 */
#include "panel/ProductPlaces.h"

#include "panel/FaceLook.h"

#include "face/Logo.h"
#include "face/SkinArt.h"

namespace tamsvik::lanternfell
{
namespace
{
void placeKnobsAndKeys (face::Places& p, const FaceGeometry& g)
{
    p.driveKnob = juce::Rectangle<float> (g.driveKnob.size, g.driveKnob.size).withCentre (g.driveKnob.centre);

    const auto& tones = g.toneKnobs;
    // The row reaches half a socket beyond the outer knobs. With centres at 100, 200 and 300 and a
    // socket of 80, it starts at 60 and is 280 wide. The step is half the distance between the
    // outer centres, here 100, which holds for three evenly spaced knobs.
    const auto h = g.socketSize / 2.0f;
    const auto left = tones.front().centre.x - h;
    p.toneRow = { left, tones[1].centre.y - h, tones.back().centre.x + h - left, g.socketSize,
                  (tones.back().centre.x - tones.front().centre.x) / 2.0f, g.socketSize, g.toneRowMinimumScale, false, false };
    p.toneRowValues = { tones.front().size, g.toneCaptionTop, g.toneCaptionHeight, g.smallestToneKnob, g.toneCurveHeight };

    p.filterKeyCentres = g.filterKeys;
    p.keySize = g.keySize;

    p.switchRow = face::switchKeyRow (g);
    p.keyFrameLeft = g.keyFrameLeft;
    p.keyFrameRight = g.keyFrameRight;
    p.keyFrameHeight = g.keyFrameHeight;
    p.keyCaptionValues = { g.keyCaptionOverY, g.keyCaptionUnderY, g.keyCaptionRoom };
    p.keyFrameShown = true;
    p.captionsBelowKeys = g.captionsBelowKeys;

    // The two searchlight keys are the product's own.
    for (const auto slot : g.searchlightSlots)
        if (slot >= 0)
            p.reservedKeySlots.push_back (slot);

    p.reservedKeyCaptions = { "SEARCHLIGHT LEFT", "SEARCHLIGHT RIGHT" };
    p.recallKeyCentres = g.recallKeys;
    p.recallKeySize = 44.0f;
}

void placeLevels (face::Places& p, const FaceGeometry& g)
{
    for (size_t k = 0; k < g.sliders.size(); ++k)
    {
        const auto& r = g.sliders[k];
        // Keeps the middle of the table's rectangle but swaps its height: a top of 100 and height
        // of 60 with a slider height of 20 give a top of 120.
        p.sliderRects[k] = { r.getX(), r.getY() + r.getHeight() / 2.0f - g.sliderHeight / 2.0f, r.getWidth(), g.sliderHeight };
        // The legend box is 30 high and centred on its line, so a line at 200 gives 185 to 215.
        p.sliderLegendRects[k] = { r.getX(), g.sliderLegendY[k] - 15.0f, r.getWidth(), 30.0f };
    }

    // Zero replaces the default of half pi in Places.
    p.sliderAngle = 0.0f;
    p.sliderTravel = g.sliderTravel;
    p.faderWidth = g.faderCapLength;
    p.inputMeterRect = g.inputMeter;
    p.inputFaderRect = g.faderIn (g.inputFaderColumn);
    p.outputMeterRect = g.outputMeter;
    p.outputFaderRect = g.faderIn (g.outputFaderColumn);
    p.meterRange = { (float) g.meterDotCount, g.meterDotSize };

    p.lampGlow = g.lampGlow;
    // The lamps must come as input clip, output clip, gate, limiter, because lampTimings follows
    // that order.
    p.lampRects = g.lamps;
}

void placeLegends (face::Places& p, const FaceGeometry& g, const Skin& skin)
{
    // Without extra places the outline stays empty and the rectangle absent.
    if (skin.extraPlaces)
    {
        if (skin.alternativeExtraPlaces)
        {
            p.emblemOutline.assign (g.alternativeEmblemOutline.begin(), g.alternativeEmblemOutline.end());
            p.emblemRect = g.alternativeEmblemRect;
        }
        else
        {
            p.emblemOutline.assign (g.emblemOutline.begin(), g.emblemOutline.end());
            p.emblemRect = g.emblemRect;
        }
    }

    p.versionRect = g.versionRect;
    p.loadRect = g.loadRect;
    p.spareRect = g.spareRect;
    p.presetRect = g.presetRect;
    p.captionsFramed = true;

    p.gateRect = juce::Rectangle<float> (110.0f, 28.0f).withCentre (g.gateCaption);
    p.limiterRect = juce::Rectangle<float> (124.0f, 28.0f).withCentre (g.limiterCaption);
    // The two legends lean by the same angle in opposite directions.
    p.gateAngle = g.legendAngle;
    p.limiterAngle = -g.legendAngle;
    p.captionHeight = 21.2265625f;
}
} // namespace

face::Places makePlaces (const Skin& skin)
{
    face::Places p;
    p.geometry = skin.faceGeometry();
    // This refers to the copy inside p, so the helpers must not overwrite p.geometry while they
    // fill the rest.
    const auto& g = p.geometry;

    placeKnobsAndKeys (p, g);
    placeLevels (p, g);

    // The table's dial entry (the combined screen) lies outside the tuner: the
    // dial takes the tuner rectangle's own geometry.
    p.tunerRect = g.tuner;
    p.tunerDial = tunerDial (g);
    p.tunerFramed = true;
    p.tunerTextShown = true;

    placeLegends (p, g, skin);
    p.learnGlassRect = g.learnGlass;
    return p;
}

face::Look makeLook (const Skin& skin)
{
    auto look = face::lookFromArt (skinArt (skin));
    // Set after lookFromArt, so these pointer shapes hold whatever the art brought along.
    look.driveKnobArt = { 0.3f, 0.66f, 0.06f };
    look.toneKnobArt = { 0.3f, 0.64f, 0.07f };
    look.logoText = markSvgText (skin);

    if (look.logoText.isEmpty())
        look.logoText = juce::String::fromUTF8 (face::logoSvgText);
    look.faceName = skin.name;
    look.accentColour = skin.accentColour;
    // The skin's list runs against the order of the fields: entry 2 is the text, 1 the second
    // colour and 0 the fourth.
    look.textColour = skin.faceColours[2];
    look.secondColour = skin.faceColours[1];
    look.delayTitleColour = skin.accentColour;
    look.fourthColour = skin.faceColours[0];
    look.textAlpha = skin.inks.inkAlpha;
    look.legendHeight = 17.9609375f;
    look.emblemLight = skin.lastColour;
    look.midiText = skin.midiText;
    return look;
}
} // namespace tamsvik::lanternfell
