/*
 * Paints a face from cached images and provides the small components that lie over it.
 * Picture::paint redraws the artwork image when the pixel scale or generation changes, then paints
 * the live layer on top or draws a second image that already holds it; the setters drop that
 * second image, and the next paint makes it anew. NameTag fits itself around a point inside its
 * parent. Sheet centres its content on a panel and sends its close key, outside clicks and Escape
 * to one callback, onDismiss.
 */
#include "face/Picture.h"

#include "face/Drawing.h"
#include "face/LabelFont.h"
#include "face/Palette.h"

namespace tamsvik::face
{

Picture::Picture() = default;
Picture::~Picture() = default;

juce::Colour Picture::accentColour() const
{
    return palette::lilac;
}

void Picture::drawAfterArtwork (juce::Graphics&, float) {}
void Picture::paintLive (juce::Graphics&) {}
bool Picture::cachesLiveLayer() const { return false; }

juce::Rectangle<int> Picture::faceArea() const
{
    return getLocalBounds();
}

int Picture::generation() const
{
    return 0;
}

juce::Rectangle<int> Picture::historyArea() const
{
    return faceArea();
}

bool Picture::setHistoryMarks (const HistoryMarks& marks)
{
    if (marks == historyMarks)
        return false;

    historyMarks = marks;
    // Only the copy holding the live layer is stale; the artwork image stays as it is.
    cacheWithLive = {};
    repaint (historyArea());
    return true;
}

bool Picture::setChannelLayout (const ChannelLayout& newLayout)
{
    if (sameLayout (newLayout, channelLayout))
        return false;

    channelLayout = newLayout;
    cacheWithLive = {};
    repaint();
    return true;
}

// Neither compares nor repaints, unlike the setters above: new captions show from the next paint.
void Picture::setCaptions (const juce::String& maker, const juce::String& product)
{
    makerCaption = maker;
    productCaption = product;
    cacheWithLive = {};
}

void Picture::paint (juce::Graphics& g)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto gen = generation();

    // The tolerance keeps rounding noise in the scale from redrawing the artwork. At scale 1.25
    // the image is 2090 x 1176 pixels.
    if (! cache.isValid() || std::abs (scale - cacheScale) > 0.001f || gen != cachedGeneration)
    {
        // Stored before drawing, so cachedScale() already gives the new scale inside drawArtwork.
        cacheScale = scale;
        cachedGeneration = gen;
        cache = juce::Image (juce::Image::ARGB, juce::roundToInt (designWidth * scale),
                             juce::roundToInt (designHeight * scale), true);
        juce::Graphics artwork (cache);
        artwork.addTransform (juce::AffineTransform::scale (scale));
        artwork.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        renderingCache = true;
        drawArtwork (artwork, scale);
        // Lowered before the next hook, which therefore sees isRenderingCache() as false although
        // it draws into the same image.
        renderingCache = false;
        drawAfterArtwork (artwork, scale);
        // The live copy was made from the previous artwork.
        cacheWithLive = {};
    }

    // The target is the design canvas, not the local bounds, so painting works in design units
    // whatever size the component has.
    const juce::Rectangle<float> canvas { 0.0f, 0.0f, designWidth, designHeight };

    if (cachesLiveLayer())
    {
        g.drawImage (liveCache(), canvas, juce::RectanglePlacement::stretchToFit, false);
        return;
    }

    g.drawImage (cache, canvas, juce::RectanglePlacement::stretchToFit, false);
    paintLive (g);
}

// Needs a valid artwork image and its scale, so paint calls it only after the rebuild check.
const juce::Image& Picture::liveCache()
{
    if (! cacheWithLive.isValid())
    {
        // A juce::Image shares its pixels when assigned; without a real copy the live layer would
        // be drawn into the artwork itself.
        cacheWithLive = cache.createCopy();
        juce::Graphics live (cacheWithLive);
        live.addTransform (juce::AffineTransform::scale (cacheScale));
        paintLive (live);
    }

    return cacheWithLive;
}

//==============================================================================
NameTag::NameTag()
{
    setInterceptsMouseClicks (false, false);
}

NameTag::~NameTag() = default;

// The box is the text width plus 30 for padding and 2 more on each side for the outline. Text
// measuring 100 at point (50, 20) gives a box 134 wide from x = -17, which the parent's limits
// then move to 0.
void NameTag::showAt (juce::Point<float> point, const juce::String& newText)
{
    text = newText;
    setVisible (text.isNotEmpty());

    if (text.isEmpty())
        return;

    const auto w = labelFont (textHeight).withExtraKerningFactor (0.06f).getStringWidthFloat (text.toUpperCase()) + 30.0f;
    auto box = juce::Rectangle<float> (point.x - w * 0.5f - 2.0f, point.y - 18.0f, juce::jmax (w + 4.0f, 0.0f), 36.0f)
                   .getSmallestIntegerContainer();

    if (auto* parent = getParentComponent())
    {
        const auto area = parent->getLocalBounds();
        // The size is cut first: a box larger than the parent would give jlimit an upper limit
        // below its lower one.
        box.setSize (juce::jmin (box.getWidth(), area.getWidth()), juce::jmin (box.getHeight(), area.getHeight()));
        box.setPosition (juce::jlimit (area.getX(), area.getRight() - box.getWidth(), box.getX()),
                         juce::jlimit (area.getY(), area.getBottom() - box.getHeight(), box.getY()));
    }

    setBounds (box);
    repaint();
}

void NameTag::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // Takes off the margin showAt added, at most half of each side so a tiny tag cannot turn the
    // rectangle inside out.
    const auto r = bounds.reduced (juce::jmin (2.0f, bounds.getWidth() * 0.5f), juce::jmin (2.0f, bounds.getHeight() * 0.5f));
    g.setColour (palette::nameTagFill);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (r, 6.0f, 1.2f);
    drawLabel (g, text.toUpperCase(), r, textHeight, paperInk, 0.06f, 0.0f);
}

//==============================================================================
SheetCloseKey::SheetCloseKey() : juce::Button ("Close")
{
    // A click on it must leave the keyboard with the sheet, where Escape works.
    setWantsKeyboardFocus (false);
    setTooltip ("Close (Esc)");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SheetCloseKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto disc = getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (down ? palette::sheetKeyDown : palette::sheetPanel);
    g.fillEllipse (disc);
    g.setColour (accent.withAlpha (highlighted ? 1.0f : 0.7f));
    // Inset by half the line width, so the stroke ends at the disc's edge.
    g.drawEllipse (disc.reduced (0.6f), 1.2f);

    // For the 22 pixel key the disc is 20 wide and the cross 7.2.
    const auto cross = disc.reduced (disc.getWidth() * 0.32f);
    g.setColour (highlighted ? palette::white : accent);
    g.drawLine ({ cross.getTopLeft(), cross.getBottomRight() }, 1.6f);
    g.drawLine ({ cross.getTopRight(), cross.getBottomLeft() }, 1.6f);
}

Sheet::Sheet (std::unique_ptr<juce::Component> sheetContent) : content (std::move (sheetContent))
{
    jassert (content != nullptr);
    addAndMakeVisible (*content);
    setWantsKeyboardFocus (true);

    // onDismiss is looked up at the click, so the owner may set it after construction.
    closeKey.onClick = [this]
    {
        if (onDismiss)
            onDismiss();
    };
    addAndMakeVisible (closeKey);
}

Sheet::~Sheet() = default;

// Leaves 12 pixels around the content. Content of 300 x 200 in a sheet of 1000 x 600 gives a panel
// of 324 x 224 at (338, 188), with the content at (350, 200).
juce::Rectangle<int> Sheet::panelBounds() const
{
    const auto w = content->getWidth() + 24;
    const auto h = content->getHeight() + 24;
    return { (getWidth() - w) / 2, (getHeight() - h) / 2, w, h };
}

void Sheet::paint (juce::Graphics& g)
{
    g.fillAll (palette::black.withAlpha (0.22f));
    const auto panel = panelBounds().toFloat();
    g.setColour (palette::sheetPanel);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (accent.withAlpha (0.7f));
    g.drawRoundedRectangle (panel.reduced (juce::jmin (0.6f, panel.getWidth() * 0.5f), juce::jmin (0.6f, panel.getHeight() * 0.5f)),
                            8.0f, 1.2f);
}

void Sheet::centreContent()
{
    content->setTopLeftPosition ((getWidth() - content->getWidth()) / 2, (getHeight() - content->getHeight()) / 2);

    // On the panel's top-right corner, over its margin rather than the content.
    const auto panel = panelBounds();
    closeKey.setBounds (juce::Rectangle<int> (SheetCloseKey::size, SheetCloseKey::size)
                            .withCentre ({ panel.getRight() - 4, panel.getY() + 4 }));
    closeKey.toFront (false);
}

void Sheet::resized()
{
    centreContent();
}

// Also runs when centreContent moves a child; the second pass finds the positions already right,
// and an unchanged position sends no further notice, so this ends.
void Sheet::childBoundsChanged (juce::Component*)
{
    centreContent();
    repaint();
}

void Sheet::mouseDown (const juce::MouseEvent& e)
{
    if (! panelBounds().contains (e.getPosition()) && onDismiss)
        onDismiss();
}

// Escape is used up even without an onDismiss; with Shift, Ctrl or Alt held it is passed on like
// other keys.
bool Sheet::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;

    if (onDismiss)
        onDismiss();

    return true;
}

} // namespace tamsvik::face
