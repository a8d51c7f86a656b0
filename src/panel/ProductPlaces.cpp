#include "panel/ProductPlaces.h"

#include "panel/FaceLook.h"

#include "face/Logo.h"
#include "face/SkinArt.h"

namespace tamsvik::lanternfell
{
namespace
{
std::vector<juce::Point<float>> pointsAt (const FaceLayout& layout, int offset, int count)
{
    std::vector<juce::Point<float>> points;

    for (int i = 0; i < count; ++i)
        points.push_back (layout.pointAt (offset + 8 * i));

    return points;
}
} // namespace

face::Places makePlaces (const Skin& skin)
{
    const auto& layout = skin.faceLayout();
    const auto L = [&layout] (int offset) { return layout.at (offset); };
    face::Places p;
    p.geometry = skin.faceGeometry();

    p.driveKnob = juce::Rectangle<float> (L (136), L (136)).withCentre (layout.pointAt (faceplace::driveKnob));

    const auto h = L (faceplace::socketSize) / 2.0f;
    p.toneRow = { L (140) - h, L (164) - h, L (180) + h - (L (140) - h), L (1180), (L (180) - L (140)) / 2.0f,
                  L (1180), L (1184), false, false };
    p.toneRowValues = { L (156), L (200), L (204), L (1204), L (1208) };

    p.filterKeyCentres = { layout.pointAt (faceplace::filterKeys), layout.pointAt (faceplace::filterKeys + 8) };
    p.keySize = L (faceplace::keySize);

    p.switchRow = face::switchKeyRow (layout);
    p.keyFrameLeft = L (faceplace::keyFrameLeft);
    p.keyFrameRight = L (faceplace::keyFrameRight);
    p.keyFrameHeight = L (faceplace::keyFrameHeight);
    p.keyCaptionValues = { L (264), L (268), L (280) };
    p.keyFrameShown = true;
    p.captionsBelowKeys = layout.integerAt (284) != 0;

    // The two searchlight keys are the product's own.
    for (const auto offset : { 288, 292 })
        if (layout.integerAt (offset) >= 0)
            p.reservedKeySlots.push_back (layout.integerAt (offset));

    p.reservedKeyCaptions = { "SEARCHLIGHT LEFT", "SEARCHLIGHT RIGHT" };

    for (size_t i = 0; i < p.recallKeyCentres.size(); ++i)
        p.recallKeyCentres[i] = layout.pointAt (faceplace::recallKeys + 8 * (int) i);

    p.recallKeySize = 44.0f;

    for (int k = 0; k < 3; ++k)
    {
        const auto r = layout.rectAt (faceplace::sliders + 16 * k);
        p.sliderRects[(size_t) k] = { r.getX(), r.getY() + r.getHeight() / 2.0f - L (faceplace::sliderHeight) / 2.0f,
                                      r.getWidth(), L (faceplace::sliderHeight) };
        p.sliderLegendRects[(size_t) k] = { r.getX(), L (faceplace::sliderLegendY + 4 * k) - 15.0f, r.getWidth(), 30.0f };
    }

    p.sliderAngle = 0.0f;
    p.sliderTravel = L (672);
    p.faderWidth = L (748);
    p.inputMeterRect = layout.rectAt (faceplace::inputMeter);
    p.inputFaderRect = { (L (704) - L (faceplace::faderWidth)) / 2.0f + L (696), L (700), L (faceplace::faderWidth), L (708) };
    p.outputMeterRect = layout.rectAt (faceplace::outputMeter);
    p.outputFaderRect = { (L (736) - L (faceplace::faderWidth)) / 2.0f + L (728), L (732), L (faceplace::faderWidth), L (740) };
    p.meterRange = { (float) layout.integerAt (752), L (756) };

    p.lampGlow = L (faceplace::lampGlow);
    p.tunerRect = layout.rectAt (faceplace::tuner);

    for (int i = 0; i < 4; ++i)
        p.lampRects[(size_t) i] = layout.rectAt (faceplace::lamps + 16 * i);

    // The table's dial entry (the combined screen) lies outside the tuner: the
    // dial takes the tuner rectangle's own geometry.
    p.tunerDial = tunerDial (layout.geometry());
    p.tunerFramed = true;
    p.tunerTextShown = true;

    if (skin.extraPlaces)
    {
        if (skin.alternativeExtraPlaces)
        {
            p.emblemOutline = pointsAt (layout, 1036, 7);
            p.emblemRect = layout.rectAt (1144);
        }
        else
        {
            p.emblemOutline = pointsAt (layout, faceplace::emblemOutline, 6);
            p.emblemRect = layout.rectAt (faceplace::emblemRect);
        }
    }

    p.versionRect = layout.rectAt (faceplace::versionRect);
    p.loadRect = layout.rectAt (faceplace::loadRect);
    p.spareRect = layout.rectAt (faceplace::spareRect);
    p.presetRect = layout.rectAt (faceplace::presetRect);
    p.captionsFramed = true;

    p.gateRect = { L (faceplace::gatePoint) - 55.0f, L (faceplace::gatePoint + 4) - 14.0f, 110.0f, 28.0f };
    p.limiterRect = { L (faceplace::limiterPoint) - 62.0f, L (faceplace::limiterPoint + 4) - 14.0f, 124.0f, 28.0f };
    p.gateAngle = L (904);
    p.limiterAngle = -L (904);
    p.captionHeight = 21.2265625f;

    p.learnGlassRect = layout.rectAt (faceplace::learnGlass);
    return p;
}

face::Look makeLook (const Skin& skin)
{
    auto look = face::lookFromArt (skinArt (skin));
    look.driveKnobArt = { 0.3f, 0.66f, 0.06f };
    look.toneKnobArt = { 0.3f, 0.64f, 0.07f };
    look.logoText = markSvgText (skin);

    if (look.logoText.isEmpty())
        look.logoText = juce::String::fromUTF8 (face::logoSvgText);
    look.faceName = skin.name;
    look.accentColour = skin.accentColour;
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
