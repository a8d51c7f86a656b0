// The cabinet panel's sections, layout numbers, keys and refresh.
#include "CabinetFixture.h"

#include "face/WidgetEvents.h"
#include "panel/CabPanel.h"

using namespace tamsvik;
using namespace tamsvik::face;

namespace
{
/** A cabinet list the test writes directly. */
struct ListedCabinets : CabinetListSource
{
    // The counts and names are read from the fields at call time, so a test can edit the fields
    // through its pointer and then call refresh on the panel. An index past the end of either
    // array gives an empty string, which is how a user cabinet without a section entry is handled.
    int cabinetCount() override { return names.size(); }
    int factoryCount() override { return factory; }
    juce::String cabinetName (int i) override { return names[i]; }
    juce::String factorySection (int i) override { return sections[i]; }
    int currentCabinet() override { return current; }
    bool isCabinetOn() override { return on; }

    // The two arrays run in parallel by index. Factory cabinets come first, so index i is a
    // factory cabinet while i < factory and the user's own from there on.
    juce::StringArray names, sections;
    int factory = 0, current = -1;
    bool on = true;
};

struct CabPanelTest : ::testing::Test
{
    // Copies the fixture's fields into a fresh list and builds a panel over it. Fields set after
    // this call have no effect on that panel; change the list through the pointer instead. A
    // second call destroys the earlier panel, so references returned before it must not be used
    // again.
    CabPanel& make (juce::Point<int> limit = { 1600, 869 })
    {
        auto owned = std::make_unique<ListedCabinets>();
        // The plain pointer has to be taken before the move, which leaves owned empty. From then
        // on the panel holds the list, and the pointer is good for as long as that panel lives.
        list = owned.get();
        list->names = names;
        list->sections = sections;
        list->factory = factory;
        list->current = current;
        panel = std::make_unique<CabPanel> (std::move (owned), limit);
        return *panel;
    }

    juce::StringArray names { "a", "b", "c" }, sections { "Factory", "Factory", "Factory" };
    // A current index of -1 stands for no cabinet in use.
    int factory = 3, current = -1;
    ListedCabinets* list = nullptr;
    std::unique_ptr<CabPanel> panel;
};

TEST_F (CabPanelTest, WithNoUserCabinetsYoursIsEmptyAndRenameAndRemoveAreOff)
{
    // Index 1 is below the factory count of 3, so a factory cabinet is in use when the panel is
    // built. The value must be set before make, which copies it.
    current = 1;
    auto& p = make();
    ASSERT_EQ (p.getSections().size(), 2u);
    EXPECT_EQ (p.getSections()[0].title, "Factory");
    EXPECT_EQ (p.getSections()[0].count, 3);
    EXPECT_EQ (p.getSections()[1].title, "Yours");
    // An empty section still has a start: the index the first user cabinet would get, here 3.
    EXPECT_EQ (p.getSections()[1].first, 3);
    EXPECT_EQ (p.getSections()[1].count, 0);
    EXPECT_TRUE (p.key ("Save").isEnabled());
    EXPECT_FALSE (p.key ("Rename").isEnabled());
    EXPECT_FALSE (p.key ("Remove").isEnabled());

    // A user cabinet in use enables them.
    list->names.add ("mine");
    // The new name lands at index 3, the first one past the factory cabinets. The panel takes in
    // both changes at refresh.
    list->current = 3;
    p.refresh();
    EXPECT_EQ (p.getSections()[1].count, 1);
    EXPECT_TRUE (p.key ("Rename").isEnabled());
    EXPECT_TRUE (p.key ("Remove").isEnabled());
}

TEST_F (CabPanelTest, SectionsFollowTheFactoryFoldersAndAnEmptyFactoryStillHasOne)
{
    names = { "a", "b", "c", "d", "mine" };
    // Sections are runs of equal neighbours and not groups by name. The fourth cabinet is
    // Greenback again but follows V30, so it opens a third factory section instead of joining the
    // first.
    sections = { "Greenback", "Greenback", "V30", "Greenback", "" };
    factory = 4;
    auto& p = make();
    std::vector<std::pair<juce::String, int>> got;
    for (const auto& s : p.getSections())
        got.push_back ({ s.title, s.count });
    EXPECT_EQ (got, (std::vector<std::pair<juce::String, int>> { { "Greenback", 2 }, { "V30", 1 }, { "Greenback", 1 }, { "Yours", 1 } }));

    names = { "mine" };
    factory = 0;
    // This replaces the panel behind p, so the checks on p have to come before it.
    auto& empty = make();
    ASSERT_EQ (empty.getSections().size(), 2u);
    EXPECT_EQ (empty.getSections()[0].title, "Factory");
    EXPECT_EQ (empty.getSections()[0].count, 0);
}

TEST_F (CabPanelTest, LayoutNumbers)
{
    names.clear();
    sections.clear();
    for (int i = 0; i < 30; ++i)
    {
        names.add ("c" + juce::String (i));
        sections.add ("Factory");
    }
    factory = 30;

    // 869 - 108 = 761 gives 27 rows; the thirty short names take two columns of 176.
    auto& p = make ({ 1600, 869 });
    // Rows are 28 high and 761 / 28 = 27.2, which rounds down to 27.
    EXPECT_EQ (p.getRows(), 27);
    EXPECT_EQ (p.columnWidth (0), 176);
    // An item starts below the 34 of the section title and is 8 narrower than its column, 176 - 8
    // = 168.
    EXPECT_EQ (p.itemBounds (0), juce::Rectangle<int> (0, 34, 168, 28));
    EXPECT_EQ (p.itemBounds (26), juce::Rectangle<int> (0, 34 + 26 * 28, 168, 28));
    // Items 0 to 26 fill the first column, so item 27 opens the second one, back at the top row.
    EXPECT_EQ (p.itemBounds (27), juce::Rectangle<int> (176, 34, 168, 28));
    // Factory: 2 x 176 + 24; Yours, empty, one column of 176 + 24.
    EXPECT_EQ (p.getViewport().getViewedComponent()->getWidth(), 376 + 200);
    // The lists need 576, but the row of keys is wider and sets the width: six keys of 92, four
    // gaps of 10 and one of 28 before OK make 620.
    EXPECT_EQ (p.getViewport().getBounds(), juce::Rectangle<int> (16, 10, 620, 34 + 27 * 28));

    const auto keysY = p.getViewport().getBottom() + 14;
    EXPECT_EQ (p.key ("Add").getBounds(), juce::Rectangle<int> (16, keysY, 92, 28));
    EXPECT_EQ (p.key ("Bypass").getBounds(), juce::Rectangle<int> (118, keysY, 92, 28));
    // OK ends flush with the viewport: 544 + 92 = 636 = 16 + 620.
    EXPECT_EQ (p.key ("OK").getBounds(), juce::Rectangle<int> (544, keysY, 92, 28));
    EXPECT_EQ (p.key ("Remove").getX(), 424);
    EXPECT_EQ (p.key ("Rename").getX(), 322);
    EXPECT_EQ (p.key ("Save").getX(), 220);
    EXPECT_EQ (p.getWidth(), 652);
    // The 52 is the gap of 14, the key height of 28 and a margin of 10 below.
    EXPECT_EQ (p.getHeight(), p.getViewport().getBottom() + 52);

    // A very small height still gives six rows; lists wider than the limit scroll.
    auto& small = make ({ 700, 100 });
    // 100 - 108 is negative, so the row count comes from the lower limit and not from the
    // division.
    EXPECT_EQ (small.getRows(), 6);
    // The limit of 700 less a margin of 16 on each side.
    EXPECT_EQ (small.getViewport().getWidth(), 668);
    // Six rows put thirty items in five columns, so the content is wider than 668. The height then
    // grows to hold the horizontal scroll bar.
    EXPECT_EQ (small.getViewport().getHeight(), 34 + 6 * 28 + CabPanel::scrollBarThickness + 4);
}

TEST_F (CabPanelTest, ColumnWidthsStayWithinTheirLimits)
{
    EXPECT_EQ (CabPanel::columnWidthFor ({ "a", "bb" }), 176);
    // The text is 108 characters long and is held at the upper limit of 320, while short names and
    // an empty list get the lower limit of 176.
    EXPECT_EQ (CabPanel::columnWidthFor ({ juce::String::repeatedString ("Very long cabinet ", 6) }), 320);
    EXPECT_EQ (CabPanel::columnWidthFor ({}), 176);
    const auto middle = CabPanel::columnWidthFor ({ "Greenback 4x12 Closed Back" });
    EXPECT_GT (middle, 176);
    EXPECT_LT (middle, 320);
    // Underscores and hyphens turn into spaces, and those left at either end are trimmed. The
    // leading number stays.
    EXPECT_EQ (CabPanel::shownName ("_02-Red_Giant-"), "02 Red Giant");
}

TEST_F (CabPanelTest, BypassDimsTheListsAndLightsTheKey)
{
    auto& p = make();
    EXPECT_FLOAT_EQ (p.listsAlpha(), 1.0f);
    EXPECT_FALSE (p.key ("Bypass").active);

    int toggles = 0;
    // The callback changes the list and does not refresh the panel. The checks below therefore
    // hold only if the key's click handler reads the state again after onToggle returns.
    p.onToggle = [&] { ++toggles; list->on = ! list->on; };
    p.key ("Bypass").onClick();
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (p.isBypassed());
    EXPECT_TRUE (p.key ("Bypass").active);
    EXPECT_FLOAT_EQ (p.listsAlpha(), 0.4f);
}

TEST_F (CabPanelTest, KeysAndItemsCallTheirActions)
{
    auto& p = make();
    juce::StringArray calls;
    p.onAdd = [&] { calls.add ("add"); };
    p.onSave = [&] { calls.add ("save"); };
    p.onRename = [&] { calls.add ("rename"); };
    p.onRemove = [&] { calls.add ("remove"); };
    p.onOk = [&] { calls.add ("ok"); };
    // The choice is written to the list here, so getCurrent can give 2 below only if the panel
    // reads the list again after the callback.
    p.onChoose = [&] (int i) { calls.add ("choose " + juce::String (i)); list->current = i; };

    // onClick is called directly and not through a mouse press, so this checks the wiring of each
    // key and its order, not whether the key is enabled.
    for (auto word : { "Add", "Save", "Rename", "Remove", "OK" })
        p.key (word).onClick();

    auto* lists = p.getViewport().getViewedComponent();
    test::Mouse mouse { *lists };
    const auto centre = p.itemBounds (2).getCentre().toFloat();
    lists->mouseMove (mouse.at (centre));
    EXPECT_EQ (p.hoveredItem(), 2);
    // The point lies in the title strip, above the first item at y = 34, so the hover is cleared
    // to -1.
    lists->mouseMove (mouse.at ({ 2.0f, 2.0f }));
    EXPECT_EQ (p.hoveredItem(), -1);
    mouse.down (centre);
    EXPECT_EQ (calls, (juce::StringArray { "add", "save", "rename", "remove", "ok", "choose 2" }));
    EXPECT_EQ (p.getCurrent(), 2);

    // With no callbacks set a key does nothing.
    p.onAdd = nullptr;
    // Calling an empty std::function throws, so the key's own handler has to test onAdd before it
    // calls it.
    p.key ("Add").onClick();
}

TEST_F (CabPanelTest, HoverChangesAndChoicesAreForwardedWithTheShownName)
{
    names = { "01-Greenback_4x12", "b", "c" };
    auto& p = make();
    juce::StringArray heard;
    // This callback leaves the current cabinet alone. The choice is still forwarded, and the
    // expected list fixes the order: onChoose first, then the chosen event.
    p.onChoose = [&] (int i) { heard.add ("choose " + juce::String (i)); };
    p.onForward = [&] (CabinetEvent event, int index, const juce::String& name)
    {
        heard.add ((event == CabinetEvent::chosen ? "chosen " : "hovered ") + juce::String (index) + " '" + name + "'");
    };

    auto* lists = p.getViewport().getViewedComponent();
    test::Mouse mouse { *lists };
    const auto first = p.itemBounds (0).getCentre().toFloat();
    lists->mouseMove (mouse.at (first));
    lists->mouseMove (mouse.at (first + juce::Point<float> (3.0f, 1.0f))); // the same item: nothing new
    lists->mouseMove (mouse.at (p.itemBounds (1).getCentre().toFloat()));
    // The last hover was on item 1, yet a press on item 0 adds no hover event, just the choice.
    mouse.down (first);
    mouse.down ({ 2.0f, 2.0f }); // between items: no choice
    // Leaving the lists is forwarded as a hover of index -1 with an empty name.
    lists->mouseExit (mouse.at ({ -5.0f, -5.0f }));

    EXPECT_EQ (heard, (juce::StringArray { "hovered 0 '01 Greenback 4x12'", "hovered 1 'b'", "choose 0",
                                           "chosen 0 '01 Greenback 4x12'", "hovered -1 ''" }));
}

TEST (CabPanelOnTheStore, ListsTheFactoryFolderAndTheUsersFiles)
{
    // The fixture derives from a test class whose TestBody is pure virtual, so it needs an empty
    // body before it can be created as a plain local object.
    struct Fixture : test::CabinetActionsFixture
    {
        void TestBody() override {}
    } f;

    CabPanel panel (f.store, { 1600, 869 });
    ASSERT_EQ (panel.getSections().size(), 2u);
    EXPECT_EQ (panel.getSections()[0].title, "Group");
    EXPECT_EQ (panel.getSections()[0].count, 2);
    EXPECT_EQ (panel.getSections()[1].title, "Yours");
    EXPECT_EQ (panel.getSections()[1].count, 2);

    f.store.chooseCab (f.indexOf ("amp.wav"));
    panel.refresh();
    // The index is looked up by file name, so the check does not depend on how the store sorts its
    // files.
    EXPECT_EQ (panel.getCurrent(), f.indexOf ("amp.wav"));
    EXPECT_TRUE (panel.key ("Remove").isEnabled());
}
} // namespace
