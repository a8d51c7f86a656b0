/*
 * Lays out the MIDI commands text and shows it beside a list of MIDI inputs that can be switched
 * by a click. The text is laid out once, in the constructor, while the inputs are polled twice a
 * second by refreshInputs, which also sets the panel's size and the places of its two keys. A
 * click switches the input through MidiInputs and then runs the same refresh, so the lamps show
 * the state read back and not the one asked for. Hit testing and painting rely on the same row
 * geometry and must change together.
 */
#include "standalone/MidiPanel.h"

#include "face/LabelFont.h"
#include "face/Palette.h"
#include "standalone/StandaloneHolder.h"

namespace tamsvik::face
{
namespace
{
// Two columns of 184 fill the text width of 368. Within a column, paint gives 44 to the key and
// 140 to the description, so these numbers have to change together.
constexpr int tableColumnWidth = 184;
constexpr int tableRowHeight = 20;
constexpr int gapHeight = 10;
constexpr int headingHeight = 22;
constexpr int textWidth = 368;
constexpr int rowHeight = 30;
constexpr int listTop = 34;
constexpr int noticeMilliseconds = 1400;
constexpr float kerning = 0.08f;

const juce::Colour& textColour = palette::paperInk;
const juce::Colour& lampOff = palette::idleLamp;

juce::Font panelText (float height)
{
    return labelFont (height).withExtraKerningFactor (kerning);
}

/** A run of table rows fills two columns top to bottom, the left one taking the odd row. */
void closeTableRun (CommandLayout& layout, size_t runStart)
{
    const auto n = (int) (layout.items.size() - runStart);
    // Callers close a run only when its last item is a table row, so n is at least 1 and the
    // divisions below never see zero. Five rows give perColumn 3: rows 0 to 2 go to x 0, rows 3
    // and 4 to x 184, and the height grows by 60.
    const auto perColumn = (n + 1) / 2;

    for (int i = 0; i < n; ++i)
    {
        auto& row = layout.items[runStart + (size_t) i];
        row.x = (i / perColumn) * tableColumnWidth;
        row.y = layout.height + (i % perColumn) * tableRowHeight;
    }

    layout.height += perColumn * tableRowHeight;
}

CommandItem paragraphOf (const juce::String& line)
{
    CommandItem item;
    item.kind = CommandItem::paragraph;

    juce::AttributedString text;
    // Font and colour become part of the text layout, which is why paint sets neither before it
    // draws a paragraph.
    text.append (line, panelText (13.0f), keyInk);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (4.0f);
    item.layout.createLayout (text, (float) textWidth);
    // Rounded up to whole pixels, because the items below are placed by integer heights.
    item.height = (int) std::ceil (item.layout.getHeight()) + 2;
    return item;
}
} // namespace

// The tests run in a fixed order: a tab makes a table row even if the line ends in a full stop,
// then come the empty line, the full stop and, for anything left, the heading. A row's place
// depends on the length of its run, so rows are added without a position and closeTableRun places
// them once the run has ended.
CommandLayout layoutCommands (const juce::String& commands)
{
    CommandLayout layout;
    size_t runStart = 0;
    const auto inRun = [&layout] { return ! layout.items.empty() && layout.items.back().kind == CommandItem::tableRow; };

    juce::StringArray lines;
    // Blank lines at the end are dropped here, so they add no gaps below the last item.
    lines.addLines (commands.trimEnd());

    for (const auto& rawLine : lines)
    {
        // This also strips a trailing tab, so a key without a description does not become a table
        // row. A line of nothing but spaces becomes a gap.
        const auto line = rawLine.trimEnd();

        if (line.containsChar ('\t'))
        {
            if (! inRun())
                runStart = layout.items.size();

            CommandItem row;
            row.kind = CommandItem::tableRow;
            // Only the first tab separates key and description; a later one between words stays in
            // the description.
            row.first = line.upToFirstOccurrenceOf ("\t", false, false).trim();
            row.second = line.fromFirstOccurrenceOf ("\t", false, false).trim();
            row.height = tableRowHeight;
            layout.items.push_back (std::move (row));
            continue;
        }

        // The run must be closed before the new item takes its y, because only closing it adds the
        // table's height to the layout.
        if (inRun())
            closeTableRun (layout, runStart);

        CommandItem item;

        if (line.isEmpty())
        {
            item.kind = CommandItem::gap;
            item.height = gapHeight;
        }
        else if (line.endsWithChar ('.'))
        {
            item = paragraphOf (line);
        }
        else
        {
            item.kind = CommandItem::heading;
            item.first = line;
            item.height = headingHeight;
        }

        item.y = layout.height;
        layout.height += item.height;
        layout.items.push_back (std::move (item));
    }

    // A text that ends in a table has no later line to close the run.
    if (inRun())
        closeTableRun (layout, runStart);

    return layout;
}

//==============================================================================
HolderMidiInputs::HolderMidiInputs (StandaloneHolder& holderToUse) : holder (holderToUse) {}

juce::Array<juce::MidiDeviceInfo> HolderMidiInputs::available() const
{
    return juce::MidiInput::getAvailableDevices();
}

bool HolderMidiInputs::isEnabled (const juce::String& identifier) const
{
    return holder.getDeviceManager().isMidiInputDeviceEnabled (identifier);
}

void HolderMidiInputs::setEnabledAndSave (const juce::String& identifier, bool shouldBeEnabled)
{
    // Switched before saving, so that the saved device state includes the change.
    holder.getDeviceManager().setMidiInputDeviceEnabled (identifier, shouldBeEnabled);
    holder.saveAudioDeviceState();
}

void NativeSaveFileChooser::chooseFileToSave (const juce::String& title, const juce::File& proposed,
                                              const juce::String& pattern,
                                              std::function<void (const juce::File&)> done)
{
    // Kept in a member because launchAsync returns while the dialog is still open, and destroying
    // the chooser would end it.
    chooser = std::make_unique<juce::FileChooser> (title, proposed, pattern, true, false, nullptr);
    // After a cancel getResult gives an empty File, and done receives that.
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [done = std::move (done)] (const juce::FileChooser& finished)
                          { done (finished.getResult()); });
}

//==============================================================================
namespace
{
std::unique_ptr<MidiInputs> inputsOfTheRunningHolder()
{
    if (auto* holder = StandaloneHolder::getInstance())
        return std::make_unique<HolderMidiInputs> (*holder);

    return nullptr;
}
} // namespace

MidiPanel::MidiPanel (juce::String name, juce::String text)
    : MidiPanel (std::move (name), std::move (text), inputsOfTheRunningHolder(), std::make_unique<NativeSaveFileChooser>())
{
}

MidiPanel::MidiPanel (juce::String name, juce::String text, std::unique_ptr<MidiInputs> midiInputs,
                      std::unique_ptr<SaveFileChooser> saveChooser)
    : inputs (std::move (midiInputs)),
      productName (std::move (name)),
      commands (std::move (text)),
      chooser (std::move (saveChooser))
{
    toClipboard = [] (const juce::String& copied) { juce::SystemClipboard::copyTextToClipboard (copied); };
    // Has to precede refreshInputs, which derives the panel's height from the layout's.
    layout = layoutCommands (commands);

    addAndMakeVisible (copyKey);
    addAndMakeVisible (saveKey);
    copyKey.onClick = [this] { copyCommands(); };
    saveKey.onClick = [this] { saveCommands(); };

    refreshInputs();
    startTimerHz (2);
}

MidiPanel::~MidiPanel()
{
    // The save callback's SafePointer is cleared only in the Component destructor, after the
    // members of this class are gone. Dropping the chooser here ends an open dialog while they all
    // still exist.
    chooser = nullptr;
}

void MidiPanel::timerCallback()
{
    refreshInputs();
}

void MidiPanel::refreshInputs()
{
    juce::Array<juce::MidiDeviceInfo> nowDevices;
    juce::Array<bool> nowEnabled;

    if (inputs != nullptr)
    {
        nowDevices = inputs->available();

        // Keeps the two arrays parallel: nowEnabled[i] belongs to nowDevices[i].
        for (const auto& device : nowDevices)
            nowEnabled.add (inputs->isEnabled (device.identifier));
    }

    // The height is 0 until the first call, so that call sizes the panel even when there are no
    // inputs to list. Later calls stop here unless a device or its state has changed.
    if (nowDevices == devices && nowEnabled == enabled && getHeight() > 0)
        return;

    devices = std::move (nowDevices);
    enabled = std::move (nowEnabled);
    // After a change the old index may stand for another device.
    hoverRow = -1;

    // An empty list still takes one row, for "None found". Three devices need 3 * 30 + 44 = 134.
    const auto listHeight = hasDeviceHalf() ? juce::jmax (devices.size(), 1) * rowHeight + 44 : 0;
    // When the commands decide the height, their text ends at layout.height + 6 and the keys start
    // at layout.height + 20, which leaves 14 pixels between them.
    const auto height = juce::jmax (listHeight, layout.height + 58);
    // Both values leave 16 pixels to the right of the Save key: 618 + 86 = 704 of 720, and 298 +
    // 86 = 384 of 400.
    const auto saveX = hasDeviceHalf() ? 618 : 298;
    saveKey.setBounds (saveX, height - 38, 86, 28);
    copyKey.setBounds (saveX - 96, height - 38, 86, 28);
    setSize (hasDeviceHalf() ? 720 : 400, height);
    // Needed even after setSize, which does not repaint when the size stays the same, as when only
    // a lamp has changed.
    repaint();
}

int MidiPanel::rowAt (juce::Point<int> point) const
{
    // The x range matches the 304 pixel hover bar that paint draws from x 8. The test against
    // listTop cannot be left to the division, which rounds towards zero: y 10 would give (10 - 34)
    // / 30 = 0, the first row.
    if (point.x < 8 || point.x > 311 || point.y < listTop)
        return -1;

    const auto row = (point.y - listTop) / rowHeight;
    return row < devices.size() ? row : -1;
}

void MidiPanel::mouseMove (const juce::MouseEvent& event)
{
    const auto row = hasDeviceHalf() ? rowAt (event.getPosition()) : -1;

    if (row != hoverRow)
    {
        hoverRow = row;
        repaint();
    }
}

void MidiPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow >= 0)
    {
        hoverRow = -1;
        repaint();
    }
}

void MidiPanel::mouseDown (const juce::MouseEvent& event)
{
    if (! hasDeviceHalf())
        return;

    const auto row = rowAt (event.getPosition());

    if (row < 0)
        return;

    const auto identifier = devices[row].identifier;
    // Asks for the current state instead of using the enabled array, which can be as old as the
    // last timer tick.
    inputs->setEnabledAndSave (identifier, ! inputs->isEnabled (identifier));
    refreshInputs();
    // refreshInputs clears the hover when the state has changed, but the pointer is still on this
    // row.
    hoverRow = row;
    repaint();
}

void MidiPanel::showNotice (WordKey& key, const juce::String& text)
{
    key.flash (text, noticeMilliseconds);
}

void MidiPanel::copyCommands()
{
    if (toClipboard != nullptr)
        toClipboard (commands);

    showNotice (copyKey, "Copied");
}

void MidiPanel::saveCommands()
{
    const auto proposed = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                              .getChildFile (productName + " MIDI commands.txt");

    chooser->chooseFileToSave ("Save the MIDI commands", proposed, "*.txt",
                               [safe = juce::Component::SafePointer<MidiPanel> (this)] (const juce::File& file)
                               {
                                   // The answer comes after saveCommands has returned, and the
                                   // panel may be deleted by then, so safe is tested before
                                   // anything is read through it.
                                   if (safe == nullptr || file == juce::File())
                                       return;

                                   // Plain "\n" line ends: the default would write "\r\n".
                                   const auto written = file.replaceWithText (safe->commands, false, false, "\n");
                                   safe->showNotice (safe->saveKey, written ? "Saved" : "Not saved");
                               });
}

//==============================================================================
void MidiPanel::paint (juce::Graphics& g)
{
    const auto leftCentred = juce::Justification::centredLeft;

    if (hasDeviceHalf())
    {
        g.setColour (keyInkDim);
        g.setFont (panelText (13.0f));
        g.drawText ("MIDI inputs", juce::Rectangle<int> (16, 4, 288, 26), leftCentred, true);

        if (devices.isEmpty())
        {
            g.setColour (keyInk);
            g.setFont (panelText (15.0f));
            g.drawText ("None found", juce::Rectangle<int> (16, listTop, 296, rowHeight), leftCentred, true);
        }

        for (int i = 0; i < devices.size(); ++i)
        {
            const auto top = listTop + rowHeight * i;
            const auto on = enabled[i];

            if (hoverRow == i)
            {
                g.setColour (accent.withAlpha (0.14f));
                g.fillRoundedRectangle (juce::Rectangle<float> (8.0f, (float) top, 304.0f, (float) rowHeight), 5.0f);
            }

            g.setColour (on ? warm : lampOff);
            // A lamp 6 high, set 12 below the top, sits in the middle of the 30 pixel row.
            g.fillRoundedRectangle (juce::Rectangle<float> (18.0f, (float) top + 12.0f, 12.0f, 6.0f), 2.0f);

            g.setColour (on ? textColour : keyInk);
            g.setFont (panelText (15.0f));
            g.drawText (devices[i].name, juce::Rectangle<int> (40, top, 264, rowHeight), leftCentred, true);
        }

        g.setColour (accent.withAlpha (0.28f));
        // The dividing line stands between the rows, which end at x 312, and the commands, which
        // start at 336.
        g.fillRect (juce::Rectangle<int> (320, 10, 1, getHeight() - 20));
    }

    // The text width of 368 then ends 16 pixels before the right edge in both forms: 336 + 368 =
    // 704 of 720, and 16 + 368 = 384 of 400.
    const auto left = hasDeviceHalf() ? 336 : 16;
    g.setFont (panelText (13.0f));

    for (const auto& item : layout.items)
    {
        const auto x0 = item.x + left;
        const auto y0 = item.y + 6;

        switch (item.kind)
        {
            case CommandItem::heading:
                g.setColour (keyInkDim);
                g.drawText (item.first, juce::Rectangle<int> (x0, y0, textWidth, item.height), leftCentred, true);
                break;
            case CommandItem::paragraph:
                item.layout.draw (g, juce::Rectangle<float> ((float) x0, (float) y0, (float) textWidth, (float) item.height));
                break;
            case CommandItem::tableRow:
                g.setColour (keyInk);
                g.drawText (item.first, juce::Rectangle<int> (x0, y0, 44, item.height), leftCentred, true);
                g.setColour (textColour);
                g.drawText (item.second, juce::Rectangle<int> (x0 + 44, y0, 140, item.height), leftCentred, true);
                break;
            // A gap draws nothing; its height is already in the y of the items that follow.
            default:
                break;
        }
    }
}
} // namespace tamsvik::face
