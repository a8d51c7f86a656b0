#pragma once

#include "appkit/ProductRowView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorvane::appkit::chrome
{
/** A component that knows the width it wants at a given height. */
class BlisterMark : public juce::Component
{
public:
    virtual int idealWidth (int height) const = 0;
};

/** The about panel's title: the product emblem beside the maker's and the
    product's names, set as a two-line word mark that fits its box. A click
    opens the product page. */
class BrandMark : public BlisterMark
{
public:
    using EmblemPainter = std::function<void (juce::Graphics&, juce::Rectangle<float>, bool hovered)>;
    using FontMaker = std::function<juce::Font (float height)>;

    /** The words are measured in `font` (the face's label typeface). */
    BrandMark (const ProductRowView& row, FontMaker font, EmblemPainter emblem);

    int idealWidth (int height) const override;

    void setColours (juce::Colour maker, juce::Colour product, juce::Colour emblem);
    void setEmblemSize (float size) { emblemSize = size; repaint(); }
    void setCompact (bool shouldBeCompact) { compact = shouldBeCompact; repaint(); }
    const juce::String& link() const noexcept { return pageUrl; }

    /** What opens the link; the default opens it in the browser. */
    std::function<bool (const juce::URL&)> openUrl;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    static constexpr float wordSpacing = 1.6f;

private:
    struct Metrics
    {
        float width = 0, ascent = 0, height = 0;
    };

    struct Layout
    {
        float box = 0, unit = 0, secondScale = 0, emblemPart = 0;
        bool fits = false;
    };

    Metrics measure (const juce::String& word) const;
    bool metricsUsable() const;
    Layout layoutFor (float height) const;

    juce::String makerWord, productWord, pageUrl;
    FontMaker makeFont;
    EmblemPainter paintEmblem;
    float emblemSize = 47.0f;
    bool compact = false, hovered = false;
    juce::Colour colours[3];
    Metrics makerMetrics, productMetrics;
    float ascenderRatio = 0, descenderRatio = 0;
};
} // namespace quorvane::appkit::chrome
