#pragma once

#include "face/ChannelLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tamsvik::face
{

/** The picture under the face. Its artwork is drawn once into an image at the
    screen's pixel scale on the 1672 x 941 design canvas and painted from that
    cache; the cache is drawn again for another scale or a new generation.
    A live layer goes over it on every paint, or, for a picture whose live
    layer shows only its history marks, channel layout, captions and what its
    generation covers, into a second cache over the first, drawn again when
    one of those changes: then a control that moves over the picture repaints
    over one image. */
class Picture : public juce::Component
{
public:
    Picture();
    ~Picture() override;

    static constexpr float designWidth = 1672.0f;
    static constexpr float designHeight = 941.0f;

    void paint (juce::Graphics&) final;

    virtual juce::Colour accentColour() const;
    /** Draws the artwork in design units. */
    virtual void drawArtwork (juce::Graphics&, float scale) = 0;
    /** Drawn into the cache after the artwork. */
    virtual void drawAfterArtwork (juce::Graphics&, float scale);
    /** Drawn over the cached image on every paint, or into the live cache. */
    virtual void paintLive (juce::Graphics&);
    /** Whether the live layer is cached too (see above); false unless a picture says so. */
    virtual bool cachesLiveLayer() const;
    /** Where the face is laid out. */
    virtual juce::Rectangle<int> faceArea() const;
    /** A number that makes the cache be drawn again whenever it changes. */
    virtual int generation() const;

    /** What the UNDO/REDO marks and the register marks show. */
    struct HistoryMarks
    {
        bool canUndo = false;
        bool canRedo = false;
        int activeRegister = 0;

        bool operator== (const HistoryMarks& other) const noexcept
        {
            return canUndo == other.canUndo && canRedo == other.canRedo && activeRegister == other.activeRegister;
        }
    };

    /** Stores new marks and repaints their area; false, doing nothing, when they are unchanged. */
    bool setHistoryMarks (const HistoryMarks& marks);
    const HistoryMarks& getHistoryMarks() const noexcept { return historyMarks; }
    /** The area the history marks are drawn in. */
    virtual juce::Rectangle<int> historyArea() const;

    /** The active channel's layout that the picture paints under the controls;
        a different one is stored and repainted, the same one changes nothing. */
    bool setChannelLayout (const ChannelLayout& newLayout);
    const ChannelLayout& getChannelLayout() const noexcept { return channelLayout; }

    /** The maker's and the product's caption printed on the face. */
    void setCaptions (const juce::String& maker, const juce::String& product);
    const juce::String& getMakerCaption() const noexcept { return makerCaption; }
    const juce::String& getProductCaption() const noexcept { return productCaption; }

    /** True only while the artwork is drawn into the cache. */
    bool isRenderingCache() const noexcept { return renderingCache; }
    float cachedScale() const noexcept { return cacheScale; }

private:
    const juce::Image& liveCache();

    bool renderingCache = false;
    juce::Image cache;
    float cacheScale = 0.0f;
    int cachedGeneration = 0;
    juce::Image cacheWithLive; // the cache with the live layer over it; null when out of date
    HistoryMarks historyMarks;
    ChannelLayout channelLayout;
    juce::String makerCaption, productCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Picture)
};

/** The hint bubble: a short upper-case text in a rounded box, centred on a
    point and kept inside its parent. */
class NameTag : public juce::Component
{
public:
    NameTag();
    ~NameTag() override;

    /** Shows the text centred on the point; an empty text hides the tag. */
    void showAt (juce::Point<float> point, const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr float textHeight = 21.2265625f;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameTag)
};

/** The sheet's visible way out: a round key with a cross on its panel's corner. */
class SheetCloseKey : public juce::Button
{
public:
    SheetCloseKey();
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    static constexpr int size = 22;
};

/** A modal overlay that dims the face and shows one component on a rounded
    panel in its middle; its close key, a click beside the panel or Escape
    dismisses it. */
class Sheet : public juce::Component
{
public:
    /** The content keeps the size it comes with. */
    explicit Sheet (std::unique_ptr<juce::Component> content);
    ~Sheet() override;

    juce::Component& getContent() noexcept { return *content; }
    SheetCloseKey& getCloseKey() noexcept { return closeKey; }
    /** The panel around the content, in the sheet's coordinates. */
    juce::Rectangle<int> panelBounds() const;

    std::function<void()> onDismiss;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void centreContent();

    std::unique_ptr<juce::Component> content;
    SheetCloseKey closeKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sheet)
};

} // namespace tamsvik::face
