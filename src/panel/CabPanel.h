#pragma once

#include "face/PushButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace tamsvik::channels
{
class Channels;
}

namespace tamsvik::face
{

/** What the cabinet panel reads of the cabinet list: factory cabinets first,
    then the user's files. */
class CabinetListSource
{
public:
    virtual ~CabinetListSource() = default;

    virtual int cabinetCount() = 0;
    virtual int factoryCount() = 0;
    virtual juce::String cabinetName (int index) = 0;
    /** The section a factory cabinet is listed under: its folder inside the
        factory "IRs" folder, or "Factory". */
    virtual juce::String factorySection (int index) = 0;
    /** The cabinet in use, or -1. */
    virtual int currentCabinet() = 0;
    virtual bool isCabinetOn() = 0;
};

/** The channel store's cabinet files as the panel lists them. */
class ChannelCabinetList : public CabinetListSource
{
public:
    explicit ChannelCabinetList (channels::Channels& store) : channels (store) {}

    int cabinetCount() override;
    int factoryCount() override;
    juce::String cabinetName (int index) override;
    juce::String factorySection (int index) override;
    int currentCabinet() override;
    bool isCabinetOn() override;

private:
    channels::Channels& channels;
};

/** What the cabinet panel tells the face as it happens: the pointer came
    onto an item (or left them all: index -1, no name), or an item was chosen. */
enum class CabinetEvent
{
    hovered,
    chosen
};

/** Hears the cabinet panel's events: what happened, the item's index and its name as shown. */
using CabinetListener = std::function<void (CabinetEvent, int index, const juce::String& name)>;

/** The cabinet chooser sheet: every cabinet as a clickable item in titled
    sections that scroll sideways, and a row of keys under them. It follows
    the list at 4 Hz, so changes made elsewhere (MIDI, presets, drops) show. */
class CabPanel : public juce::Component, private juce::Timer
{
public:
    CabPanel (std::unique_ptr<CabinetListSource> source, juce::Point<int> sizeLimit);
    CabPanel (channels::Channels& store, juce::Point<int> sizeLimit);
    ~CabPanel() override;

    std::function<void (int)> onChoose;
    std::function<void()> onAdd, onSave, onRename, onRemove, onOk, onToggle;
    /** Told each hover change and each choice, after the choose callback. */
    CabinetListener onForward;

    struct Section
    {
        juce::String title;
        int first = 0, count = 0;
    };

    void refresh();

    const std::vector<Section>& getSections() const noexcept { return sections; }
    WordKey& key (const juce::String& word);
    juce::Viewport& getViewport() noexcept { return viewport; }
    int getRows() const noexcept;
    int getCurrent() const noexcept { return current; }
    bool isBypassed() const noexcept { return bypassed; }
    float listsAlpha() const;

    /** The bounds of item n in the lists' own space; empty when there is none. */
    juce::Rectangle<int> itemBounds (int index) const;
    /** The column width of section s. */
    int columnWidth (int section) const;
    int hoveredItem() const noexcept;

    /** The name as shown: "-" and "_" read as blanks, trimmed. */
    static juce::String shownName (const juce::String& name);
    /** A section's column width for these names: widest + 48, within 176 .. 320. */
    static int columnWidthFor (const juce::StringArray& names);

    void paint (juce::Graphics&) override;

    static constexpr int rowHeight = 28, keyWidth = 92, keyHeight = 28, scrollBarThickness = 8;

    class Lists;

private:
    void timerCallback() override { refresh(); }
    void forward (CabinetEvent event, int index);
    void layout();
    void rebuildSections();

    std::unique_ptr<CabinetListSource> source;
    juce::Point<int> limit;
    juce::StringArray names;
    std::vector<Section> sections;
    int factory = 0;
    int current = -1;
    bool bypassed = false;
    bool built = false;

    juce::Viewport viewport;
    std::unique_ptr<Lists> lists;
    std::array<std::unique_ptr<WordKey>, 6> keys;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CabPanel)
};

/** The panel's item area: sections of columns, hover and the current mark. */
class CabPanel::Lists : public juce::Component
{
public:
    explicit Lists (CabPanel& owner);

    void layout (int rowsPerColumn);
    juce::Rectangle<int> itemBounds (int index) const;
    int itemAt (juce::Point<int> position) const;
    int columnWidth (int section) const { return juce::isPositiveAndBelow (section, (int) widths.size()) ? widths[(size_t) section] : 0; }
    int sectionX (int section) const;

    int rows = 1;
    int hovered = -1;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void setHovered (int index);

    CabPanel& panel;
    std::vector<int> widths;
};

} // namespace tamsvik::face
