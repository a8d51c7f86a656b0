// Click routing on the face, the drop hint's place and the cabinet selector.
#include "CabinetFixture.h"

#include "face/Sliders.h"
#include "panel/FaceClicks.h"

using namespace tamsvik;
using namespace tamsvik::face;

namespace
{
// The route depends on the area under the point and on the facts about the click. The areas are
// 100 wide with gaps of 100, so x of 50, 250, 450 and 650 falls in the middle of one each, while
// 850 lies outside them all.
TEST (FaceClicks, EachAreaOpensItsOwnMenu)
{
    const FaceAreas areas { { 0, 0, 100, 100 }, { 200, 0, 100, 100 }, { 400, 0, 100, 100 }, { 600, 0, 100, 100 } };

    struct Case
    {
        float x;
        ClickFacts facts;
        FaceClick expected;
    };

    ClickFacts right;
    right.rightButton = true;
    auto rightWithLines = right;
    rightWithLines.hasInputLines = true;
    auto rightDrawn = right;
    rightDrawn.drawnCabinets = true;
    // A canvas hook that took the click suppresses the area's menu; one that declined lets the
    // right click through to it.
    auto rightTaken = right;
    rightTaken.onCanvas = rightTaken.hookTookIt = true;
    auto rightDeclined = right;
    rightDeclined.onCanvas = true;
    ClickFacts left;
    left.onCanvas = true;
    auto leftMenus = left;
    leftMenus.tunerMenus = true;
    // With every fact at its default this left click is not on the canvas, so it does nothing even
    // at 450, where a left click on the canvas toggles the tuner.
    ClickFacts leftOnControl;

    const Case cases[] = { { 50, right, FaceClick::settingsMenu },  { 50, rightWithLines, FaceClick::inputMenu },
                           { 250, right, FaceClick::outputMenu },   { 450, right, FaceClick::tunerMenu },
                           { 650, right, FaceClick::cabinetPanel }, { 650, rightDrawn, FaceClick::drawnCabinetMenu },
                           { 850, right, FaceClick::settingsMenu }, { 250, rightTaken, FaceClick::none },
                           { 250, rightDeclined, FaceClick::outputMenu }, { 450, left, FaceClick::toggleTuner },
                           { 450, leftMenus, FaceClick::tunerMenu },    { 250, left, FaceClick::canvasHook },
                           { 450, leftOnControl, FaceClick::none } };

    for (const auto& c : cases)
        EXPECT_EQ (routeFaceClick (areas, { c.x, 50.0f }, c.facts), c.expected) << c.x;
}

// The hint is centred across the area, 600 + 100 = 700, and sits 22 above its top edge, 300 - 22 =
// 278.
TEST (FaceClicks, TheDropHintSitsCentredAboveTheCabinetArea)
{
    EXPECT_EQ (dropHintPoint ({ 600.0f, 300.0f, 200.0f, 80.0f }), juce::Point<float> (700.0f, 278.0f));
    EXPECT_STREQ (dropHintText, "DROP TO ADD A CABINET");
}

// The fraction is turned into an index over the old positions, limited to the new last one and
// turned back. One third of 4 positions is index 1, which is 1 / 5 = 0.2 of 6. Half of 5 is index
// 2, cut to 1 of 2 positions, so 1.0. No old positions give 0.
TEST (CabinetSelector, KeepsItsIndexWhenThePositionsChange)
{
    struct Case
    {
        int oldPositions;
        float oldFraction;
        int newPositions;
        float expected;
    };

    const Case cases[] = { { 4, 1.0f / 3.0f, 6, 0.2f }, { 6, 1.0f, 3, 1.0f }, { 0, 0.7f, 5, 0.0f },
                           { 2, 1.0f, 2, 1.0f },        { 5, 0.5f, 2, 1.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (keptSelectorFraction (c.oldPositions, c.oldFraction, c.newPositions), c.expected) << c.oldPositions;
}

TEST (CabinetSelector, DrawnCabinetsMakeTheSelectorChooseThem)
{
    test::TestMenuHost host;
    PlateSlider selector;
    selector.stepCount = 4;
    // One third over 4 positions is index 1, and the selector must still stand at index 1 once its
    // step count follows the number of cabinets.
    selector.setValue (1.0f / 3.0f);
    bringCabinetSelectorInLine (selector, host, nullptr, nullptr);

    auto* store = host.channelStore();
    const auto count = (int) store->getChannelSet().cabinets.size();
    EXPECT_EQ (selector.stepCount, juce::jmax (2, count));
    EXPECT_TRUE (selector.isEnabled());
    EXPECT_NEAR (selector.getValue(), 1.0f / (float) (count - 1), 1.0e-6);

    // The cabinet is switched off first to show that choosing one switches it on again. This path
    // works with neither cabinet actions nor a legend callback, as both were passed as null.
    store->setCabOn (false);
    selector.onStep (2);
    EXPECT_EQ (store->cabinetIndex(), 2);
    EXPECT_TRUE (store->cabOn());
}

using CabinetSelectorOnFiles = test::CabinetActionsFixture;

TEST_F (CabinetSelectorOnFiles, ChoosesTheFileAtThePosition)
{
    // A host whose channel store lists cabinet files.
    struct FileHost : test::TestMenuHost
    {
        explicit FileHost (channels::Channels& s) : files (s) {}
        channels::Channels* channelStore() override { return &files; }
        // Only a reference is held, so the fixture's store must outlive this host. Sharing it lets
        // the test see in the store what the selector chose.
        channels::Channels& files;
    } fileHost (store);

    PlateSlider selector;
    int legends = 0;
    bringCabinetSelectorInLine (selector, fileHost, &actions, [&legends] { ++legends; });
    EXPECT_EQ (selector.stepCount, store.cabFiles().size());
    EXPECT_TRUE (selector.isEnabled());

    // This is the fixture's host, not fileHost: the choice is made through the fixture's actions,
    // and cab_on is expected to rise on the host set here.
    host.set ("cab_on", 0.0f);
    // The position is looked up by file name, so the test does not rely on the order in which the
    // store lists its files.
    selector.onStep (indexOf ("amp.wav"));
    EXPECT_EQ (store.currentUserCab(), indexOf ("amp.wav"));
    EXPECT_GT (host.value ("cab_on"), 0.5f);
    // Bringing the selector in line and stepping it once call the legend callback a single time
    // between them.
    EXPECT_EQ (legends, 1);
}
} // namespace
