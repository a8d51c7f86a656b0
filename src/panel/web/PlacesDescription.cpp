/*
 * Fills one description object with the positions, sizes and angles of the face's parts,
 * converting rectangles, points and colours through shared helpers. On the way it renders the lit
 * emblem and hands it to the sprite writer, so the call can also write a file and extend the
 * sprite list. Some records are conditional: a part that is absent gives a null value or, for the
 * tuner dial, no key.
 */
#include "panel/web/PlacesDescription.h"

#include "face/Emblem.h"
#include "panel/web/FaceSprites.h"
#include "panel/web/WebShapes.h"

namespace tamsvik::face::web
{
namespace
{
// Copies the fixed-size array into a vector, the form rects is given here, so one helper serves
// lists of different lengths.
template <size_t n>
juce::var rectList (const std::array<juce::Rectangle<float>, n>& list)
{
    return rects (std::vector<juce::Rectangle<float>> (list.begin(), list.end()));
}

template <size_t n>
juce::var pointList (const std::array<juce::Point<float>, n>& list)
{
    return points (std::vector<juce::Point<float>> (list.begin(), list.end()));
}

constexpr const char* emblemHow = "laid over the badge at the light's share, a spring with no overshoot toward 1 under "
                                  "the hand and 0 off it; the tovric's floor lit through, its walls kept, a bloom past "
                                  "its edges";

juce::var emblemLit (Emblem& emblem, FaceSprites& sprites, const juce::File& folder)
{
    const auto badge = emblem.renderBadge (2.0f);

    // Checked before the record is built, so no sprite is written and the whole value is null; if
    // only the file fails, the record is still built, with a void "sprite".
    if (! badge.isValid())
        return {};

    // One time serves both directions, so riseSeconds and fallSeconds hold the same number.
    const auto rise = (double) emblem.riseSeconds();
    return Object()
        .set ("sprite", sprites.write (folder, "emblem-lit", badge))
        .set ("box", rect (emblem.glowBounds()))
        .set ("lamp", colour (emblem.light))
        .set ("lights", "mark")
        .set ("stiffness", (double) emblem.glow.stiffness)
        .set ("damping", (double) emblem.glow.damping)
        .set ("riseSeconds", rise)
        .set ("fallSeconds", rise)
        .set ("how", emblemHow);
}
} // namespace

void describePlaces (juce::DynamicObject& d, const Places& places, const juce::var& cabin, Emblem& emblem,
                     FaceSprites& sprites, const juce::File& folder)
{
    d.setProperty ("format", "tamsvik-web-face");
    d.setProperty ("schema", 4);
    d.setProperty ("stage", rect ({ 0.0f, 0.0f, 1672.0f, 941.0f }));

    // setProperty replaces a value already present, so the order decides a clash: a cabin key can
    // override the three above, and the keys set below override the cabin's. A void cabin has no
    // object and adds nothing.
    if (auto* entry = cabin.getDynamicObject())
        for (const auto& property : entry->getProperties())
            d.setProperty (property.name, property.value);

    d.setProperty ("cabinScale", 2);
    d.setProperty ("drive", rect (places.driveKnob));
    d.setProperty ("keys", pointList (places.filterKeyCentres));
    d.setProperty ("keySize", (double) places.keySize);
    d.setProperty ("holes", pointList (places.recallKeyCentres));
    d.setProperty ("holeKeySize", (double) places.recallKeySize);
    d.setProperty ("sliders", rectList (places.sliderRects));
    d.setProperty ("sliderNames", rectList (places.sliderLegendRects));
    d.setProperty ("sliderCapAngle", (double) places.sliderAngle);
    d.setProperty ("sliderCapLength", (double) places.sliderTravel);
    d.setProperty ("faderCapLength", (double) places.faderWidth);
    d.setProperty ("faderCapSquash", (double) places.faderTravel);
    d.setProperty ("inMeter", rect (places.inputMeterRect));
    d.setProperty ("inFader", rect (places.inputFaderRect));
    d.setProperty ("outMeter", rect (places.outputMeterRect));
    d.setProperty ("outFader", rect (places.outputFaderRect));
    d.setProperty ("tuner", rect (places.tunerRect));
    d.setProperty ("lamps", rectList (places.lampRects));
    d.setProperty ("emblemFace", points (places.emblemOutline));
    d.setProperty ("emblemMark", rect (places.emblemRect));
    // Must run before the sprite bounds are described, since this adds the "emblem-lit" record to
    // the list.
    d.setProperty ("emblemLit", emblemLit (emblem, sprites, folder));
    d.setProperty ("version", rect (places.versionRect));
    d.setProperty ("load", rect (places.loadRect));
    d.setProperty ("memory", rect (places.spareRect));
    d.setProperty ("preset", rect (places.presetRect));
    d.setProperty ("gateDoor", rect (places.gateRect));
    d.setProperty ("limiterDoor", rect (places.limiterRect));
    d.setProperty ("gateDoorAngle", (double) places.gateAngle);
    d.setProperty ("limiterDoorAngle", (double) places.limiterAngle);

    // The count is cut to a whole number: 12.7 gives 12 dots, while 0.9 gives none and the key
    // holds null.
    const auto dots = (int) places.meterRange[0];
    d.setProperty ("meterDots", dots >= 1 ? Object().set ("count", dots).set ("size", (double) places.meterRange[1])
                                          : juce::var());
    d.setProperty ("lampDot", (double) places.lampGlow);
    d.setProperty ("readingPx", (double) places.captionHeight);
    d.setProperty ("readingsFit", places.captionsFramed);
    d.setProperty ("tunerStrip", places.tunerFramed);

    // The dial record: its pivot, reach and sweep, and the window of its text.
    const auto& dial = places.tunerDial;

    // Without a radius the key is not set here at all, so a reader must test for its presence.
    if (dial.radius > 0.0f)
        d.setProperty ("tunerDial", Object()
                                        .set ("pivot", point (dial.centre))
                                        .set ("reach", (double) dial.radius)
                                        .set ("sweep", (double) dial.halfAngle)
                                        .set ("window", rect (dial.textBox)));
}

} // namespace tamsvik::face::web
