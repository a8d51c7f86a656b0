/*
 * Paints two still pictures in design units: the dashboard below the windscreen, and a dusk road
 * scene that needs no geometry. drawDashboard works strictly back to front: metal body, padded
 * lip, control groups, side stacks, bottom row, emblem seat, then captions, so a later step covers
 * whatever it overlaps. The group functions take control positions from FaceGeometry and build on
 * a few shared parts such as plates, grooves, key seats and lamp lenses. What they share is the
 * Graphics, whose fill and clip carry over from call to call; a part that narrows the clip
 * therefore does so under a ScopedSaveState.
 */
#include "Dashboard.h"

#include "ArtKit.h"
#include "core/ChannelSet.h"
#include "core/SorrelwickProduct.h"
#include "face/EngravedCaptions.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::art
{
namespace
{
// The space that fixed coordinates in this code refer to. The body, the lip, the side vignettes
// and the still's width are derived from these values, while positions such as the emblem's centre
// are plain numbers that do not follow a change here.
constexpr float canvasWidth = 1672.0f, canvasHeight = 941.0f;

const juce::Colour plateLight { 0xff4d4b58 };
const juce::Colour plateDark { 0xff1d1c23 };
const juce::Colour printInk { 0xffcfc8e6 };

// Screen y grows downwards, hence the minus on the cosine. With centre (100, 100) and radius 50,
// angle 0 gives (100, 50) and a quarter turn (pi/2) gives (150, 100). Angles are in radians, the
// same convention as JUCE's arcs and pie segments, so ticks and arcs line up.
juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
{
    // Angles clockwise from straight up, as the face's dials read.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

// Lays the opaque base that the other dashboard parts are drawn on, so it has to run first.
// Streaks and grain use different seeds to keep their patterns independent.
void body (juce::Graphics& g, float top)
{
    const juce::Rectangle<float> area { 0.0f, top, canvasWidth, canvasHeight - top };
    juce::ColourGradient cast (juce::Colour (0xff2e2c36), 0.0f, top, juce::Colour (0xff0b0a0f), 0.0f, canvasHeight, false);
    cast.addColour (0.3, juce::Colour (0xff1a1920));
    g.setGradientFill (cast);
    g.fillRect (area);

    juce::Path all;
    all.addRectangle (area);
    drawTexture (g, brushedStreaks (area.getWidth(), area.getHeight(), 1u, 0.22f), area, all, 0.55f);
    drawTexture (g, castGrain (area.getWidth(), area.getHeight(), 2u, 0.12f), area, all, 1.0f);

    // Light falls from the windscreen on the top of the dash and fades towards the player.
    g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::black.withAlpha (0.45f), 0.0f,
                                                         juce::Colours::black.withAlpha (0.45f), canvasWidth));
    // Darkens the outer 420 units on each side. Both gradient points share y 680, so the fade is
    // purely horizontal and that y has no effect on the result.
    auto vignette = juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), 0.0f, 680.0f,
                                          juce::Colours::transparentBlack, 420.0f, 680.0f, false);
    g.setGradientFill (vignette);
    g.fillRect (area.withWidth (420.0f));
    vignette = juce::ColourGradient (juce::Colours::black.withAlpha (0.5f), canvasWidth, 680.0f,
                                     juce::Colours::transparentBlack, canvasWidth - 420.0f, 680.0f, false);
    g.setGradientFill (vignette);
    g.fillRect (area.withTrimmedLeft (canvasWidth - 420.0f));
}

// Must follow body(), because the lip's shadow is a translucent fill that darkens the metal
// already there. The lip takes 20 units from the top and its shadow the next 34.
void cowl (juce::Graphics& g, float top)
{
    // The padded lip under the windscreen, with its shadow falling on the dash.
    const juce::Rectangle<float> lip { 0.0f, top, canvasWidth, 20.0f };
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff45434f), lip.getY(), juce::Colour (0xff0c0b10), lip.getBottom()));
    g.fillRect (lip);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.fillRect (lip.withHeight (1.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.65f), lip.getBottom(),
                                                       juce::Colours::transparentBlack, lip.getBottom() + 34.0f));
    g.fillRect (lip.withY (lip.getBottom()).withHeight (34.0f));

    // Ambient light strip along the lip.
    juce::ColourGradient strip (face::accent.withAlpha (0.0f), 0.0f, 0.0f, face::accent.withAlpha (0.0f), canvasWidth, 0.0f, false);
    // The light climbs from nothing at the left end to full strength at 20 % of the width, about x
    // 334, holds until 80 %, about x 1338, and fades out again, so the strip has no visible ends.
    strip.addColour (0.2, face::accent.withAlpha (0.55f));
    strip.addColour (0.8, face::accent.withAlpha (0.55f));
    g.setGradientFill (strip);
    g.fillRect (juce::Rectangle<float> (0.0f, lip.getBottom() - 1.6f, canvasWidth, 1.2f));
    // With no offset, the shadow routine spreads the accent colour evenly around the strip and
    // serves as a glow. The shape stops 120 units short of each side, where the strip itself is
    // already faint.
    castShadow (g, roundedBox (juce::Rectangle<float> (120.0f, lip.getBottom() - 1.6f, canvasWidth - 240.0f, 1.2f), 0.6f),
                face::accent.withAlpha (0.35f), 5.0f, {});
}

// Builds a metal rim and a dark recess from the same outline. The rim runs light to dark downwards
// and the recess dark to light, and that reversal makes the middle read as sunken.
void emblemSeat (juce::Graphics& g, const FaceGeometry& geometry)
{
    juce::Path hex;

    for (size_t i = 0; i < geometry.emblemOutline.size(); ++i)
    {
        const auto p = geometry.emblemOutline[i];

        if (i == 0)
            hex.startNewSubPath (p);
        else
            hex.lineTo (p);
    }

    hex.closeSubPath();
    castShadow (g, hex, juce::Colours::black.withAlpha (0.8f), 6.0f, { 0.0f, 3.0f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffdcd9e4), 396.0f, juce::Colour (0xff2b2931), 489.0f));
    g.fillPath (hex);
    auto inner = hex;
    // Scaling keeps (838, 442) in place, so that point has to be the emblem's centre or the rim
    // comes out wider on one side. A corner 50 units to the right of it moves to 44 units. This
    // point and the gradient heights are fixed numbers, so they must be moved along with the
    // outline in the geometry.
    inner.applyTransform (juce::AffineTransform::scale (0.88f, 0.86f, 838.0f, 442.0f));
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0a090d), 400.0f, juce::Colour (0xff25232c), 485.0f));
    g.fillPath (inner);
    innerShadow (g, inner, juce::Colours::black, 4.0f, { 0.0f, 2.0f });
}

/** A brushed plate screwed to the dash, with bevelled edges. */
void plate (juce::Graphics& g, juce::Rectangle<float> box, float corner, uint32_t seed, bool screws = true)
{
    const auto shape = roundedBox (box, corner);
    castShadow (g, shape, juce::Colours::black.withAlpha (0.75f), 8.0f, { 0.0f, 4.0f });
    g.setGradientFill (juce::ColourGradient::vertical (plateLight, box.getY(), plateDark, box.getBottom()));
    g.fillPath (shape);
    drawTexture (g, brushedStreaks (box.getWidth(), box.getHeight(), seed, 0.42f), box, shape, 0.5f);

    // Light from above: a sheen over the upper part.
    {
        // The clip keeps the sheen inside the rounded corners and ends with this block. The
        // outline stroked further down is centred on the edge, so half its width lies outside the
        // shape and would be cut off if the clip were still active.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.09f), box.getX() + 0.3f * box.getWidth(), box.getY(),
                                                 juce::Colours::transparentWhite, box.getX() + 0.5f * box.getWidth(), box.getBottom(), false));
        g.fillRect (box);
    }

    bevelEdge (g, shape, 1.4f, juce::Colours::white.withAlpha (0.45f), juce::Colours::black.withAlpha (0.8f), true);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    g.strokePath (shape, juce::PathStrokeType (0.8f));

    if (screws)
    {
        // Larger corners push the screws further in, so they stay clear of the curve: corner 16
        // gives an inset of 9.6, while corner 12 gives 7.2 and is raised to the minimum of 7.5.
        const auto inset = juce::jmax (7.5f, corner * 0.6f);
        const auto inner = box.reduced (inset);
        // The slot angles differ so that the four heads do not look stamped from one picture.
        screw (g, inner.getTopLeft(), 3.6f, 0.6f);
        screw (g, inner.getTopRight(), 3.6f, 2.1f);
        screw (g, inner.getBottomLeft(), 3.6f, 1.2f);
        screw (g, inner.getBottomRight(), 3.6f, 2.7f);
    }
}

/** A groove cut into the metal, for a slider or fader to run in. */
void groove (juce::Graphics& g, juce::Rectangle<float> box, float corner)
{
    const auto outer = roundedBox (box, corner);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff050407), box.getY(), juce::Colour (0xff1e1d25), box.getBottom()));
    g.fillPath (outer);
    innerShadow (g, outer, juce::Colours::black, 4.0f, { 0.0f, 2.0f });
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    // A light line half a unit below the groove suggests its lower lip catching light. It leaves
    // out one corner radius at each end, so the box must be wider than twice the corner.
    g.drawLine ({ box.getX() + corner, box.getBottom() + 0.5f, box.getRight() - corner, box.getBottom() + 0.5f }, 0.8f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (outer, juce::PathStrokeType (0.8f));
}

// The chrome runs from radius + 1.2 in to radius - 1.6, and the dark recess fills exactly up to
// that inner edge. For radius 20 the ring spans 18.4 to 21.2. Callers add their own margin to half
// the key's size, so the seat shows around the key.
void keySeat (juce::Graphics& g, juce::Point<float> centre, float radius)
{
    // The round recess a key or switch stands in.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (disc (centre.translated (0.0f, 0.6f), radius + 1.5f));
    chromeRing (g, centre, radius + 1.2f, radius - 1.6f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff040306), centre.y - radius, juce::Colour (0xff1b1a21), centre.y + radius));
    g.fillPath (disc (centre, radius - 1.6f));
    innerShadow (g, disc (centre, radius - 1.6f), juce::Colours::black, 3.0f, { 0.0f, 1.5f });
}

/** A lamp in its dark state: a lens of smoked glass in a chrome bezel. */
void lampLens (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour)
{
    // Only the box's centre is used; bezel and lens have fixed radii of 11 and 8, so a larger box
    // does not give a larger lamp.
    const auto c = box.getCentre();
    castShadow (g, disc (c, 11.0f), juce::Colours::black.withAlpha (0.8f), 2.5f, { 0.0f, 1.5f });
    chromeRing (g, c, 11.0f, 8.0f);
    // The radial gradient starts up and left of the centre and reaches its dark end about 12.8
    // units away. The farthest lens point is about 11.6 units from that start, so a trace of the
    // lamp's colour remains even at the lower right.
    g.setGradientFill (juce::ColourGradient (colour.darker (1.6f).withMultipliedSaturation (0.7f), c.x - 2.0f, c.y - 3.0f,
                                             juce::Colour (0xff060508), c.x + 6.0f, c.y + 7.0f, true));
    g.fillPath (disc (c, 8.0f));
    g.setColour (juce::Colours::white.withAlpha (0.32f));
    g.fillEllipse (juce::Rectangle<float> (5.0f, 2.6f).withCentre (c.translated (-1.4f, -4.2f)));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (c), 0.6f);
}

// Everything scales with the dial's radius apart from small fixed margins and text sizes. The
// order matters: chrome and face first, then bands, scale and print, and the reflection last so
// that it lies over them.
void tunerDialArt (juce::Graphics& g, const TunerDial& dial)
{
    const auto c = dial.centre;
    const auto r = dial.radius;

    castShadow (g, disc (c, r + 8.0f), juce::Colours::black.withAlpha (0.85f), 8.0f, { 0.0f, 4.0f });
    chromeRing (g, c, r + 8.0f, r + 1.5f);

    // Dark glass face with a faint violet depth.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1b1630), c.x, c.y - 0.3f * r, juce::Colour (0xff030206), c.x + r, c.y + r, true));
    g.fillPath (disc (c, r + 1.5f));

    // The strobe's three bands, printed faintly so the dial reads at rest.
    const auto inner = 0.28f * r, outer = 0.86f * r;
    // Three bands and two gaps of 2 units fill the space between inner and outer. For radius 100
    // that is 28 to 86, giving bands 18 wide at 28-46, 48-66 and 68-86. The radius must be large
    // enough to leave a positive width after the gaps.
    const auto band = (outer - inner - 4.0f) / 3.0f;

    for (int k = 0; k < 3; ++k)
    {
        const auto r0 = inner + (float) k * (band + 2.0f);
        juce::Path arc;
        // The last argument is the hole's size as a fraction of the outer radius, not a length. In
        // the example with radius 100 the first band passes 28 / 46, about 0.61.
        arc.addPieSegment (juce::Rectangle<float> (2.0f * (r0 + band), 2.0f * (r0 + band)).withCentre (c), -dial.halfAngle,
                           dial.halfAngle, r0 / (r0 + band));
        g.setColour (face::accent.withAlpha (0.06f));
        g.fillPath (arc);
        g.setColour (face::accent.withAlpha (0.14f));
        g.strokePath (arc, juce::PathStrokeType (0.5f));
    }

    // The cents scale round the arc: a tick every 5 cents, longer at 25.
    for (int cents = -50; cents <= 50; cents += 5)
    {
        // Maps -50..50 cents to -halfAngle..halfAngle with 0 straight up. The cast comes before
        // the division, so no fraction is lost to integer arithmetic.
        const auto a = dial.halfAngle * (float) cents / 50.0f;
        // The remainder is zero for negative multiples as well, so the long ticks fall at -50,
        // -25, 0, 25 and 50, and the one at 0 takes the in-tune colour.
        const auto major = cents % 25 == 0;
        const auto colour = cents == 0 ? face::good : (major ? face::warm.withAlpha (0.9f) : printInk.withAlpha (0.55f));
        g.setColour (colour);
        g.drawLine ({ polar (c, r * (major ? 0.88f : 0.92f), a), polar (c, r * 0.985f, a) }, major ? 1.6f : 0.9f);
    }

    juce::Path notch;
    // A small wedge at zero cents whose tip points towards the dial's centre, reaching from 0.86
    // to 0.8 of the radius, over the outermost band.
    notch.addTriangle (polar (c, 0.86f * r, -0.05f), polar (c, 0.86f * r, 0.05f), polar (c, 0.8f * r, 0.0f));
    g.setColour (face::good.withAlpha (0.85f));
    g.fillPath (notch);

    // The two end labels are centred 0.12 radians past the scale's ends, so they sit beyond the
    // bands rather than in the middle of them.
    printText (g, "-50", juce::Rectangle<float> (36.0f, 14.0f).withCentre (polar (c, 0.7f * r, -dial.halfAngle - 0.12f)), 8.2f,
               printInk.withAlpha (0.7f));
    printText (g, "+50", juce::Rectangle<float> (36.0f, 14.0f).withCentre (polar (c, 0.7f * r, dial.halfAngle + 0.12f)), 8.2f,
               printInk.withAlpha (0.7f));
    printText (g, "CENTS", juce::Rectangle<float> (60.0f, 12.0f).withCentre (c.translated (0.0f, -0.14f * r)), 7.0f,
               printInk.withAlpha (0.45f), 0.2f);

    // The glass over it all.
    juce::Graphics::ScopedSaveState saved (g);
    // This clip lasts until the function returns, so anything added below is confined to the glass
    // as well.
    g.reduceClipRegion (disc (c, r + 1.5f));
    innerShadow (g, disc (c, r + 1.5f), juce::Colours::black, 6.0f, { 0.0f, 3.0f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.13f), c.y - r,
                                                       juce::Colours::transparentWhite, c.y - 0.1f * r));
    // The reflection's ellipse ends 0.07 radii above the centre, but its gradient is already fully
    // transparent at 0.1 radii, so no hard lower edge shows.
    g.fillEllipse (juce::Rectangle<float> (1.5f * r, 0.9f * r).withCentre (c.translated (-0.1f * r, -0.52f * r)));
}

// The knob's scale covers 270 degrees, from -135 to 135, for the values 0 to 10. Ticks, red arc
// and numbers each compute their angles from that range separately, so a change of sweep has to be
// made in all three.
void driveWell (juce::Graphics& g, const FaceGeometry& geometry)
{
    const auto c = geometry.driveKnob.centre;
    const auto ring = geometry.driveKnob.ringRadius;
    const auto well = ring + 6.0f;

    castShadow (g, disc (c, well + 6.0f), juce::Colours::black.withAlpha (0.8f), 10.0f, { 0.0f, 5.0f });
    chromeRing (g, c, well + 6.0f, well);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff040306), c.y - well, juce::Colour (0xff1f1d26), c.y + well));
    g.fillPath (disc (c, well));
    innerShadow (g, disc (c, well), juce::Colours::black, 10.0f, { 0.0f, 5.0f });

    // The scale, printed on the chrome's outer edge.
    for (int i = 0; i <= 20; ++i)
    {
        // Each step is half a value, 13.5 degrees: i = 0 is -135, i = 10 is straight up and i =
        // 16, the value 8, is 81 degrees, where the warm ink and the red arc both begin.
        const auto a = juce::degreesToRadians (-135.0f + 13.5f * (float) i);
        const auto major = i % 2 == 0;
        g.setColour ((i >= 16 ? face::warm : printInk).withAlpha (major ? 0.9f : 0.5f));
        g.drawLine ({ polar (c, well + 9.0f, a), polar (c, well + (major ? 17.0f : 13.0f), a) }, major ? 1.8f : 1.0f);
    }

    // The red zone past 8.
    juce::Path hot;
    hot.addCentredArc (c.x, c.y, well + 20.5f, well + 20.5f, 0.0f, juce::degreesToRadians (81.0f), juce::degreesToRadians (135.0f), true);
    g.setColour (face::warm.withAlpha (0.75f));
    g.strokePath (hot, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    for (int n = 0; n <= 10; n += 2)
    {
        const auto a = juce::degreesToRadians (-135.0f + 27.0f * (float) n);

        // The limit is in radians, about 57 degrees either side of the top. The values 4 and 6 lie
        // at -27 and 27 degrees and are skipped, while 2 and 8 at 81 degrees pass, so the numbers
        // printed are 0, 2, 8 and 10.
        if (std::abs (a) < 1.0f)
            continue; // the top is the caption's

        printText (g, juce::String (n), juce::Rectangle<float> (24.0f, 14.0f).withCentre (polar (c, well + 29.0f, a)), 10.5f,
                   (n >= 8 ? face::warm : printInk).withAlpha (0.8f));
    }
}

void leverGate (juce::Graphics& g, const FaceGeometry& geometry)
{
    const auto x = geometry.leverDetentX;
    const auto& gears = geometry.gearValues;
    // Gear values are used as y positions on the canvas. At least one is required, since both
    // front() and size() - 1 depend on it; of a longer list only the first three are used. They
    // have to run downwards, or the heights below shrink or turn negative.
    const auto first = gears.front(), last = gears[juce::jmin ((size_t) 2, gears.size() - 1)];

    // The plate reaches 40 units beyond the outer gears and the slot only 20, which leaves room
    // for a screw at each end. With gears from 500 to 580 the plate spans 460 to 620, the slot 480
    // to 600, and the screws sit at 469 and 611.
    const juce::Rectangle<float> gate { x - 28.0f, first - 40.0f, 56.0f, last - first + 80.0f };
    plate (g, gate, 10.0f, 23u, false);
    screw (g, { gate.getCentreX(), gate.getY() + 9.0f }, 3.4f, 0.4f);
    screw (g, { gate.getCentreX(), gate.getBottom() - 9.0f }, 3.4f, 1.9f);

    // The slot, with a notch at each gear the lever seats in.
    juce::Path slot;
    slot.addRoundedRectangle (juce::Rectangle<float> (x - 4.5f, first - 20.0f, 9.0f, last - first + 40.0f), 4.5f);

    for (size_t i = 0; i < 3 && i < gears.size(); ++i)
        slot.addRoundedRectangle (juce::Rectangle<float> (x - 10.0f, gears[i] - 3.5f, 20.0f, 7.0f), 3.5f);

    // The notches overlap the slot. Non-zero winding keeps the overlaps filled, whereas the
    // even-odd rule would leave them as holes.
    slot.setUsingNonZeroWinding (true);
    g.setColour (juce::Colour (0xff030204));
    g.fillPath (slot);
    innerShadow (g, slot, juce::Colours::black, 3.0f, { 0.0f, 1.5f });
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    // Stroked 0.8 units lower than the slot itself, so the pale line reads as light on its lower
    // lip.
    g.strokePath (slot, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (0.0f, 0.8f));

    for (size_t i = 0; i < 3 && i < gears.size(); ++i)
    {
        printText (g, juce::String ((int) i + 1), juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ x - 19.0f, gears[i] }), 9.0f,
                   printInk.withAlpha (0.8f));
        g.setColour (face::accent.withAlpha (0.7f));
        g.fillEllipse (juce::Rectangle<float> (2.4f, 2.4f).withCentre ({ x + 18.0f, gears[i] }));
    }
}

void sideStack (juce::Graphics& g, juce::Rectangle<float> meterBox, juce::Rectangle<float> faderBox, juce::Rectangle<float> lampBox,
                uint32_t seed)
{

    // One plate encloses meter, fader and lamp, whatever their arrangement. The fader's box only
    // counts towards the plate's extent here.
    auto box = meterBox.getUnion (faderBox).getUnion (lampBox).expanded (7.0f, 8.0f);
    plate (g, box, 10.0f, seed, false);
    // Meter window: black glass with the segments' ghosts.
    glassWindow (g, meterBox.reduced (1.0f), 3.0f, juce::Colour (0xff0d0b14));

    for (int i = 0; i < 24; ++i)
    {
        const auto segment = meterBox.reduced (5.0f, 6.0f);
        const auto h = segment.getHeight() / 24.0f;
        // Segment 0 is at the bottom. If the inner height were 240, each step would be 10 units,
        // and segment 0 a bar 8 units high that starts 9 above the bottom, leaving 2 units between
        // neighbours.
        const auto y = segment.getBottom() - h * (float) (i + 1);
        // Counted from the bottom, segments 0 to 15 are accent, 16 to 20 the softer accent and 21
        // to 23 warm.
        const auto colour = i >= 21 ? face::warm : (i >= 16 ? face::accentSoft : face::accent);
        g.setColour (colour.withAlpha (0.08f));
        g.fillRoundedRectangle (juce::Rectangle<float> (segment.getX(), y + 1.0f, segment.getWidth(), h - 2.0f), 1.0f);
    }

    lampLens (g, lampBox, face::warm);
}

void displayWindow (juce::Graphics& g, juce::Rectangle<float> box)
{
    glassWindow (g, box, 4.0f, juce::Colour (0xff120f1d));
    // Faint scan lines of an LCD.
    juce::Graphics::ScopedSaveState saved (g);
    // The scan lines are plain rectangles across the full box, so without the clip their ends
    // would stick out at the rounded corners.
    g.reduceClipRegion (roundedBox (box, 4.0f));
    g.setColour (juce::Colours::white.withAlpha (0.018f));

    for (auto y = box.getY() + 1.0f; y < box.getBottom(); y += 2.0f)
        g.fillRect (juce::Rectangle<float> (box.getX(), y, box.getWidth(), 0.5f));
}
/** The left group: the screen, the gate learner, the wipers and the tuner. */
void leftGroup (juce::Graphics& g, const FaceGeometry& geometry)
{
    const auto& screenBox = geometry.combinedScreen;
    const auto& tuner = geometry.tuner;
    const auto wiper = geometry.wiperKeys.front();
    const auto wiperSize = geometry.wiperKeySize;
    // The height is the wanted bottom edge, 18 below the wiper keys, minus the top edge, 14 above
    // the tuner. With the tuner at y 480 and keys of size 40 at y 840, the plate runs from 466 to
    // 878. Only the first wiper key is consulted, so the keys are taken to stand in one row.
    plate (g, { 100.0f, tuner.getY() - 14.0f, tuner.getRight() + 16.0f - 100.0f, wiper.y + wiperSize / 2.0f + 18.0f - tuner.getY() + 14.0f }, 16.0f, 3u);
    glassWindow (g, screenBox.expanded (2.0f), 5.0f, juce::Colour (0xff0f0c1a));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (geometry.header.withTop (geometry.header.getBottom() - 0.8f));

    keySeat (g, geometry.learnGateKey, geometry.learnGateSize / 2.0f + 3.0f);

    for (const auto& key : geometry.wiperKeys)
        keySeat (g, key, wiperSize / 2.0f + 1.0f);

    tunerDialArt (g, tunerDial (geometry));
}

/** The centre: the drive knob, the gear lever, the TURBO key and the read-outs. */
void centreGroup (juce::Graphics& g, const FaceGeometry& geometry)
{
    driveWell (g, geometry);
    leverGate (g, geometry);
    keySeat (g, geometry.turboKey, geometry.turboKeySize / 2.0f + 4.0f);

    const auto& version = geometry.versionRect;
    const auto& preset = geometry.presetRect;
    const auto& load = geometry.loadRect;
    const auto& spare = geometry.spareRect;
    // The plate grows to cover all four read-outs and must be drawn before their windows, which
    // would otherwise disappear under it.
    plate (g, version.getUnion (preset).getUnion (load).getUnion (spare).expanded (12.0f, 10.0f), 12.0f, 5u);

    for (auto box : { version, preset, load, spare })
        displayWindow (g, box);
}

/** The right group: the tone knobs and the key row. */
void rightGroup (juce::Graphics& g, const FaceGeometry& geometry)
{
    const auto firstTone = geometry.toneKnobs.front().centre;
    const auto lastTone = geometry.toneKnobs.back().centre;
    const auto socket = geometry.socketSize;
    const auto filter = geometry.filterKeys.front();
    const auto keyHalf = geometry.keySize / 2.0f;
    const auto rowRight = geometry.switchKeys.back().x + 57.5f / 2.0f + geometry.keyFrameRight;
    // Width and height are written as far edge minus near edge, so a margin changed in the
    // position must be changed again in the size. The right edge follows whichever row reaches
    // further, the keys or the tone knobs.
    plate (g, { filter.x - keyHalf - 16.0f, firstTone.y - socket / 2.0f - 10.0f,
                juce::jmax (rowRight, lastTone.x + socket / 2.0f) + 16.0f - (filter.x - keyHalf - 16.0f),
                filter.y + geometry.keyFrameHeight / 2.0f + 14.0f - (firstTone.y - socket / 2.0f - 10.0f) },
           16.0f, 7u);

    for (const auto& centre : geometry.filterKeys)
        groove (g, juce::Rectangle<float> (2.0f * keyHalf + 6.0f, 2.0f * keyHalf + 6.0f).withCentre (centre), 8.0f);
}

/** The bottom row: slider grooves, the gate and limiter faders and their lamps,
    on two plates either side of the read-outs. */
void bottomRow (juce::Graphics& g, const FaceGeometry& geometry)
{
    const auto& sliders = geometry.sliders;
    const auto& lamps = geometry.lamps;
    const auto gateCaption = juce::Rectangle<float> (110.0f, 28.0f).withCentre (geometry.gateCaption);
    const auto limiterCaption = juce::Rectangle<float> (124.0f, 28.0f).withCentre (geometry.limiterCaption);
    // The union takes in two sliders, the gate caption, the lamp and a copy of the first slider
    // moved up to 15 units above its legend, which makes the plate tall enough to enclose the
    // legend. The right row does the same with one slider.
    const auto leftRow = sliders[0].getUnion (sliders[1]).getUnion (gateCaption).getUnion (lamps[2])
                             .getUnion (sliders[0].withY (geometry.sliderLegendY[0] - 15.0f));
    const auto rightRow = sliders[2].getUnion (limiterCaption).getUnion (lamps[3])
                              .getUnion (sliders[2].withY (geometry.sliderLegendY[2] - 15.0f));
    plate (g, leftRow.expanded (14.0f, 10.0f), 14.0f, 11u);
    plate (g, rightRow.expanded (14.0f, 10.0f), 14.0f, 12u);

    for (const auto& r : sliders)
    {
        const auto h = geometry.sliderHeight;
        // Centres a box of the slider's drawn height within the slider's area. The groove is then
        // 8 units longer and 12 lower than that box: a height of 30 in an area from 800 to 850
        // gives 810 to 840, and a groove from 816 to 834. The height must therefore exceed 12.
        const auto box = juce::Rectangle<float> (r.getX(), r.getY() + r.getHeight() / 2.0f - h / 2.0f, r.getWidth(), h);
        groove (g, box.expanded (4.0f, -6.0f), 6.0f);
    }

    for (const auto& box : { geometry.gateFader, geometry.limiterFader })
        groove (g, box.expanded (6.0f, 2.0f), 5.0f);

    // Lamps 2 and 3 belong to this row; 0 and 1 are drawn by the side stacks.
    lampLens (g, lamps[2], face::good);
    lampLens (g, lamps[3], face::accent);
}
} // namespace

juce::Image drawDashboard (const FaceGeometry& geometry)
{
    Canvas canvas (canvasWidth, canvasHeight);
    auto& g = canvas.g;
    const auto top = geometry.windscreen.getBottom();

    // Keeps shadows and glows out of the windscreen area, which stays transparent. The casts round
    // down, and the extra unit makes up for it: a top of 417.6 gives a start of 417 and a height
    // of 524, reaching 941, where without it the last row would be missed.
    g.reduceClipRegion (juce::Rectangle<int> (0, (int) top, (int) canvasWidth, (int) (canvasHeight - top + 1.0f)));
    body (g, top);
    cowl (g, top);

    leftGroup (g, geometry);
    centreGroup (g, geometry);
    rightGroup (g, geometry);

    // Side stacks: input and output faders with their meters and lamps.
    sideStack (g, geometry.inputMeter, geometry.faderIn (geometry.inputFaderColumn), geometry.lamps[0], 9u);
    sideStack (g, geometry.outputMeter, geometry.faderIn (geometry.outputFaderColumn), geometry.lamps[1], 10u);

    bottomRow (g, geometry);
    emblemSeat (g, geometry);

    // The captions of the controls the places leave unnamed, in the face's own inks.
    const auto inks = sorrelwick::makeSkin (channels::sorrelwickChannels()).inks;

    // Captions come last so that no plate or shadow covers them.
    for (const auto& caption : face::engravedCaptions (geometry))
        face::engraveCaption (g, caption, inks.ink, inks.shadow);

    // juce::Image is a reference-counted handle, so the pixels outlive the canvas and its
    // Graphics.
    return canvas.image;
}

juce::Image drawStill()
{
    // A road at dusk, seen through the windscreen: sky, hills and the lane lines.
    Canvas canvas (canvasWidth, 418.0f);
    // The height 418 is repeated as a number in the land, road, dashes and edge lines below, so
    // these have to change together.
    auto& g = canvas.g;
    const auto horizon = 232.0f;

    juce::ColourGradient sky (juce::Colour (0xff120d2a), 0.0f, 0.0f, juce::Colour (0xffff9a58), 0.0f, horizon, false);
    sky.addColour (0.55, juce::Colour (0xff5b3d8c));
    sky.addColour (0.85, juce::Colour (0xffd8707a));
    g.setGradientFill (sky);
    g.fillRect (0.0f, 0.0f, canvasWidth, horizon + 1.0f);

    // A radial glow around the sun, 166 units in radius. It fades to an orange with zero alpha, so
    // the sky shows through unchanged at its rim.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffe2b0), 980.0f, horizon - 14.0f, juce::Colour (0x00ff9a58), 980.0f, horizon - 180.0f, true));
    g.fillRect (0.0f, 0.0f, canvasWidth, horizon);
    g.setColour (juce::Colour (0xfffff0d0));
    // The sun reaches from y 202 to 246, past the horizon at 232. The land drawn later hides the
    // lower part, which makes it appear to be setting.
    g.fillEllipse (juce::Rectangle<float> (44.0f, 44.0f).withCentre ({ 980.0f, horizon - 8.0f }));

    Noise noise (5u);

    for (int i = 0; i < 90; ++i)
    {
        // Each star takes three numbers from the fixed-seed noise: x, y, then brightness. Adding
        // or reordering a draw shifts all the stars that follow.
        const auto x = noise.next() * canvasWidth, y = noise.next() * horizon * 0.5f;
        // Stars dim towards the horizon: at y 0 the alpha ranges from 0.2 to 0.7, at y 58 from 0.2
        // to 0.45, and at y 116, the lowest possible, it is 0.2.
        g.setColour (juce::Colours::white.withAlpha (0.2f + 0.5f * noise.next() * (1.0f - y / (0.5f * horizon))));
        g.fillEllipse (x, y, 1.3f, 1.3f);
    }

    // Two ranges of hills, the far one hazier.
    for (int layer = 0; layer < 2; ++layer)
    {
        juce::Path hills;
        hills.startNewSubPath (0.0f, horizon);
        const auto height = layer == 0 ? 70.0f : 44.0f;

        for (float x = 0.0f; x <= canvasWidth; x += 8.0f)
        {
            // The sines add at most 0.45 to or take it from 0.55, so the ridge stays between 0.1
            // and 1.0 of the height and never sinks below the horizon. The layer number shifts two
            // of the waves, so the ranges do not run parallel.
            const auto y = horizon - height * (0.55f + 0.25f * std::sin (x * 0.004f + (float) layer * 2.0f)
                                               + 0.15f * std::sin (x * 0.013f + 1.3f * (float) layer) + 0.05f * std::sin (x * 0.041f));
            hills.lineTo (x, y);
        }

        // The outline closes one unit below the horizon, and the land painted next overlaps it, so
        // no seam of sky shows between them.
        hills.lineTo (canvasWidth, horizon + 1.0f);
        hills.lineTo (0.0f, horizon + 1.0f);
        hills.closeSubPath();
        g.setColour (layer == 0 ? juce::Colour (0xff3a2a5e) : juce::Colour (0xff1c1433));
        g.fillPath (hills);
    }

    // The land and the road running to the vanishing point.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a1326), horizon, juce::Colour (0xff07060b), 418.0f));
    g.fillRect (0.0f, horizon, canvasWidth, 418.0f - horizon);
    const juce::Point<float> vanish { 836.0f, horizon };
    juce::Path road;
    road.addTriangle (vanish.translated (-4.0f, 0.0f), { -260.0f, 418.0f }, { canvasWidth + 260.0f, 418.0f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2b2536), horizon, juce::Colour (0xff121016), 418.0f));
    g.fillPath (road);

    for (int i = 0; i < 14; ++i)
    {
        // The power crowds the dashes near the horizon and stretches them towards the viewer. Dash
        // 7 runs from about y 272 to 278, dash 13 from about 390 to 402. The 0.45 leaves slightly
        // more gap than paint in each step.
        const auto t0 = std::pow ((float) i / 14.0f, 2.2f), t1 = std::pow (((float) i + 0.45f) / 14.0f, 2.2f);
        const auto y0 = horizon + (418.0f - horizon) * t0, y1 = horizon + (418.0f - horizon) * t1;
        juce::Path dash;
        // The width follows the same t as the height, from 2 units at the horizon towards 22 at
        // the bottom, so each dash tapers in perspective.
        dash.addQuadrilateral (vanish.x - 1.0f - 10.0f * t0, y0, vanish.x + 1.0f + 10.0f * t0, y0,
                               vanish.x + 1.0f + 10.0f * t1, y1, vanish.x - 1.0f - 10.0f * t1, y1);
        g.setColour (juce::Colour (0xffffe6b8).withAlpha (0.85f));
        g.fillPath (dash);
    }

    for (auto side : { -1.0f, 1.0f })
    {
        g.setColour (juce::Colour (0xffd9d2e8).withAlpha (0.6f));
        // These lines aim far outside the picture and are cut off at its sides at about y 364,
        // well above the bottom edge.
        g.drawLine ({ vanish.x + side * 4.0f, horizon, vanish.x + side * 1180.0f, 418.0f }, 2.0f);
    }

    return canvas.image;
}

} // namespace tamsvik::art
