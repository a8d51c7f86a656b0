/*
 * Shows the cabinets of a channel as columns of names, the factory ones grouped by folder and the
 * user's own last, with a row of word keys below. The panel keeps a snapshot of its
 * CabinetListSource, and refresh compares the two, rebuilding sections and layout only when
 * something differs. Lists draws that snapshot and turns mouse positions into cabinet indices,
 * which go out through onChoose and onForward. An index means the same cabinet in the source, in
 * names and in the callbacks, with the factory entries first.
 */
#include "panel/CabPanel.h"

#include "core/cabinets/CabinetImport.h"
#include "core/channels/Channels.h"
#include "face/LabelFont.h"
#include "face/Palette.h"

namespace tamsvik::face
{
namespace
{
// The words, KeyIndex below and the actions array in the constructor share one order, so a new key
// has to be added at the same place in each.
const juce::StringArray keyWords { "Add", "Bypass", "Save", "Rename", "Remove", "OK" };
enum KeyIndex { addKey, bypassKey, saveKey, renameKey, removeKey, okKey };

constexpr int listsTop = 34, sectionGap = 24, minimumWidth = 620;
// Binding a reference copies no colour, which keeps this static in line with the rule below.
const juce::Colour& idleMark = palette::idleLamp;

// The palette's colours are other statics: read them when drawing, never copy them at start-up.
juce::Colour textColour() { return paperInk; }
juce::Colour dimColour() { return mutedInk; }

juce::Font kernedLabelFont (float height)
{
    return labelFont (height).withExtraKerningFactor (0.08f);
}
} // namespace

//==============================================================================
int ChannelCabinetList::cabinetCount() { return channels.cabFiles().size(); }
int ChannelCabinetList::factoryCount() { return channels.factoryCabCount(); }

juce::String ChannelCabinetList::cabinetName (int index)
{
    return cabFileStem (channels.cabFiles()[index]);
}

// Gives "A/B" for "A/B/c.wav" and "Factory" for "c.wav". rebuildSections compares these titles to
// decide where a section starts.
juce::String ChannelCabinetList::factorySection (int index)
{
    // The path inside the factory "IRs" folder; a file directly in it is plain "Factory".
    const auto path = channels.cabRelativePath (index);
    const auto folder = path.containsChar ('/') ? path.upToLastOccurrenceOf ("/", false, false) : juce::String();
    return folder.isNotEmpty() ? folder : juce::String ("Factory");
}

int ChannelCabinetList::currentCabinet() { return channels.currentUserCab(); }
bool ChannelCabinetList::isCabinetOn() { return channels.cabOn(); }

//==============================================================================
CabPanel::CabPanel (channels::Channels& store, juce::Point<int> sizeLimit)
    : CabPanel (std::make_unique<ChannelCabinetList> (store), sizeLimit)
{
}

CabPanel::CabPanel (std::unique_ptr<CabinetListSource> listSource, juce::Point<int> sizeLimit)
    : source (std::move (listSource)), limit (sizeLimit)
{
    lists = std::make_unique<Lists> (*this);
    // The false leaves ownership with the panel; the viewport must not delete the lists.
    viewport.setViewedComponent (lists.get(), false);
    viewport.setScrollBarsShown (false, true, false, true);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.getHorizontalScrollBar().setColour (juce::ScrollBar::thumbColourId, textColour().withAlpha (0.6f));
    addAndMakeVisible (viewport);

    // Pointers to the callback members and not copies of them, so a callback assigned after
    // construction is still the one a key calls.
    const std::array<std::function<void()>*, 6> actions { &onAdd, &onToggle, &onSave, &onRename, &onRemove, &onOk };

    for (int i = 0; i < (int) keys.size(); ++i)
    {
        auto& k = keys[(size_t) i];
        k = std::make_unique<WordKey> (keyWords[i]);
        auto* action = actions[(size_t) i];
        k->onClick = [this, action, i]
        {
            if (*action)
                (*action)();

            // Shows the new bypass state right after the click, once the callback has had its
            // chance to change it.
            if (i == bypassKey)
                refresh();
        };
        addAndMakeVisible (*k);
    }

    // built is still false, so this first call takes the full path and sets names, sections,
    // bounds and key states. The scroll position below depends on them.
    refresh();

    if (current >= 0)
        viewport.setViewPosition (juce::jmax (0, lists->itemBounds (current).getX() - viewport.getViewPositionX() + 8), 0);

    startTimerHz (4);
}

CabPanel::~CabPanel()
{
    // Detaches the lists first, so the viewport holds no pointer to them while the members are
    // destroyed.
    viewport.setViewedComponent (nullptr, false);
}

// An unknown word yields the Add key, because indexOf returns -1 and jmax raises it to 0.
WordKey& CabPanel::key (const juce::String& word)
{
    return *keys[(size_t) juce::jmax (0, keyWords.indexOf (word))];
}

int CabPanel::getRows() const noexcept { return lists->rows; }
float CabPanel::listsAlpha() const { return lists->getAlpha(); }
juce::Rectangle<int> CabPanel::itemBounds (int index) const { return lists->itemBounds (index); }
int CabPanel::columnWidth (int section) const { return lists->columnWidth (section); }
int CabPanel::hoveredItem() const noexcept { return lists->hovered; }

// For display only: "a_b-c" is shown as "a b c". The characters are swapped one for one, so the
// replacement needs as many spaces as there are characters to replace. names keeps the raw form,
// which refresh compares with the source.
juce::String CabPanel::shownName (const juce::String& name)
{
    return name.replaceCharacters ("-_", "  ").trim();
}

int CabPanel::columnWidthFor (const juce::StringArray& sectionNames)
{
    const auto font = kernedLabelFont (15.0f);
    float widest = 0.0f;

    for (const auto& name : sectionNames)
        widest = juce::jmax (widest, font.getStringWidthFloat (shownName (name)));

    // A widest name of 150.2 pixels gives 151 + 48 = 199. An empty section falls back to 176, and
    // names too long for 320 are shortened with an ellipsis when drawn.
    return juce::jlimit (176, 320, (int) std::ceil (widest) + 48);
}

// An index outside the list, such as the -1 sent when the pointer leaves an item, is passed on
// with an empty name.
void CabPanel::forward (CabinetEvent event, int index)
{
    if (onForward)
        onForward (event, index, juce::isPositiveAndBelow (index, names.size()) ? shownName (names[index]) : juce::String());
}

void CabPanel::refresh()
{
    const auto count = source->cabinetCount();
    const auto factoryNow = source->factoryCount();
    const auto currentNow = source->currentCabinet();
    const auto offNow = ! source->isCabinetOn();

    // Cheap tests come first; the names are compared one by one only while no difference has been
    // found. Equal counts alone would miss a rename.
    auto changed = ! built || count != names.size() || factoryNow != factory;

    for (int i = 0; ! changed && i < count; ++i)
        changed = source->cabinetName (i) != names[i];

    // Including changed makes the first call set the key and the alpha even when the source agrees
    // with the initial value of bypassed.
    if (offNow != bypassed || changed)
    {
        bypassed = offNow;
        auto& bypass = *keys[bypassKey];
        bypass.active = bypassed;
        bypass.repaint();
        lists->setAlpha (bypassed ? 0.4f : 1.0f);
    }

    if (! changed && currentNow == current)
        return;

    if (changed)
    {
        names.clearQuick();

        for (int i = 0; i < count; ++i)
            names.add (source->cabinetName (i));

        factory = factoryNow;
        // Reads names and factory, so both must be up to date by now.
        rebuildSections();
        built = true;
    }

    current = currentNow;
    keys[saveKey]->setEnabled (current >= 0);
    // Indices from factory upwards are the user's own cabinets. With 5 factory entries, index 3
    // can be saved but not renamed or removed, and -1, no selection, disables the three keys.
    keys[renameKey]->setEnabled (current >= factory);
    keys[removeKey]->setEnabled (current >= factory);

    layout();
    lists->repaint();
}

// Opens a section whenever the folder differs from the previous entry's, so titles A, A, B give A
// with 2 entries and B with 1 starting at index 2. Entries of one folder must be adjacent in the
// source, or its title appears twice.
void CabPanel::rebuildSections()
{
    sections.clear();

    for (int i = 0; i < juce::jmin (factory, names.size()); ++i)
    {
        const auto title = source->factorySection (i);

        if (sections.empty() || sections.back().title != title)
            sections.push_back ({ title, i, 0 });

        ++sections.back().count;
    }

    if (sections.empty())
        sections.push_back ({ "Factory", 0, 0 });

    // Added even when empty, so the last section is the user's own; Lists::paint relies on that
    // for the divider and the drop hint.
    sections.push_back ({ "Yours", factory, juce::jmax (0, names.size() - factory) });
}

void CabPanel::layout()
{
    const auto rows = juce::jmax (6, (limit.y - 108) / rowHeight);
    // Has to come before the viewport is sized, since the width and height read below are set by
    // this call.
    lists->layout (rows);

    const auto w = juce::jmax (minimumWidth, limit.x - 32);
    const auto viewportWidth = juce::jmax (minimumWidth, juce::jmin (w, lists->getWidth()));
    auto viewportHeight = lists->getHeight();

    // The scroll bar appears when the columns are wider than the space available, and gets its own
    // room so that it does not cover the bottom row.
    if (lists->getWidth() > w)
        viewportHeight += scrollBarThickness + 4;

    viewport.setBounds (16, 10, viewportWidth, viewportHeight);

    const auto keysY = viewport.getBottom() + 14;
    const auto place = [this, keysY] (int index, int x) { keys[(size_t) index]->setBounds (x, keysY, keyWidth, keyHeight); };
    place (addKey, 16);
    place (bypassKey, 16 + keyWidth + 10);
    // These keys are placed from the right edge. With a viewport 620 wide, OK starts at 544,
    // Remove at 424, Rename at 322 and Save at 220.
    const auto okX = viewportWidth - 76;
    place (okKey, okX);
    place (removeKey, okX - 120);
    place (renameKey, okX - 120 - 102);
    place (saveKey, okX - 120 - 204);

    setSize (viewportWidth + 32, viewport.getBottom() + 52);
}

void CabPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (bannerPanel.withAlpha (0.97f));
    g.fillRoundedRectangle (area, 10.0f);
    g.setColour (textColour().withAlpha (0.16f));
    g.drawRoundedRectangle (area, 10.0f, 1.0f);
}

//==============================================================================
CabPanel::Lists::Lists (CabPanel& owner) : panel (owner)
{
}

// Fills each column from top to bottom before starting the next. widths gets one entry per
// section, in the same order, and sectionX and itemBounds index it by section, so this must run
// after the sections change and before they are used.
void CabPanel::Lists::layout (int rowsPerColumn)
{
    rows = juce::jmax (1, rowsPerColumn);
    widths.clear();
    int width = 0;

    for (const auto& section : panel.sections)
    {
        juce::StringArray sectionNames;

        for (int k = 0; k < section.count; ++k)
            sectionNames.add (panel.names[section.first + k]);

        const auto column = columnWidthFor (sectionNames);
        widths.push_back (column);
        // Rounds up: 13 names in 6 rows need (13 + 5) / 6 = 3 columns. An empty section gives 0
        // and is still granted one column for its title.
        const auto columns = (section.count + rows - 1) / rows;
        width += juce::jmax (1, columns) * column + sectionGap;
    }

    setSize (width, listsTop + rows * rowHeight);
}

int CabPanel::Lists::sectionX (int section) const
{
    int x = 0;

    for (int s = 0; s < section && s < (int) panel.sections.size(); ++s)
    {
        // The same column count and gap as in layout; if the two differed, items would be drawn
        // outside the width set there.
        const auto columns = (panel.sections[(size_t) s].count + rows - 1) / rows;
        x += juce::jmax (1, columns) * widths[(size_t) s] + sectionGap;
    }

    return x;
}

juce::Rectangle<int> CabPanel::Lists::itemBounds (int index) const
{
    for (int s = 0; s < (int) panel.sections.size(); ++s)
    {
        const auto& section = panel.sections[(size_t) s];
        const auto k = index - section.first;

        if (k < 0 || k >= section.count)
            continue;

        const auto column = widths[(size_t) s];
        // With 6 rows, the ninth entry of a section (k = 8) lands in column 1, row 2. The 8 pixels
        // taken off the width leave a gap between columns where itemAt finds nothing.
        return { sectionX (s) + column * (k / rows), (k % rows) * rowHeight + listsTop, column - 8, rowHeight };
    }

    return {};
}

int CabPanel::Lists::itemAt (juce::Point<int> position) const
{
    for (int i = 0; i < panel.names.size(); ++i)
        if (itemBounds (i).contains (position))
            return i;

    return -1;
}

void CabPanel::Lists::setHovered (int index)
{
    // Mouse moves within one item stop here, so a repaint and an event happen only when the item
    // changes.
    if (index != hovered)
    {
        hovered = index;
        repaint();
        panel.forward (CabinetEvent::hovered, index);
    }
}

void CabPanel::Lists::mouseMove (const juce::MouseEvent& e) { setHovered (itemAt (e.getPosition())); }
void CabPanel::Lists::mouseExit (const juce::MouseEvent&) { setHovered (-1); }

void CabPanel::Lists::mouseDown (const juce::MouseEvent& e)
{
    const auto index = itemAt (e.getPosition());

    if (index < 0)
        return;

    if (panel.onChoose)
        panel.onChoose (index);

    // Sent before the refresh, which may replace names, so the event carries the name from the
    // list that was clicked. The refresh then moves the mark at once.
    panel.forward (CabinetEvent::chosen, index);
    panel.refresh();
}

void CabPanel::Lists::paint (juce::Graphics& g)
{
    const auto& sections = panel.sections;
    const auto titleFont = kernedLabelFont (13.0f);
    const auto nameFont = kernedLabelFont (15.0f);

    for (int s = 0; s < (int) sections.size(); ++s)
    {
        g.setFont (titleFont);
        g.setColour (dimColour());
        g.drawText (sections[(size_t) s].title.toUpperCase(), sectionX (s) + 8, 4, widths[(size_t) s] - 16, 26,
                    juce::Justification::centredLeft, true);
    }

    if (sections.empty())
        return;

    const auto last = (int) sections.size() - 1;
    const auto lastX = sectionX (last);
    g.setColour (textColour().withAlpha (0.28f));
    // The line stands at half of sectionGap, between the factory columns and the user's own.
    g.fillRect (lastX - 12, 2, 1, getHeight() - 4);

    if (sections.back().count == 0)
    {
        g.setFont (titleFont);
        g.setColour (dimColour());
        const auto w = widths.back() - 16;
        g.drawText ("Drop IR files here", lastX + 8, listsTop, w, rowHeight, juce::Justification::centredLeft, true);
        g.drawText ("or press Add", lastX + 8, 62, w, rowHeight, juce::Justification::centredLeft, true);
    }

    for (int i = 0; i < panel.names.size(); ++i)
    {
        const auto box = itemBounds (i);
        const auto isCurrent = i == panel.current;

        if (i == hovered)
        {
            g.setColour (textColour().withAlpha (0.14f));
            g.fillRoundedRectangle (box.toFloat().reduced (1.0f), 5.0f);
        }

        // The mark follows the source's current cabinet as of the last refresh, not the item under
        // the pointer, which has its own background above.
        g.setColour (isCurrent ? accent : idleMark);
        g.fillEllipse ((float) box.getX() + 10.0f, (float) box.getY() + 11.0f, 7.0f, 7.0f);

        g.setFont (nameFont);
        g.setColour (isCurrent ? textColour() : dimColour());
        g.drawText (shownName (panel.names[i]), box.getX() + 32, box.getY(), box.getWidth() - 38, rowHeight,
                    juce::Justification::centredLeft, true);
    }
}

} // namespace tamsvik::face
