/*
 * Sizes and draws a two-line word mark beside an emblem, and opens the product page on a click.
 * The constructor measures both words once at a fixed probe size; layoutFor scales those numbers
 * to a height, and both idealWidth and paint go through it, so the width asked for matches what is
 * drawn. The font maker must be in place before the measuring, and a new font would need new
 * metrics.
 */
#include "appkit/BrandMark.h"
#include "appkit/KitPalette.h"

#include "appkit/LinkLauncher.h"

namespace quorvane::appkit::chrome
{
namespace
{
constexpr float probeSize = 100.0f;

bool usable (float value) noexcept { return value > 0.0f && std::isfinite (value); }

/** The glyphs' own top and bottom, in font units at the probe size. */
juce::Rectangle<float> inkBounds (const juce::Font& font, const juce::String& text)
{
    // The baseline sits at y = 0, so ink above it gives a negative top and descenders a positive
    // bottom.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true);
}
} // namespace

BrandMark::BrandMark (const ProductRowView& row, FontMaker font, EmblemPainter emblem)
    : makerWord (typographicApostrophes (row.maker)), productWord (typographicApostrophes (row.displayName)), pageUrl (row.pageUrl),
      makeFont (font ? std::move (font) : FontMaker ([] (float h) { return juce::Font (h); })), paintEmblem (std::move (emblem))
{
    // The current opener is looked up at click time, so replacing linkOpener() later still affects
    // an existing mark.
    openUrl = openLinkThroughOpener;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    colours[0] = colours[1] = colours[2] = palette::markInk;

    makerMetrics = measure (makerWord);
    productMetrics = measure (productWord);

    // Fractions of the font size: an ink top of -75 at size 100 gives an ascender ratio of 0.75.
    const auto probe = makeFont (probeSize);
    ascenderRatio = -inkBounds (probe, juce::String (juce::CharPointer_UTF8 ("Hbdfhklt\xe2\x80\x99"))).getY() / probeSize;
    descenderRatio = inkBounds (probe, "gjpqy").getBottom() / probeSize;
}

BrandMark::Metrics BrandMark::measure (const juce::String& word) const
{
    const auto probe = makeFont (probeSize);
    return { probe.getStringWidthFloat (word), probe.getAscent(), probe.getHeight() };
}

void BrandMark::setColours (juce::Colour maker, juce::Colour product, juce::Colour emblem)
{
    colours[0] = maker;
    colours[1] = product;
    colours[2] = emblem;
    repaint();
}

bool BrandMark::metricsUsable() const
{
    // The layout divides by the product's width and by a sum of the ratios, so zero, negative,
    // infinite or NaN metrics must stop it first.
    return usable (makerMetrics.width) && usable (makerMetrics.ascent) && usable (makerMetrics.height)
        && usable (productMetrics.width) && usable (productMetrics.ascent) && usable (productMetrics.height)
        && usable (ascenderRatio) && usable (descenderRatio);
}

BrandMark::Layout BrandMark::layoutFor (float height) const
{
    Layout layout;
    layout.box = std::max (0.0f, height - 11.0f);
    // Compact ends where the text starts; otherwise the column is doubled to leave equal room
    // after the words. A box of 53 gives 63 or 142.
    layout.emblemPart = compact ? layout.box + 10.0f : (layout.box + 18.0f) * 2.0f;

    if (! metricsUsable() || layout.box <= 0.0f)
        return layout;

    // Solves for the maker's font size with the product's word at its largest, 1.6 times. With
    // ratios 0.75 and 0.25, height 64 leaves a box of 53, and 53 / 2.65 = 20.
    layout.unit = layout.box / ((descenderRatio + ascenderRatio) * wordSpacing + ascenderRatio + 0.3f);
    // The product's word is set larger, but no wider than the maker's when that keeps it above 0.9.
    layout.secondScale = std::max (0.9f, std::min (wordSpacing, makerMetrics.width / productMetrics.width));

    // The scale never exceeds 1.6, so this reaches the box at most; the small margin absorbs float
    // rounding. At scale 1.2 the example uses 21 + 24 = 45 of 53.
    const auto used = layout.unit * (ascenderRatio + 0.3f) + layout.unit * layout.secondScale * (ascenderRatio + descenderRatio);
    layout.fits = used <= layout.box * 1.00001f;
    return layout;
}

int BrandMark::idealWidth (int height) const
{
    const auto layout = layoutFor ((float) height);

    if (! layout.fits)
        return (int) std::ceil (layout.emblemPart);

    // Widths were taken at size 100, so 400 there becomes 400 * 20 / 100 = 80 at unit 20.
    const auto words = std::max (makerMetrics.width * layout.unit, productMetrics.width * layout.unit * layout.secondScale) / probeSize;
    return (int) std::ceil (words + 2.0f + layout.emblemPart);
}

void BrandMark::paint (juce::Graphics& g)
{
    const auto layout = layoutFor ((float) getHeight());

    if (! layout.fits || ! usable (layout.unit))
        return;

    const auto boxTop = ((float) getHeight() - layout.box) / 2.0f;
    const auto side = std::min (emblemSize, layout.box + 11.0f);

    if (paintEmblem)
        paintEmblem (g, { (layout.box + 18.0f - side) / 2.0f, ((float) getHeight() - side) / 2.0f, side, side }, hovered);

    const auto textX = compact ? layout.box + 10.0f : layout.box + 18.0f;
    const auto makerSize = layout.unit, productSize = layout.unit * layout.secondScale;
    const auto makerBaseline = boxTop + makerSize * ascenderRatio;
    // The descender terms cancel out: the product's tallest ink starts 0.3 maker sizes below the
    // maker's baseline.
    const auto productBaseline = makerBaseline + makerSize * 0.3f + productSize * (ascenderRatio + descenderRatio) - productSize * descenderRatio;

    g.setColour (hovered ? colours[0].brighter (0.3f) : colours[0]);
    g.setFont (makeFont (makerSize));
    g.drawSingleLineText (makerWord, juce::roundToInt (textX), juce::roundToInt (makerBaseline));

    g.setColour (hovered ? colours[1].brighter (0.3f) : colours[1]);
    g.setFont (makeFont (productSize));
    g.drawSingleLineText (productWord, juce::roundToInt (textX), juce::roundToInt (productBaseline));
}

void BrandMark::mouseEnter (const juce::MouseEvent&)
{
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}

void BrandMark::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void BrandMark::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the button outside the mark cancels the click.
    if (getLocalBounds().contains (e.getPosition()) && openUrl)
        openUrl (juce::URL (pageUrl));
}
} // namespace quorvane::appkit::chrome
