// The stand-alone program's MIDI sheet: its device list, the commands text
// laid out as headings, paragraphs and tables, and Copy and Save.
#include "FakeAudioDevice.h"
#include "face/WidgetEvents.h"

#include "core/TestProduct.h"
#include "core/ui/MidiPanelHook.h"
#include "standalone/MidiPanel.h"
#include "standalone/StandaloneApp.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

namespace tamsvik
{
namespace
{
using face::CommandItem;
using face::MidiPanel;

/** MIDI inputs a test lists, counting every saved switch. */
struct FakeInputs : face::MidiInputs
{
    juce::Array<juce::MidiDeviceInfo> devices;
    // Switches by device identifier; one with no entry counts as off.
    std::map<juce::String, bool> on;
    int saves = 0;

    juce::Array<juce::MidiDeviceInfo> available() const override { return devices; }
    // The count comes first because `at` throws for an identifier that was never set.
    bool isEnabled (const juce::String& id) const override { return on.count (id) != 0 && on.at (id); }
    void setEnabledAndSave (const juce::String& id, bool enabled) override
    {
        on[id] = enabled;
        ++saves;
    }
};

/** Answers a save dialog at once with a chosen file (none: cancelled). */
struct FakeChooser : face::SaveFileChooser
{
    juce::File answer;
    juce::String title, pattern;
    juce::File proposed;

    // Records what was proposed, then calls back before returning. A test must therefore set
    // `answer` beforehand, and can check the outcome right after the save call.
    void chooseFileToSave (const juce::String& t, const juce::File& p, const juce::String& pat,
                           std::function<void (const juce::File&)> done) override
    {
        title = t;
        proposed = p;
        pattern = pat;
        done (answer);
    }
};

juce::MouseEvent mouseAt (juce::Component& component, int x, int y)
{
    return test::Mouse { component }.at ({ (float) x, (float) y });
}

// Each pair is the shown name followed by the identifier, in the order `juce::MidiDeviceInfo`
// takes them.
juce::Array<juce::MidiDeviceInfo> inputsNamed (std::initializer_list<std::pair<const char*, const char*>> named)
{
    juce::Array<juce::MidiDeviceInfo> list;

    for (const auto& [name, identifier] : named)
        list.add ({ name, identifier });

    return list;
}

// The text mixes all three kinds of line end, and each must end exactly one line. A tab makes a
// table row, a closing full stop makes a paragraph, and other text is a heading.
TEST (MidiCommandsLayout, HeadingsParagraphsGapsAndTablesTakeTheirHeights)
{
    const auto layout = face::layoutCommands ("PROGRAM CHANGE\r\n"
                                              "A program change selects a channel.\n"
                                              "\n"
                                              "PC 0\tClean\n"
                                              "PC 1\tClean Turbo\n"
                                              "PC 2\tCrunch\n"
                                              "PC 3\tCrunch Turbo\n"
                                              "PC 4\tHi-Gain\n"
                                              "After the table   \r"
                                              "CC 20\tTURBO\tor not \n\n\n");
    const auto& items = layout.items;
    // The checks below index up to item 9, so a wrong count has to end the test here.
    ASSERT_EQ (items.size(), 10u);

    EXPECT_EQ (items[0].kind, CommandItem::heading);
    EXPECT_EQ (items[0].first, "PROGRAM CHANGE");
    EXPECT_EQ (items[0].height, 22);

    EXPECT_EQ (items[1].kind, CommandItem::paragraph);
    EXPECT_EQ (items[1].y, 22);
    // The height follows the font's real layout, rounded up to whole pixels plus 2, because a
    // fixed number would depend on the machine's fonts.
    EXPECT_EQ (items[1].height, (int) std::ceil (items[1].layout.getHeight()) + 2);
    EXPECT_GT (items[1].height, 2);

    EXPECT_EQ (items[2].kind, CommandItem::gap);
    EXPECT_EQ (items[2].height, 10);
    const auto tableTop = items[2].y + 10;

    // Five rows: three in the left column, two in the right.
    const int columnX[] = { 0, 0, 0, 184, 184 };
    // Rows fill the left column downwards first, so the fourth row starts again at the table's
    // top, 184 pixels to the right.
    const int rowY[] = { 0, 20, 40, 0, 20 };

    for (int i = 0; i < 5; ++i)
    {
        const auto& row = items[(size_t) (3 + i)];
        EXPECT_EQ (row.kind, CommandItem::tableRow);
        EXPECT_EQ (row.x, columnX[i]) << i;
        EXPECT_EQ (row.y, tableTop + rowY[i]) << i;
        EXPECT_EQ (row.height, 20);
    }

    EXPECT_EQ (items[4].first, "PC 1");
    EXPECT_EQ (items[4].second, "Clean Turbo");

    EXPECT_EQ (items[8].kind, CommandItem::heading) << "no full stop: a heading";
    EXPECT_EQ (items[8].first, "After the table");
    // The table is as high as its longer column: three rows of 20 pixels make 60.
    EXPECT_EQ (items[8].y, tableTop + 60);

    EXPECT_EQ (items[9].first, "CC 20");
    EXPECT_EQ (items[9].second, "TURBO\tor not") << "the second tab stays in the description";
    EXPECT_EQ (items[9].y, tableTop + 60 + 22);
    // The 22 is the second heading and the 20 the single row of the last table.
    EXPECT_EQ (layout.height, tableTop + 60 + 22 + 20) << "the trailing empty lines are trimmed away";

    EXPECT_TRUE (face::layoutCommands ({}).items.empty());
    EXPECT_EQ (face::layoutCommands ({}).height, 0);
}

// The closing full stop makes the repeated words a paragraph rather than a heading. Its 480
// characters cannot fit one line, so it must be more than twice as high as a short one.
TEST (MidiCommandsLayout, AParagraphWrapsAtTheColumnWidth)
{
    const auto one = face::layoutCommands ("Short.").items.at (0).height;
    const auto many = face::layoutCommands (juce::String::repeatedString ("words that wrap ", 30) + ".").items.at (0).height;

    EXPECT_GT (many, 2 * one);
    EXPECT_LE (face::layoutCommands ("Short.").items.at (0).layout.getWidth(), 368.0f);
}

// Builds panels on fakes and keeps plain pointers to them, so a test can change the devices or the
// dialog's answer afterwards. A test that wants devices from the start fills `devices` before
// calling `makePanel`, which copies the list.
struct MidiPanelFixture : ::testing::Test
{
    std::unique_ptr<MidiPanel> makePanel (const juce::String& commands, bool withInputs = true)
    {
        auto fakeInputs = std::make_unique<FakeInputs>();
        // The pointer is taken before ownership moves to the panel, and must not be used once the
        // panel is gone.
        inputs = fakeInputs.get();
        inputs->devices = devices;
        auto fakeChooser = std::make_unique<FakeChooser>();
        chooser = fakeChooser.get();
        auto panel = std::make_unique<MidiPanel> ("Sorrelwick Amp", commands,
                                                  withInputs ? std::move (fakeInputs) : nullptr, std::move (fakeChooser));
        // Without inputs the fake was never handed over and dies when this method returns, so the
        // pointer is cleared.
        if (! withInputs)
            inputs = nullptr;
        return panel;
    }

    juce::Array<juce::MidiDeviceInfo> devices;
    FakeInputs* inputs = nullptr;
    FakeChooser* chooser = nullptr;
    test::TemporaryFolder folder;
};

// An empty list still gets the height of one row: 30 + 44 = 74. The Save key ends at 618 + 86 =
// 704, 16 pixels from the right edge, and the Copy key ends 10 pixels before it.
TEST_F (MidiPanelFixture, NoInputsShowOneRowsWorthAndTheKeysSitBottomRight)
{
    const auto panel = makePanel ({});

    EXPECT_TRUE (panel->getDevices().isEmpty());
    EXPECT_EQ (panel->getWidth(), 720);
    EXPECT_EQ (panel->getHeight(), 74);
    EXPECT_EQ (panel->getSaveKey().getBounds(), juce::Rectangle<int> (618, 36, 86, 28));
    EXPECT_EQ (panel->getCopyKey().getBounds(), juce::Rectangle<int> (522, 36, 86, 28));

    // Ten headings of 22 pixels make 220, more than the list needs, so the commands set the height
    // here.
    const auto tall = makePanel (juce::String::repeatedString ("HEADING\n", 10));
    EXPECT_EQ (tall->getHeight(), 220 + 58) << "the commands are taller than the list";
}

// Without MIDI inputs the device half is left out. The keys keep their distance from the right
// edge: 400 - 16 - 86 = 298 for Save.
TEST_F (MidiPanelFixture, WithoutAHolderThePanelIsNarrowAndStillCopies)
{
    const auto panel = makePanel ({}, false);

    EXPECT_EQ (panel->getWidth(), 400);
    EXPECT_EQ (panel->getHeight(), 58);
    EXPECT_EQ (panel->getSaveKey().getX(), 298);
    EXPECT_EQ (panel->getCopyKey().getX(), 202);

    juce::String copied;
    // The replaced function catches the text in the test, in place of the system clipboard.
    panel->toClipboard = [&copied] (const juce::String& text) { copied = text; };
    panel->getCopyKey().onClick();
    EXPECT_EQ (copied, "");
    EXPECT_EQ (panel->getCopyKey().notice, "Copied");
}

TEST_F (MidiPanelFixture, AClickOnARowSwitchesThatInputAndSavesEachTime)
{
    devices = inputsNamed ({ { "Foot board", "seq-20-0" }, { "Keys", "seq-24-0" } });
    const auto panel = makePanel ("CC 20\tTURBO");
    EXPECT_EQ (panel->getHeight(), 2 * 30 + 44);
    EXPECT_EQ (panel->getEnabled(), juce::Array<bool> ({ false, false }));

    // Rows start at y 34 and are 30 high, so y 69 lies 35 pixels into the list, which is the
    // second row.
    panel->mouseDown (mouseAt (*panel, 100, 34 + 30 + 5));
    EXPECT_EQ (panel->getEnabled(), juce::Array<bool> ({ false, true }));
    // A press also moves the hover mark to its row.
    EXPECT_EQ (panel->getHoverRow(), 1);

    panel->mouseDown (mouseAt (*panel, 100, 34 + 30 + 5));
    EXPECT_EQ (panel->getEnabled(), juce::Array<bool> ({ false, false }));
    EXPECT_EQ (inputs->saves, 2);

    // The first press is to the right of the list; the second, at y 94, is the first pixel below
    // its two rows.
    panel->mouseDown (mouseAt (*panel, 400, 40));
    panel->mouseDown (mouseAt (*panel, 100, 34 + 60));
    EXPECT_EQ (inputs->saves, 2) << "off the rows nothing switches";
}

TEST_F (MidiPanelFixture, RowsAreFoundWithinTheirBandAndHoverFollowsTheMouse)
{
    devices = inputsNamed ({ { "A", "a" }, { "B", "b" } });
    const auto panel = makePanel ({});

    // The cases sit on both sides of each edge: x runs from 8 to 311 and y from 34 to 93. Row 0
    // ends at y 63 and row 1 begins at 64.
    struct Case { int x, y, row; };
    const Case cases[] = { { 8, 34, 0 }, { 311, 63, 0 }, { 7, 40, -1 }, { 312, 40, -1 }, { 100, 64, 1 },
                           { 100, 93, 1 }, { 100, 94, -1 }, { 100, 33, -1 } };

    for (const auto& c : cases)
        EXPECT_EQ (panel->rowAt ({ c.x, c.y }), c.row) << c.x << ", " << c.y;

    panel->mouseMove (mouseAt (*panel, 100, 70));
    EXPECT_EQ (panel->getHoverRow(), 1);
    // Leaving the panel clears the mark whatever row it was on; -1 stands for no row.
    panel->mouseExit (mouseAt (*panel, 0, 0));
    EXPECT_EQ (panel->getHoverRow(), -1);
}

// The device and its switch are changed behind the panel's back, and one refresh has to pick up
// both the list and the enabled state.
TEST_F (MidiPanelFixture, TheListFollowsDevicesThatComeAndGo)
{
    const auto panel = makePanel ({});
    inputs->devices = inputsNamed ({ { "New board", "seq-28-0" } });
    inputs->on["seq-28-0"] = true;
    panel->refreshInputs();

    ASSERT_EQ (panel->getDevices().size(), 1);
    EXPECT_EQ (panel->getEnabled()[0], true);
}

// A carriage return before a line feed is dropped, while the tab and the final line end stay,
// although the layout trims trailing empty lines.
TEST_F (MidiPanelFixture, SaveWritesTheExactBytesWithPlainLineEnds)
{
    const auto panel = makePanel ("HEADING\r\nPC 0\tClean\nEnd.\n");
    chooser->answer = folder / "commands.txt";
    panel->saveCommands();

    EXPECT_EQ (chooser->title, "Save the MIDI commands");
    EXPECT_EQ (chooser->pattern, "*.txt");
    EXPECT_EQ (chooser->proposed.getFileName(), "Sorrelwick Amp MIDI commands.txt");
    EXPECT_EQ (chooser->proposed.getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));

    // Raw bytes are compared, so that a line end changed in writing would show.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (chooser->answer.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), "HEADING\nPC 0\tClean\nEnd.\n");
    EXPECT_EQ (panel->getSaveKey().notice, "Saved");
}

TEST_F (MidiPanelFixture, AFailedSaveSaysNotSavedAndACancelSaysNothing)
{
    const auto panel = makePanel ("HEADING");
    // The fake's answer is still an empty file here, which stands for a cancelled dialog.
    panel->saveCommands();
    EXPECT_EQ (panel->getSaveKey().notice, "") << "cancelled";

    // A plain file is put where the target's folder would have to be. The write then fails
    // whatever rights the user has.
    const auto blocker = folder / "a file";
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    chooser->answer = blocker.getChildFile ("commands.txt");
    panel->saveCommands();
    EXPECT_EQ (panel->getSaveKey().notice, "Not saved");
    EXPECT_TRUE (panel->getSaveKey().isFlashing());
}

// Taking a snapshot runs the panel's painting for both widths. Only the width of the image is
// compared, not its pixels.
TEST_F (MidiPanelFixture, PaintsWithAndWithoutDevices)
{
    devices = inputsNamed ({ { "Foot board", "seq-20-0" } });

    for (bool withInputs : { true, false })
    {
        const auto panel = makePanel ("HEADING\nA paragraph.\nPC 0\tClean", withInputs);
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
        EXPECT_EQ (image.getWidth(), withInputs ? 720 : 400);
    }
}

TEST (MidiPanelHook, TheProgramRegistersItsPanelAndTheHolderListsItsInputs)
{
    // No stand-alone program object exists yet, so the hook has no panel to make.
    EXPECT_EQ (ui::makeMidiPanel ("Sorrelwick Amp", "X"), nullptr) << "a plug-in has none";

    test::TemporaryFolder folder;
    // Declared before the holder, which gets a pointer to it. Locals are destroyed in reverse
    // order, so the settings outlive the holder and the folder outlives the settings.
    juce::PropertiesFile settings { folder / "standalone.settings", {} };
    StandaloneHolder::DeviceTypes types;
    types.push_back (std::make_unique<test::FakeAudioDeviceType> (std::vector<std::pair<juce::String, int>> { { "Card A", 2 } }));
    StandaloneHolder holder (&settings, [] { return std::unique_ptr<juce::AudioProcessor> (test::makeProcessor (test::sorrelwickProduct(), juce::AudioProcessor::wrapperType_Standalone)); },
                             "Card A", std::move (types));

    {
        // The inner block bounds the program object's life: the hook makes panels while it exists
        // and none after it. The holder is built separately above, so the factory here can return
        // null.
        StandaloneApp app ([] { return std::unique_ptr<juce::AudioProcessor>(); });
        auto panel = ui::makeMidiPanel ("Sorrelwick Amp", "HEADING");
        auto* midiPanel = dynamic_cast<MidiPanel*> (panel.get());
        ASSERT_NE (midiPanel, nullptr);
        EXPECT_EQ (midiPanel->getWidth(), 720) << "the running holder gives the device half";
        // The expected list is asked from JUCE at the same moment, so the check does not depend on
        // which MIDI devices the machine has.
        EXPECT_EQ (midiPanel->getDevices(), juce::MidiInput::getAvailableDevices());
    }

    EXPECT_EQ (ui::makeMidiPanel ("Sorrelwick Amp", "X"), nullptr) << "gone with the program";
}
} // namespace
} // namespace tamsvik
