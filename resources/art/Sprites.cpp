/*
 * Paints the face's knobs, keys, switches, lever, badge and lamp lenses as separate pictures.
 * drawSprite maps a sprite to one painter and its sizes, and drawLamp does the same for the lamp
 * colours. Each painter opens a Canvas, layers shadow, body, texture and highlights from back to
 * front, and returns the canvas's image, so the order of the drawing calls is the stacking order.
 * Sizes are in canvas units, not pixels. The texture seeds are constants, which makes repeated
 * runs give equal pictures. Painters with an up and a down state keep one canvas size for both.
 */
#include "Sprites.h"

#include "ArtKit.h"
#include "face/Logo.h"
#include "face/Palette.h"

#include <cmath>

namespace tamsvik::art
{
namespace
{
using lanternfell::Sprite;

const juce::Colour graphite { 0xff24232b };
const juce::Colour graphiteDark { 0xff0d0c11 };

/** A knurled skirt and a spun cap, the pointer being drawn by the knob itself. */
juce::Image knob (float diameter, float capShare, uint32_t seed, juce::Colour capLight, juce::Colour capDark)
{
    // The margin grows with the knob, leaving the shadow a place to fall outside the skirt. A
    // diameter of 160 gives 8 units a side and a canvas of 176; a diameter of 76 gives 3.8 and
    // 83.6.
    const auto pad = 0.05f * diameter;
    Canvas canvas (diameter + 2.0f * pad, diameter + 2.0f * pad);
    auto& g = canvas.g;
    const juce::Point<float> c { pad + 0.5f * diameter, pad + 0.5f * diameter };
    const auto r = 0.5f * diameter;
    // capShare is a share of the radius, not of the diameter: 0.74 of a 160 knob gives a cap
    // radius of 59.2 inside a skirt radius of 80.
    const auto cap = capShare * r;

    // The shadow goes down first, since everything after it has to cover its middle.
    castShadow (g, disc (c, r), juce::Colours::black.withAlpha (0.55f), 0.05f * diameter, { 0.0f, 0.025f * diameter });

    // The skirt: dark metal with knurled ridges all round.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4a4852), c.x - 0.5f * r, c.y - 0.7f * r,
                                             graphiteDark, c.x + 0.5f * r, c.y + 0.9f * r, false));
    g.fillPath (disc (c, r));
    // The count follows the diameter, so the spacing at the rim stays near 5.2 units on knobs of
    // different size. The cast cuts the fraction: 160 gives 96 ridges, 76 gives 45.
    const int ridges = (int) (diameter * 0.6f);

    for (int i = 0; i < ridges; ++i)
    {
        // Angles run clockwise from the top. As y grows downwards, the direction is (sin a, -cos
        // a): 0 points up and a quarter turn points right.
        const auto a = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
        const juce::Point<float> dir { std::sin (a), -std::cos (a) };
        // Ridges facing the light catch it; the others fall into shade.
        const auto lit = 0.5f + 0.5f * std::cos (a + 0.8f);
        // The cosine peaks at a = -0.8 radians, about 46 degrees to the left of the top, so the
        // light comes from the upper left. The opacity runs from 0.05 on the far side to 0.27
        // there.
        g.setColour (juce::Colours::white.withAlpha (0.05f + 0.22f * lit));
        // The inner end starts 0.06 r outside the cap. The chamfer painted later reaches 0.07 r,
        // so it covers the blunt ends of the ridges.
        g.drawLine ({ c + dir * (cap + 0.06f * r), c + dir * (r - 0.02f * r) }, 0.012f * diameter);
        // Half a ridge further on lies the groove. With 96 ridges the pitch is 3.75 degrees and
        // the dark line sits 1.875 degrees after the light one.
        const auto b = a + juce::MathConstants<float>::pi / (float) ridges;
        const juce::Point<float> dir2 { std::sin (b), -std::cos (b) };
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.drawLine ({ c + dir2 * (cap + 0.06f * r), c + dir2 * (r - 0.02f * r) }, 0.01f * diameter);
    }

    // The ellipse is one unit smaller than the skirt, so the 0.8 wide line ends 0.1 inside the
    // skirt's edge and does not spill onto the shadow.
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * r - 1.0f, 2.0f * r - 1.0f).withCentre (c), 0.8f);

    // Chamfer between skirt and cap.
    chromeRing (g, c, cap + 0.07f * r, cap);

    // The spun cap with a soft dome light.
    const auto spun = spunMetal (2.0f * cap, seed, capLight, capDark);
    // The metal is generated at the size it is drawn at. The light and shade that follow are laid
    // over it and must stay after this call.
    g.drawImage (spun, juce::Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c));
    // A radial light centred up and to the left. Its radius is about 0.81 of the cap, so it has
    // faded out before the lower right rim.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.28f), c.x - 0.3f * cap, c.y - 0.55f * cap,
                                             juce::Colours::transparentWhite, c.x, c.y + 0.2f * cap, true));
    g.fillPath (disc (c, cap));
    // A straight fade that begins a little above the centre: the upper part of the cap keeps its
    // light, and the shade reaches 35 percent at the bottom edge.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, c.x, c.y - 0.2f * cap,
                                             juce::Colours::black.withAlpha (0.35f), c.x, c.y + cap, false));
    g.fillPath (disc (c, cap));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * cap, 2.0f * cap).withCentre (c), 0.6f);
    return canvas.image;
}

/** The collar behind a tone knob: a chrome bezel, a dark well and a scale. */
juce::Image socket (float side)
{
    // No margin here, because the collar casts no shadow. The ring stops half a unit inside the
    // canvas so that its edge can be smoothed.
    Canvas canvas (side, side);
    auto& g = canvas.g;
    const juce::Point<float> c { 0.5f * side, 0.5f * side };
    const auto r = 0.5f * side;

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff050408), c.y - r, juce::Colour (0xff17161d), c.y + r));
    g.fillPath (disc (c, r - 0.5f));
    // The ring and the inner shadow share the radius r - 4. Change both together, or a gap or an
    // overlap shows between the chrome and the well.
    chromeRing (g, c, r - 0.5f, r - 4.0f);
    innerShadow (g, disc (c, r - 4.0f), juce::Colours::black.withAlpha (0.9f), 3.0f, { 0.0f, 1.5f });

    for (int i = 0; i <= 10; ++i)
    {
        // Eleven marks spread over 270 degrees in steps of 27, with the open quarter at the
        // bottom: mark 0 stands at -135, mark 5 at the top and mark 10 at +135.
        const auto a = juce::degreesToRadians (-135.0f + 27.0f * (float) i);
        const juce::Point<float> dir { std::sin (a), -std::cos (a) };
        const auto major = i % 5 == 0;
        g.setColour (juce::Colour (0xffcfc8e6).withAlpha (major ? 0.85f : 0.5f));
        // Long marks fall on 0, 5 and 10. For a side of 118 the marks start at radius 47.5 and end
        // at 53 or 51, clear of a tone knob's radius of 38 and of the ring that begins at 55.
        g.drawLine ({ c + dir * (r - 11.5f), c + dir * (r - (major ? 6.0f : 8.0f)) }, major ? 1.3f : 0.9f);
    }

    return canvas.image;
}

/** A piece of the frame around the row of switch keys. */
juce::Image keyFrame (float width, float height, int piece)
{
    // The pieces fill their canvas to the edge, so that they can stand side by side without a gap.
    Canvas canvas (width, height);
    auto& g = canvas.g;
    const juce::Rectangle<float> box { 0.0f, 0.0f, width, height };
    const auto rail = 6.0f;

    juce::Path shape;
    // Piece 0 is the left end, 2 the right end and 1 the cell between them. The four flags are top
    // left, top right, bottom left and bottom right, so each end rounds its two outer corners and
    // the cell stays square for repeating.
    const bool left = piece == 0, right = piece == 2;
    shape.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), 6.0f, 6.0f, left, right, left, right);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffb9b6c4), 0.0f, juce::Colour (0xff3a3842), height));
    g.fillPath (shape);
    // Adding the piece number gives the seeds 71, 72 and 73, so neighbouring pieces do not show
    // the same streaks.
    drawTexture (g, brushedStreaks (width, height, 71u + (uint32_t) piece, 0.25f), box, shape, 0.6f);

    // Just the cell has an opening: a height of 72 less a rail of 6 at the top and the bottom
    // leaves a bay of 60.
    if (piece == 1)
    {
        // The bay the key sits in.
        const auto bay = box.reduced (0.0f, rail);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff030306), bay.getY(), juce::Colour (0xff1c1b22), bay.getBottom()));
        g.fillRect (bay);
        // The path is 2 units wider than the bay on each side. Its side edges lie outside the
        // picture, so the shade comes mostly from the top rail and not from the joins between
        // cells.
        innerShadow (g, roundedBox (bay.expanded (2.0f, 0.0f), 0.0f), juce::Colours::black, 4.0f, { 0.0f, 2.0f });
        g.setColour (juce::Colours::white.withAlpha (0.3f));
        g.fillRect (bay.withTop (bay.getBottom() - 0.7f));
        // The dividing line is drawn on the left edge alone. In a row of cells each join then gets
        // one line instead of two.
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (box.withWidth (0.8f).reduced (0.0f, rail));
    }
    else
    {
        // An end piece gets its dark strip on the side that meets the cells: at x = 5.3 for a left
        // piece 6.5 wide, at x = 0 for the right one.
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRect (juce::Rectangle<float> (left ? width - 1.2f : 0.0f, rail, 1.2f, height - 2.0f * rail));
    }

    // These two edge lines cross the full width at the same heights in each piece, so they run on
    // through a row of pieces.
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRect (box.withHeight (0.7f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRect (box.withTop (height - 0.8f));
    return canvas.image;
}

// The silhouette behind leverGlow. lever() builds its grip, stem and collar from the same
// fractions on its own, so a change of proportion has to be made in both places or the glow no
// longer fits the lever. The three parts overlap, and the path's non-zero winding fills the
// overlaps instead of cutting them out.
juce::Path leverShape (juce::Rectangle<float> box)
{
    // A grip of rounded shoulders above a stem.
    const auto w = box.getWidth();
    juce::Path path;
    path.addRoundedRectangle (box.withHeight (0.62f * box.getHeight()), 0.42f * w);
    path.addRoundedRectangle (juce::Rectangle<float> (0.36f * w, box.getHeight() * 0.5f).withCentre ({ box.getCentreX(), box.getY() + 0.72f * box.getHeight() }),
                              0.1f * w);
    path.addRoundedRectangle (juce::Rectangle<float> (0.7f * w, 0.1f * box.getHeight())
                                  .withCentre ({ box.getCentreX(), box.getBottom() - 0.06f * box.getHeight() }),
                              0.05f * box.getHeight());
    return path;
}

// Shared by the lever and its glow, which keeps the two pictures in register.
constexpr float leverWidth = 25.0f, leverHeight = 62.0f;

juce::Image lever()
{
    Canvas canvas (leverWidth, leverHeight);
    auto& g = canvas.g;
    const juce::Rectangle<float> box { 0.0f, 0.0f, leverWidth, leverHeight };
    const auto grip = box.withHeight (0.62f * leverHeight);
    // The stem runs from 0.47 to 0.97 of the height while the grip ends at 0.62. The overlap is
    // hidden because the grip is painted after the stem.
    const auto stem = juce::Rectangle<float> (0.36f * leverWidth, 0.5f * leverHeight).withCentre ({ box.getCentreX(), 0.72f * leverHeight });
    const auto collar = juce::Rectangle<float> (0.7f * leverWidth, 0.1f * leverHeight).withCentre ({ box.getCentreX(), leverHeight * 0.94f });

    // Both ends of the gradient have y = 0, so the colour changes across the stem alone. The
    // bright stop at 0.3 makes the flat shape read as a cylinder lit from the left.
    juce::ColourGradient chrome (juce::Colour (0xff3a3842), stem.getX(), 0.0f, juce::Colour (0xff2a2830), stem.getRight(), 0.0f, false);
    chrome.addColour (0.3, juce::Colour (0xffe9e6f1));
    chrome.addColour (0.55, juce::Colour (0xff8d8a98));
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (stem, 0.1f * leverWidth);

    juce::ColourGradient collarMetal (juce::Colour (0xff55525e), collar.getX(), 0.0f, juce::Colour (0xff1e1d24), collar.getRight(), 0.0f, false);
    collarMetal.addColour (0.35, juce::Colour (0xffd5d2de));
    g.setGradientFill (collarMetal);
    g.fillRoundedRectangle (collar, 0.05f * leverHeight);

    // The grip: dark rubber with a violet inlay and ribs.
    const auto gripPath = roundedBox (grip, 0.42f * leverWidth);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5866), grip.getX(), grip.getY(), juce::Colour (0xff0b0a0e),
                                             grip.getRight(), grip.getBottom(), false));
    g.fillPath (gripPath);
    {
        // Ribs, sheen and inlay are plain rectangles that would stick out past the rounded grip.
        // The clip trims them, and the closing brace lifts it before the bevel is drawn along the
        // edge.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (gripPath);

        for (int i = 0; i < 7; ++i)
        {
            // Seven pairs of a dark groove and a light lip, starting at 10 and ending at 27 units,
            // below the inlay at 4.4 to 6.6 and inside the grip's height of about 38.
            const auto y = grip.getY() + 10.0f + 2.6f * (float) i;
            g.setColour (juce::Colours::black.withAlpha (0.55f));
            g.fillRect (juce::Rectangle<float> (grip.getX(), y, grip.getWidth(), 0.9f));
            g.setColour (juce::Colours::white.withAlpha (0.14f));
            g.fillRect (juce::Rectangle<float> (grip.getX(), y + 0.9f, grip.getWidth(), 0.5f));
        }

        g.setGradientFill (juce::ColourGradient::horizontal (juce::Colours::white.withAlpha (0.35f), grip.getX() + 3.0f,
                                                             juce::Colours::transparentWhite, grip.getCentreX()));
        g.fillRect (grip.withWidth (0.45f * grip.getWidth()));
        g.setColour (face::accent.withAlpha (0.9f));
        g.fillRoundedRectangle (juce::Rectangle<float> (grip.getWidth() * 0.62f, 2.2f).withCentre ({ grip.getCentreX(), grip.getY() + 5.5f }), 1.1f);
    }

    bevelEdge (g, gripPath, 0.8f, juce::Colours::white.withAlpha (0.5f), juce::Colours::black.withAlpha (0.7f), true);
    return canvas.image;
}

juce::Image leverGlow()
{
    // The lever's outline, blurred, with 26 pixels of room on every side.
    const auto margin = 26.0f / pixelsPerUnit;
    // The margin surrounds the lever on all sides, so the lever's corner lies 26 pixels in from
    // the corner of this picture. At two pixels to the unit the margin is 13 units and the canvas
    // 51 by 88.
    Canvas canvas (leverWidth + 2.0f * margin, leverHeight + 2.0f * margin);
    auto shape = leverShape ({ margin, margin, leverWidth, leverHeight });
    // The shape itself is not filled: a wide blur and a tighter, fainter one on top make up the
    // whole glow.
    castShadow (canvas.g, shape, juce::Colours::white, 5.0f, {});
    castShadow (canvas.g, shape, juce::Colours::white.withAlpha (0.6f), 2.0f, {});
    return canvas.image;
}

/** The thumb of a plate slider, or the cap of a fader with a lit line when asked. */
juce::Image cap (float width, float height, bool fader, bool lit)
{
    // Room for the shadow: a thumb of 26 by 28 comes out as a picture of 32 by 34, a fader cap of
    // 36 by 20 as 42 by 26.
    const auto pad = 3.0f;
    Canvas canvas (width + 2.0f * pad, height + 2.0f * pad);
    auto& g = canvas.g;
    const juce::Rectangle<float> box { pad, pad, width, height };
    const auto shape = roundedBox (box, fader ? 3.0f : 4.0f);

    castShadow (g, shape, juce::Colours::black.withAlpha (0.7f), 2.5f, { 0.0f, 1.5f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xffe6e3ee), box.getY(), juce::Colour (0xff4b4955), box.getBottom()));
    g.fillPath (shape);
    // The seed depends on the kind and not on the light, so the dark and the lit fader cap have
    // the same streaks and differ in their line alone.
    drawTexture (g, brushedStreaks (width, height, fader ? 31u : 37u, 0.35f), box, shape, 0.7f);

    // This clip holds until the function returns, so ribs, line, glow and bevel all stay inside
    // the cap's outline.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);

    if (fader)
    {
        // Ribs across a fader cap.
        for (int i = 1; i < 6; ++i)
        {
            // Five ribs at the sixths of the height. On a cap 20 high the third lies at 10, where
            // the centre line, 1.6 thick, covers it except at the two ends.
            const auto y = box.getY() + box.getHeight() * (float) i / 6.0f;
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRect (juce::Rectangle<float> (box.getX(), y - 0.6f, box.getWidth(), 0.8f));
            g.setColour (juce::Colours::white.withAlpha (0.4f));
            g.fillRect (juce::Rectangle<float> (box.getX(), y + 0.2f, box.getWidth(), 0.5f));
        }
    }
    else
    {
        // A groove down the middle of the thumb.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The light strip sits just right of the dark one, from 0.8 to 1.4 units off the centre,
        // and reads as the lit lip of the groove.
        g.fillRect (juce::Rectangle<float> (1.6f, box.getHeight() - 6.0f).withCentre (box.getCentre()));
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.fillRect (juce::Rectangle<float> (0.6f, box.getHeight() - 6.0f).withCentre (box.getCentre().translated (1.1f, 0.0f)));
    }

    const auto line = fader ? juce::Rectangle<float> (box.getWidth() - 4.0f, 1.6f).withCentre (box.getCentre())
                            : juce::Rectangle<float> (1.2f, box.getHeight() - 8.0f).withCentre (box.getCentre());

    // The glow has to precede the line, which is filled below in the colour chosen here.
    if (lit)
    {
        castShadow (g, roundedBox (line, 0.8f), face::accentSoft, 2.5f, {});
        g.setColour (face::accentSoft);
    }
    else
    {
        // An unlit thumb gets a transparent line, so its groove stays as drawn; an unlit fader cap
        // gets a dark one.
        g.setColour (fader ? juce::Colour (0xff1a1920) : juce::Colours::transparentBlack);
    }

    g.fillRoundedRectangle (line, 0.8f);
    bevelEdge (g, shape, 0.7f, juce::Colours::white.withAlpha (0.7f), juce::Colours::black.withAlpha (0.6f), true);
    return canvas.image;
}

/** The bat of a toggle switch with its nut; pointing up or down. */
juce::Image toggle (bool up)
{
    const float width = 20.0f, height = 34.0f;
    Canvas canvas (width, height);
    auto& g = canvas.g;
    // Up puts the nut at y = 24 and the tip at 4.5, down puts them at 10 and 29.5. The bat is 19.5
    // long both ways, but the nut moves by 14 units within the picture, which matters when the two
    // pictures are placed over one another.
    const auto nutCentre = juce::Point<float> (0.5f * width, up ? height - 10.0f : 10.0f);
    const auto tip = juce::Point<float> (0.5f * width, up ? 4.5f : height - 4.5f);

    // Nut: a knurled ring around the bushing.
    chromeRing (g, nutCentre, 9.8f, 5.2f);
    // The hole has the ring's inner radius, so no background shows between the two.
    g.setColour (juce::Colour (0xff08070b));
    g.fillPath (disc (nutCentre, 5.2f));

    // The bat tapers from the bushing to a ball.
    juce::Path bat;
    // The bat starts at the middle of the hole and narrows from 6.8 to 4 units. Its blunt end
    // disappears under the ball, which is 7.2 across.
    bat.startNewSubPath (nutCentre.x - 3.4f, nutCentre.y);
    bat.lineTo (tip.x - 2.0f, tip.y);
    bat.lineTo (tip.x + 2.0f, tip.y);
    bat.lineTo (nutCentre.x + 3.4f, nutCentre.y);
    bat.closeSubPath();
    castShadow (g, bat, juce::Colours::black.withAlpha (0.6f), 1.5f, { 0.8f, 1.2f });
    juce::ColourGradient chrome (juce::Colour (0xff3d3b45), nutCentre.x - 3.4f, 0.0f, juce::Colour (0xff25232b), nutCentre.x + 3.4f, 0.0f, false);
    chrome.addColour (0.3, juce::Colour (0xfff1eff7));
    chrome.addColour (0.6, juce::Colour (0xff8f8c9a));
    g.setGradientFill (chrome);
    g.fillPath (bat);

    // The highlight lies above and to the left of the ball's centre in both positions. The down
    // picture is therefore not a mirror image of the up one, and the light keeps its direction.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffff), tip.x - 1.5f, tip.y - 1.8f, juce::Colour (0xff3b3943),
                                             tip.x + 3.0f, tip.y + 3.5f, true));
    g.fillPath (disc (tip, 3.6f));
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (juce::Rectangle<float> (7.2f, 7.2f).withCentre (tip), 0.4f);
    return canvas.image;
}

/** A square switch key, raised, or pressed and lit from within. */
juce::Image key (bool down)
{
    const float side = 50.0f, pad = 4.0f;
    Canvas canvas (side + 2.0f * pad, side + 2.0f * pad);
    auto& g = canvas.g;
    // Both states share one centre and a canvas of 58. The raised key measures 46.8 and the
    // pressed one 45.2, so swapping the pictures makes the key shrink in place.
    const auto box = juce::Rectangle<float> (pad, pad, side, side).reduced (down ? 2.4f : 1.6f);
    const auto shape = roundedBox (box, 6.0f);

    // The pressed key has a shorter, tighter shadow, as if it stood closer to the panel.
    castShadow (g, shape, juce::Colours::black.withAlpha (down ? 0.5f : 0.75f), down ? 1.5f : 3.0f, { 0.0f, down ? 0.8f : 2.2f });
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (down ? 0xff26242e : 0xff4a4754), box.getY(),
                                                       juce::Colour (down ? 0xff111016 : 0xff1c1b22), box.getBottom()));
    g.fillPath (shape);
    drawTexture (g, castGrain (box.getWidth(), box.getHeight(), down ? 43u : 41u, 0.25f), box, shape, 0.8f);

    if (down)
    {
        // The lit key: a violet light rising from the bottom edge.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (shape);
        // The light's centre lies 4 units below the key and its radius ends 8 units under the top
        // edge: 45.2 + 4 - 8 makes 41.2. The clip cuts off the part below the key.
        g.setGradientFill (juce::ColourGradient (face::accent.withAlpha (0.55f), box.getCentreX(), box.getBottom() + 4.0f,
                                                 face::accent.withAlpha (0.0f), box.getCentreX(), box.getY() + 8.0f, true));
        g.fillPath (shape);
        innerShadow (g, shape, juce::Colours::black.withAlpha (0.8f), 3.0f, { 0.0f, 1.8f });
        g.setColour (face::accentSoft.withAlpha (0.9f));
        // The bar has the same place and proportion as the grey one on the raised key, so it seems
        // to light up when the pictures change.
        g.fillRoundedRectangle (juce::Rectangle<float> (box.getWidth() * 0.42f, 1.6f).withCentre ({ box.getCentreX(), box.getBottom() - 5.0f }), 0.8f);
    }
    else
    {
        const auto face = box.reduced (3.0f).withTrimmedBottom (1.0f);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.12f), face.getY(),
                                                           juce::Colours::transparentWhite, face.getCentreY()));
        g.fillRoundedRectangle (face, 4.0f);
        g.setColour (juce::Colour (0xff3c3a46));
        g.fillRoundedRectangle (juce::Rectangle<float> (box.getWidth() * 0.42f, 1.6f).withCentre ({ box.getCentreX(), box.getBottom() - 5.0f }), 0.8f);
    }

    // Bevel and outline come after the clip of the lit branch has ended, since the outline's
    // stroke lies half outside the shape.
    bevelEdge (g, shape, 0.9f, juce::Colours::white.withAlpha (down ? 0.18f : 0.42f), juce::Colours::black.withAlpha (0.8f), true);
    g.setColour (juce::Colours::black.withAlpha (0.8f));
    g.strokePath (shape, juce::PathStrokeType (0.6f));
    return canvas.image;
}

/** The round TURBO key: smoked glass over an orange lamp, dark or lit. */
juce::Image turbo (bool down)
{
    const float side = 62.0f, pad = 5.0f;
    Canvas canvas (side + 2.0f * pad, side + 2.0f * pad);
    auto& g = canvas.g;
    const juce::Point<float> c { pad + 0.5f * side, pad + 0.5f * side };
    const auto r = 0.5f * side;
    const auto dome = r - 6.0f;

    castShadow (g, disc (c, r), juce::Colours::black.withAlpha (0.7f), 3.0f, { 0.0f, 2.0f });
    // For a side of 62 the ring spans radius 31 to 26 and the black disc fills up to 26. The lens
    // has a radius of 25, which leaves a dark seam around it.
    chromeRing (g, c, r, dome + 1.0f);
    g.setColour (juce::Colour (0xff050407));
    g.fillPath (disc (c, dome + 1.0f));

    // Pressing moves the lens down by 0.8 and the fill below shrinks by the same 0.8, so its
    // lowest point stays where it was and it does not run into the ring.
    const auto centre = c.translated (0.0f, down ? 0.8f : 0.0f);
    const auto lamp = down ? face::warm : juce::Colour (0xff3b2418);
    g.setGradientFill (juce::ColourGradient (lamp.brighter (down ? 0.6f : 0.2f), centre.x, centre.y + 0.1f * dome,
                                             lamp.darker (down ? 0.6f : 0.8f), centre.x + dome, centre.y + dome, true));
    g.fillPath (disc (centre, dome - (down ? 0.8f : 0.0f)));

    if (down)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (disc (centre, dome));
        // The hot core fades to nothing at 0.7 of the dome, so the rim keeps the plain lamp
        // colour.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff1dc).withAlpha (0.9f), centre.x, centre.y,
                                                 face::warm.withAlpha (0.0f), centre.x + 0.7f * dome, centre.y, true));
        g.fillPath (disc (centre, dome));
    }

    // Fresnel rings in the glass.
    for (int i = 1; i < 5; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (down ? 0.12f : 0.2f));
        // Rings at the fifths of the dome: radius 5, 10, 15 and 20. They follow the shifted
        // centre, as do the reflection and the rim shade.
        g.drawEllipse (juce::Rectangle<float> (2.0f * dome * (float) i / 5.0f, 2.0f * dome * (float) i / 5.0f).withCentre (centre), 0.6f);
    }

    // The glass: a bright reflection at the top, a rim of shade below.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.5f), centre.y - dome,
                                                       juce::Colours::transparentWhite, centre.y - 0.1f * dome));
    // The fade ends at 0.1 of the dome above the centre and the ellipse slightly lower, so its
    // lower edge is already invisible.
    g.fillEllipse (juce::Rectangle<float> (1.3f * dome, 0.85f * dome).withCentre (centre.translated (0.0f, -0.5f * dome)));
    innerShadow (g, disc (centre, dome), juce::Colours::black.withAlpha (0.7f), 3.0f, { 0.0f, 2.0f });
    return canvas.image;
}

/** The maker's badge: a chrome rim, violet enamel and the engraved logo. */
juce::Image emblem()
{
    const float side = 76.0f;
    Canvas canvas (side, side);
    auto& g = canvas.g;
    const juce::Point<float> c { 0.5f * side, 0.5f * side };
    // The two units left around the badge take the shadow. The radius is 36 and the enamel inside
    // the rim 31.5.
    const auto r = 0.5f * side - 2.0f;

    castShadow (g, disc (c, r), juce::Colours::black.withAlpha (0.75f), 2.5f, { 0.0f, 1.5f });
    chromeRing (g, c, r, r - 4.5f);
    const auto enamel = r - 4.5f;
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4b3a8f), c.x - 0.3f * enamel, c.y - 0.5f * enamel,
                                             juce::Colour (0xff120c2a), c.x + 0.5f * enamel, c.y + enamel, true));
    g.fillPath (disc (c, enamel));
    innerShadow (g, disc (c, enamel), juce::Colours::black.withAlpha (0.8f), 2.5f, { 0.0f, 1.2f });

    face::EngraveColours colours;
    colours.top = juce::Colour (0xfff2eefc);
    colours.bottom = juce::Colour (0xff9e94bf);
    colours.shadowAlpha = 0.8f;
    colours.highlightAlpha = 0.25f;
    colours.highlight = juce::Colours::white;
    // The logo's box is 57 units for an enamel 63 across, 3 units clear of the rim at the sides,
    // top and bottom.
    face::drawLogoEngraved (g, juce::Rectangle<float> (2.0f * enamel - 6.0f, 2.0f * enamel - 6.0f).withCentre (c), pixelsPerUnit, colours);

    // Painted after the logo, so the gloss lies over the engraving too. The ellipse ends exactly
    // at the centre line, where the gradient reaches zero.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.22f), c.y - enamel,
                                                       juce::Colours::transparentWhite, c.y));
    g.fillEllipse (juce::Rectangle<float> (1.5f * enamel, 0.9f * enamel).withCentre (c.translated (0.0f, -0.45f * enamel)));
    return canvas.image;
}
} // namespace

// There is no default case, so a compiler that warns about unhandled enumerators points out a new
// sprite that has no painter yet.
juce::Image drawSprite (Sprite sprite)
{
    switch (sprite)
    {
        // The two knobs differ in size, cap share, seed and metal; the painter is the same.
        case Sprite::knobDrive:     return knob (160.0f, 0.74f, 11u, juce::Colour (0xffeeebf5), juce::Colour (0xff5f5c6b));
        case Sprite::knobTone:      return knob (76.0f, 0.72f, 13u, juce::Colour (0xffd4d0de), juce::Colour (0xff45434f));
        case Sprite::socket:        return socket (118.0f);
        // The three pieces share the height of 72, which the rails and edge lines need in order to
        // meet.
        case Sprite::keyFrameLeft:  return keyFrame (6.5f, 72.0f, 0);
        case Sprite::keyFrameCell:  return keyFrame (57.5f, 72.0f, 1);
        case Sprite::keyFrameRight: return keyFrame (6.5f, 72.0f, 2);
        case Sprite::lever:         return lever();
        case Sprite::leverGlow:     return leverGlow();
        case Sprite::sliderCap:     return cap (26.0f, 28.0f, false, false);
        case Sprite::faderCap:      return cap (36.0f, 20.0f, true, false);
        case Sprite::faderCapLight: return cap (36.0f, 20.0f, true, true);
        case Sprite::toggleUp:      return toggle (true);
        case Sprite::toggleDown:    return toggle (false);
        case Sprite::keyUp:         return key (false);
        case Sprite::keyDown:       return key (true);
        case Sprite::turboUp:       return turbo (false);
        case Sprite::turboDown:     return turbo (true);
        case Sprite::emblem:        return emblem();
    }

    // Reached by a number cast to Sprite that matches no enumerator; the result is a null image.
    return {};
}

juce::Image drawLamp (int lamp)
{
    // The index is the lamp number: 0 and 1 are warm, 2 is good and 3 is accent. The limits in the
    // next line have to match the table's length; they turn -1 into 0 and 7 into 3.
    static const juce::Colour colours[] = { face::warm, face::warm, face::good, face::accent };
    const auto colour = colours[juce::jlimit (0, 3, lamp)];
    const float side = 30.0f;
    Canvas canvas (side, side);
    auto& g = canvas.g;
    const juce::Point<float> c { 0.5f * side, 0.5f * side };

    // Bloom, then the lens lit from behind with a hot centre.
    g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.55f), c.x, c.y, colour.withAlpha (0.0f), c.x + 0.5f * side, c.y, true));
    g.fillPath (disc (c, 0.5f * side));
    const auto lens = 7.2f;
    // Lowering the saturation makes the centre almost white whatever the lamp's colour, and the
    // gradient carries the colour back towards the rim.
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.9f).withSaturation (0.35f), c.x, c.y - 0.5f, colour.darker (0.3f),
                                             c.x + lens, c.y + lens * 0.5f, true));
    g.fillPath (disc (c, lens));
    g.setColour (juce::Colours::white.withAlpha (0.65f));
    g.fillEllipse (juce::Rectangle<float> (4.6f, 2.6f).withCentre (c.translated (-1.2f, -3.0f)));
    return canvas.image;
}

} // namespace tamsvik::art
