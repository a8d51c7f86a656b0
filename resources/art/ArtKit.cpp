/*
 * Computes metal and grain textures and draws shadows, bevels, glass and screws, in design units
 * that pixelsPerUnit turns into pixels. The textures come from seeded noise, pixel by pixel, so a
 * seed and size give the same picture again; drawTexture then lays them down unscaled. Outer and
 * inner shadows share one path, castShadow, which blurs a mask of the shape and paints the colour
 * through it. drawTexture and castShadow undo the unit scale to work in whole pixels, so they
 * expect a context scaled as Canvas scales its own. Several helpers leave their own colour or fill
 * set in the context, so callers set theirs before drawing on.
 */
#include "ArtKit.h"

#include "face/LabelFont.h"

#include <cmath>
#include <vector>

namespace tamsvik::art
{
namespace
{
// Rounded up so that the picture covers its whole size, and at least one pixel so that an image
// can be made. At 2 pixels per unit, 10.2 units become 21 pixels.
int pixels (float units)
{
    return juce::jmax (1, (int) std::ceil (units * pixelsPerUnit));
}

juce::PixelARGB premultiplied (juce::Colour colour, float alpha)
{
    auto pixel = colour.withMultipliedAlpha (juce::jlimit (0.0f, 1.0f, alpha)).getPixelARGB();
    pixel.premultiply();
    return pixel;
}

/** White for a positive value and black for a negative one, as opaque as the value is large. */
juce::PixelARGB lightOrShade (float value, float strength)
{
    // The added half rounds to nearest: value 0.5 at strength 0.25 gives 32.375, so alpha 32. The
    // limit keeps large noise values from wrapping round in eight bits.
    const auto alpha = (juce::uint8) juce::jlimit (0.0f, 255.0f, std::abs (value) * strength * 255.0f + 0.5f);
    const auto light = value > 0.0f ? alpha : (juce::uint8) 0;
    // Already premultiplied, as JUCE's ARGB images store pixels: white has its channels equal to
    // alpha, black has them at zero.
    return { alpha, light, light, light };
}

/** A picture of a size in design units whose pixels the function sets one by one. */
template <typename SetPixels>
juce::Image pixelPicture (float widthUnits, float heightUnits, SetPixels setPixels)
{
    juce::Image image (juce::Image::ARGB, pixels (widthUnits), pixels (heightUnits), true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    // The cast holds because the image is made as ARGB just above. The accessor checks no bounds,
    // so the function must stay within the width and height it is given, which are in pixels.
    setPixels ([&data] (int x, int y) -> juce::PixelARGB& { return *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y)); },
               data.width, data.height);
    return image;
}

/** Values of unit spread, smoothed over a window so that neighbours agree. */
std::vector<float> smoothNoise (Noise& noise, int count, int radius)
{
    // One value more than the windows need, because the last step of the loop below still reads
    // ahead. With count 4 and radius 1 there are 7 values, and the last step reads index 6.
    std::vector<float> raw ((size_t) (count + 2 * radius + 1));

    for (auto& value : raw)
        value = noise.signedNext();

    std::vector<float> smooth ((size_t) count);
    float sum = 0.0f;

    for (int i = 0; i < 2 * radius + 1; ++i)
        sum += raw[(size_t) i];

    // A sum of n independent values spreads as the root of n, so dividing by that root keeps the
    // contrast alike for any radius. The gain is 1.7 over the root: 0.98 for a window of 3, 0.24
    // for one of 49.
    const auto gain = std::sqrt ((float) (2 * radius + 1)) / (float) (2 * radius + 1) * 1.7f;

    for (int i = 0; i < count; ++i)
    {
        smooth[(size_t) i] = sum * gain;
        // The window slides by one value in and one out, so the time does not grow with the
        // radius.
        sum += raw[(size_t) (i + 2 * radius + 1)] - raw[(size_t) i];
    }

    return smooth;
}
} // namespace

// The context draws into the image, so the class must declare the image first.
Canvas::Canvas (float widthUnits, float heightUnits)
    : image (juce::Image::ARGB, pixels (widthUnits), pixels (heightUnits), true, juce::SoftwareImageType()),
      g (image)
{
    g.addTransform (juce::AffineTransform::scale (pixelsPerUnit));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
}

// The state must not be zero: shifts and exclusive ors of zero give zero, and the sequence would
// stay there.
float Noise::next() noexcept
{
    // xorshift32: small, fast and the same on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The top 24 bits over 2 to the 24th, which a float holds exactly. The result can be 0 but
    // stays below 1.
    return (float) (state >> 8) / 16777216.0f;
}

juce::Image brushedStreaks (float widthUnits, float heightUnits, uint32_t seed, float strength)
{
    return pixelPicture (widthUnits, heightUnits, [seed, strength] (auto pixel, int width, int height)
    {
        // The order and number of draws fix the picture: one more or one fewer changes the pixels
        // that follow, for the same seed.
        Noise noise (seed);

        for (int y = 0; y < height; ++y)
        {
            // One tone for the whole row, which sets it apart from its neighbours.
            const auto rowTone = noise.signedNext() * 0.45f;
            // Each row is smoothed along its length only, which makes the streaks horizontal. The
            // radius runs from 24 to 83 pixels, so streak lengths vary from row to row.
            const auto streaks = smoothNoise (noise, width, 24 + (int) (noise.next() * 60.0f));

            for (int x = 0; x < width; ++x)
                pixel (x, y) = lightOrShade (rowTone + 0.8f * streaks[(size_t) x] + 0.1f * noise.signedNext(), strength);
        }
    });
}

juce::Image spunMetal (float diameterUnits, uint32_t seed, juce::Colour light, juce::Colour dark)
{
    const auto side = pixels (diameterUnits);
    juce::Image image (juce::Image::ARGB, side, side, true, juce::SoftwareImageType());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    Noise noise (seed);

    const auto radius = 0.5f * (float) side;
    // One value for each pixel of distance from the centre, so pixels equally far out share a tone
    // and form rings.
    const auto rings = smoothNoise (noise, side + 4, 1);

    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const auto dx = (float) x + 0.5f - radius, dy = (float) y + 0.5f - radius;
            const auto r = std::sqrt (dx * dx + dy * dy);
            // The edge fades over its last pixel: with a radius of 50, a pixel centre at 49.6 is
            // covered by 0.4 and one at 50 or beyond by nothing.
            const auto coverage = juce::jlimit (0.0f, 1.0f, radius - r);

            // Pixels outside the disc stay transparent, as the image was cleared when made.
            if (coverage <= 0.0f)
                continue;

            const auto angle = std::atan2 (dy, dx);
            // Two broad reflections across the spun rings, and a fainter pair between them.
            const auto sheen = 0.5f + 0.3f * std::cos (2.0f * (angle + 0.75f)) + 0.1f * std::cos (4.0f * angle + 0.4f);
            const auto ring = 0.07f * rings[(size_t) juce::jmin ((int) r, side + 3)];
            // The last term darkens the metal towards the rim, by up to 0.12. The limit keeps the
            // sum a valid proportion for the blend.
            const auto tone = juce::jlimit (0.0f, 1.0f, sheen + ring - 0.12f * r / radius);
            *reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))
                = premultiplied (dark.interpolatedWith (light, tone), coverage);
        }

    return image;
}

juce::Image castGrain (float widthUnits, float heightUnits, uint32_t seed, float strength)
{
    return pixelPicture (widthUnits, heightUnits, [seed, strength] (auto pixel, int width, int height)
    {
        Noise noise (seed);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Drawn in a statement of its own, because C++ does not fix which operand of a
                // product is evaluated first, and the two draws must come in a set order. The
                // product of two values lies mostly near zero, so strong specks are rare.
                const auto sign = noise.signedNext();
                pixel (x, y) = lightOrShade (sign * noise.next(), strength);
            }
    });
}

void drawTexture (juce::Graphics& g, const juce::Image& texture, juce::Rectangle<float> area, const juce::Path& clip,
                  float opacity)
{
    // Laid pixel for pixel: a texture needs no resampling, which is slow.
    juce::Graphics::ScopedSaveState saved (g);
    // The clip is given in units, so it has to be set before the scale below is undone.
    g.reduceClipRegion (clip);
    g.setOpacity (opacity);
    g.addTransform (juce::AffineTransform::scale (1.0f / pixelsPerUnit));
    // Only the area's top left corner counts, rounded to a whole pixel. The texture is neither
    // stretched nor repeated, so it must be made large enough for the clip.
    g.drawImageAt (texture, juce::roundToInt (area.getX() * pixelsPerUnit), juce::roundToInt (area.getY() * pixelsPerUnit));
}

void castShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, juce::Point<float> offset)
{
    // The shape's mask, blurred at the drawing's pixel density. Three box
    // passes make a Gaussian as wide as the shadows of the face widgets, in a
    // time that does not grow with the radius.
    juce::Path scaled (shape);
    // The scale comes first, so the offset is added in pixels.
    scaled.applyTransform (juce::AffineTransform::scale (pixelsPerUnit).translated (offset * pixelsPerUnit));
    const auto spread = juce::roundToInt (radius * pixelsPerUnit);
    // Three passes of a window of 2 x box + 1 have a variance of box x (box + 1), which this sets
    // to 4/3 of the spread. A spread of 9 pixels gives a box of 3: a window of 7 and a variance of
    // 12.
    const auto box = juce::jmax (1, juce::roundToInt ((std::sqrt (1.0f + 16.0f * (float) spread / 3.0f) - 1.0f) / 2.0f));

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / pixelsPerUnit));
    // Each pass carries the shade box pixels further, so three need a margin of 3 x box. The clip
    // bounds are read after the scale is undone, so both rectangles are in pixels.
    const auto area = scaled.getBounds().getSmallestIntegerContainer().expanded (3 * box + 1).getIntersection (g.getClipBounds());

    // Also catches an empty area, before an image is made from it.
    if (area.getWidth() < 3 || area.getHeight() < 3)
        return;

    juce::Image mask (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        // The context ends with this block, so drawing is over before the mask's pixels are read.
        juce::Graphics maskGraphics (mask);
        maskGraphics.setColour (juce::Colours::white);
        maskGraphics.fillPath (scaled, juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
    }

    {
        juce::Image::BitmapData data (mask, juce::Image::BitmapData::readWrite);
        // One scratch line serves rows and columns, so it is as long as the longer of the two.
        std::vector<int> line ((size_t) juce::jmax (data.width, data.height));

        auto blurLine = [&line, box] (uint8_t* first, int count, int step)
        {
            for (int pass = 0; pass < 3; ++pass)
            {
                // The line is copied first, because the results overwrite the pixels that later
                // windows still need.
                for (int i = 0; i < count; ++i)
                    line[(size_t) i] = first[i * step];

                int sum = 0;

                // Starts with the right half of the window less its last pixel, which the first
                // step below adds.
                for (int i = 0; i < box && i < count; ++i)
                    sum += line[(size_t) i];

                for (int i = 0; i < count; ++i)
                {
                    if (i + box < count)
                        sum += line[(size_t) (i + box)];
                    if (i - box - 1 >= 0)
                        sum -= line[(size_t) (i - box - 1)];

                    // Dividing by the full window counts pixels past the ends as empty, and the
                    // result fits in a byte. With a box of 1, a lone 255 becomes 85, 85, 85 and
                    // then 28, 56, 85, 56, 28.
                    first[i * step] = (uint8_t) (sum / (2 * box + 1));
                }
            }
        };

        // A box blur splits into rows and columns; the same function does both, given the byte
        // step from one pixel to the next.
        for (int y = 0; y < data.height; ++y)
            blurLine (data.getLinePointer (y), data.width, data.pixelStride);

        for (int x = 0; x < data.width; ++x)
            blurLine (data.getPixelPointer (x, 0), data.height, data.lineStride);
    }

    g.setColour (colour);
    // The last argument uses the mask as a stencil, filled with the colour set above.
    g.drawImageAt (mask, area.getX(), area.getY(), true);
}

void innerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, float radius, juce::Point<float> offset)
{
    juce::Path outside;
    outside.addRectangle (shape.getBounds().expanded (radius * 3.0f + 4.0f));
    outside.addPath (shape);
    // Under the even-odd rule the shape becomes a hole in the rectangle, so what casts the shadow
    // is the surroundings. An offset downwards therefore shades below the top edge.
    outside.setUsingNonZeroWinding (false);

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);
    castShadow (g, outside, colour, radius, offset);
}

void bevelEdge (juce::Graphics& g, const juce::Path& shape, float width, juce::Colour light, juce::Colour dark,
                bool raised)
{
    const auto bounds = shape.getBounds();
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (shape);
    g.setGradientFill (juce::ColourGradient::vertical (raised ? light : dark, bounds.getY(), raised ? dark : light,
                                                       bounds.getBottom()));
    // The stroke is centred on the outline and the clip removes its outer half, so twice the width
    // leaves a band of the asked width inside.
    g.strokePath (shape, juce::PathStrokeType (2.0f * width));
}

void chromeRing (juce::Graphics& g, juce::Point<float> centre, float outer, float inner)
{
    const auto ring = ringPath (centre, outer, inner);
    juce::ColourGradient metal (juce::Colour (0xfff4f2fa), centre.x - outer * 0.7f, centre.y - outer * 0.8f,
                                juce::Colour (0xff1c1b22), centre.x + outer * 0.6f, centre.y + outer * 0.9f, false);
    // The tone falls, rises and falls again across the ring, from upper left to lower right, as
    // reflections on polished metal do.
    metal.addColour (0.35, juce::Colour (0xff9d9aa8));
    metal.addColour (0.55, juce::Colour (0xff4a4853));
    metal.addColour (0.8, juce::Colour (0xffb4b1be));
    g.setGradientFill (metal);
    g.fillPath (ring);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    // The line is 0.6 wide and centred 0.3 inside the rim, so it ends exactly at the outer radius.
    g.drawEllipse (juce::Rectangle<float> (2.0f * outer - 0.6f, 2.0f * outer - 0.6f).withCentre (centre), 0.6f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * inner + 0.5f, 2.0f * inner + 0.5f).withCentre (centre), 0.8f);
}

void glassWindow (juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour tint)
{
    // The recess reaches 3 units beyond the box on each side, so callers leave that room. The
    // corner grows by the same 3 to stay concentric with the glass.
    const auto outer = roundedBox (box.expanded (3.0f), corner + 3.0f);
    // The recess the glass sits in: shade above, a lit lip below.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff050408), box.getY() - 3.0f,
                                                       juce::Colour (0xff5d5a68), box.getBottom() + 3.0f));
    g.fillPath (outer);

    const auto glass = roundedBox (box, corner);
    g.setGradientFill (juce::ColourGradient::vertical (tint.brighter (0.15f), box.getY(), tint.darker (0.8f),
                                                       box.getBottom()));
    g.fillPath (glass);
    innerShadow (g, glass, juce::Colours::black.withAlpha (0.8f), 4.0f, { 0.0f, 2.0f });

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (glass);
    juce::Path sheen;
    // A slanted band: on a box 100 wide it runs from 18 to 52 at the top and from -4 to 30 at the
    // bottom, where the clip cuts off what leaves the glass.
    sheen.startNewSubPath (box.getX() + box.getWidth() * 0.18f, box.getY());
    sheen.lineTo (box.getX() + box.getWidth() * 0.52f, box.getY());
    sheen.lineTo (box.getX() + box.getWidth() * 0.30f, box.getBottom());
    sheen.lineTo (box.getX() - box.getWidth() * 0.04f, box.getBottom());
    sheen.closeSubPath();
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.075f), box.getY(),
                                                       juce::Colours::white.withAlpha (0.01f), box.getBottom()));
    g.fillPath (sheen);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawHorizontalLine ((int) box.getY(), box.getX(), box.getRight());
    // Shortened by the corner at both ends, to stay on the straight part of the top edge.
    g.fillRect (box.withHeight (0.6f).translated (0.0f, 0.8f).reduced (corner, 0.0f));
}

void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    castShadow (g, disc (centre, radius), juce::Colours::black.withAlpha (0.6f), 2.0f, { 0.4f, 0.8f });
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffd8d5e0), centre.x - radius * 0.5f, centre.y - radius * 0.6f,
                                             juce::Colour (0xff2e2c35), centre.x + radius * 0.6f, centre.y + radius, true));
    g.fillPath (disc (centre, radius));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 0.5f);

    const juce::Point<float> along { std::cos (slotAngle) * radius * 0.78f, std::sin (slotAngle) * radius * 0.78f };
    g.setColour (juce::Colour (0xff121117));
    g.drawLine ({ centre - along, centre + along }, radius * 0.32f);
    g.setColour (juce::Colours::white.withAlpha (0.25f));
    // A lit lower lip for the slot. The slot reaches 0.16 of the radius from its centre line and
    // this line spans 0.16 to 0.24 below it, so on a level slot the two just touch.
    g.drawLine ({ centre - along + juce::Point<float> (0.0f, radius * 0.2f), centre + along + juce::Point<float> (0.0f, radius * 0.2f) },
                radius * 0.08f);
}

void printText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> box, float height,
                juce::Colour colour, float kerning, juce::Justification where)
{
    g.setColour (colour);
    g.setFont (face::labelFont (height).withExtraKerningFactor (kerning));
    // The last argument turns off the ellipsis, so text too wide for the box is not shortened with
    // dots.
    g.drawText (text, box, where, false);
}

juce::Path roundedBox (juce::Rectangle<float> box, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (box, corner);
    return path;
}

juce::Path disc (juce::Point<float> centre, float radius)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
    return path;
}

juce::Path ringPath (juce::Point<float> centre, float outer, float inner)
{
    auto path = disc (centre, outer);
    path.addPath (disc (centre, inner));
    // Both discs wind the same way, so the non-zero rule would fill the hole; the even-odd rule
    // leaves it open.
    path.setUsingNonZeroWinding (false);
    return path;
}

} // namespace tamsvik::art
