// The delay and reverb menus, the delay caption and the drive menu's save item.
#include "MenuFixture.h"

#include "core/ParameterIds.h"
#include "panel/EffectMenus.h"

using namespace tamsvik;
using namespace tamsvik::face;
using test::describe;
using test::TestMenuHost;

namespace
{
// delayDiv counts from zero, so the value 3 puts the tick on the fourth line, lines[3]. The host
// line and the "-" above it are looked up from the end, so the test need not know how many
// divisions come first.
TEST (DelayMenu, TicksTheDivisionAndEndsWithTheHostLineOnlyInAPlugIn)
{
    TestMenuHost plugin;
    plugin.set (ids::delayDiv, 3.0f);
    const auto lines = describe (delayMenu (plugin));
    EXPECT_EQ (lines[0], "1/1");
    EXPECT_EQ (lines[3], "1/2T *");
    EXPECT_EQ (lines[lines.size() - 2], "-");
    EXPECT_EQ (lines[lines.size() - 1], "HOST  (no tempo) ~");
    // The tempo is rounded to one decimal, so 97.26 reads 97.3, and a tempo of zero stands for a
    // host that gives none.
    EXPECT_EQ (hostTempoLine (120.0), "HOST  120.0 BPM");
    EXPECT_EQ (hostTempoLine (97.26), "HOST  97.3 BPM");
    EXPECT_EQ (hostTempoLine (0.0), "HOST  (no tempo)");

    TestMenuHost standalone (juce::AudioProcessor::wrapperType_Standalone);
    const auto own = describe (delayMenu (standalone));
    EXPECT_FALSE (own.joinIntoString ("|").contains ("HOST"));
    EXPECT_EQ (own.size(), 13);

    // A menu id is one more than the value it stores, so 9 sets 8. The two calls after it must
    // leave that 8 alone: 0 is what a dismissed menu returns, and 14 is one past the thirteen
    // lines of the standalone menu.
    applyDelayResult (plugin.parameters(), 9);
    EXPECT_FLOAT_EQ (plugin.value (ids::delayDiv), 8.0f);
    applyDelayResult (plugin.parameters(), 0);
    applyDelayResult (plugin.parameters(), 14);
    EXPECT_FLOAT_EQ (plugin.value (ids::delayDiv), 8.0f);
}

// Nothing is chosen while the menu is being shown: the batch has closed once before the
// presenter's onResult is called by hand, and only that call writes the parameter. Id 1 is the
// first division, stored as 0.
TEST (DelayMenu, ChoosingGoesThroughTheResultAfterTheBatchCloses)
{
    TestMenuHost host;
    showDelayMenu (host, nullptr);
    EXPECT_EQ (host.batchCloses, 1);
    host.presenter.last().onResult (1);
    EXPECT_FLOAT_EQ (host.value (ids::delayDiv), 0.0f);
}

// The flag is true for the standalone program and the last number is the host's tempo. Only a
// plug-in whose host gives a tempo drops the delay's own; with 0.0 from the host, or standalone
// even at 120.0, it stays. The caption shows it as a whole number, 96.4 as 96.
TEST (DelayCaption, TheTempoTakesPartUnlessAPlugInsHostGivesOne)
{
    TestMenuHost host;
    host.set (ids::delayDiv, 5.0f);
    host.set (ids::delayBpm, 96.4f);

    const auto inPlugin = delayCaptionTexts (host.parameters(), false, 0.0);
    EXPECT_EQ (inPlugin.division, "1/4");
    EXPECT_EQ (inPlugin.tempo, "96 BPM");
    EXPECT_TRUE (inPlugin.tempoTakesPart);
    EXPECT_FALSE (delayCaptionTexts (host.parameters(), false, 120.0).tempoTakesPart);
    EXPECT_TRUE (delayCaptionTexts (host.parameters(), true, 120.0).tempoTakesPart);
}

TEST (DelayCaption, TheRowIsCentredWithItsGaps)
{
    // Each text width gains 8 pixels, so 42, 22 and 52 become the widths used below.
    DelayCaption caption;
    caption.tempoTakesPart = true;
    placeDelayCaption (caption, { 100, 50, 400, 20 }, 42.0f, 22.0f, 52.0f);
    // widths 50, 30 and 60; total 50 + 6 + 30 + 22 + 60 = 168; left = 100 + 200 - 84.
    EXPECT_EQ (caption.titleBounds, juce::Rectangle<int> (216, 50, 50, 20));
    EXPECT_EQ (caption.divisionBounds, juce::Rectangle<int> (272, 50, 30, 20));
    EXPECT_EQ (caption.tempoBounds, juce::Rectangle<int> (324, 50, 60, 20));

    // Without the tempo the row is 50 + 6 + 30 = 86 wide and starts at 300 - 43 = 257. The same
    // caption is placed again, so tempo bounds left over from the first call would show up here.
    caption.tempoTakesPart = false;
    placeDelayCaption (caption, { 100, 50, 400, 20 }, 42.0f, 22.0f, 52.0f);
    EXPECT_EQ (caption.titleBounds.getX(), 257);
    EXPECT_TRUE (caption.tempoBounds.isEmpty());
}

// One menu serves two parameters and so carries two ticks. The id alone decides which parameter a
// result sets, and the other must keep its value.
TEST (ReverbMenu, TicksTheTypeAndThePlace)
{
    TestMenuHost host;
    host.set (ids::reverbType, 3.0f);
    host.set (ids::reverbPlace, 1.0f);

    EXPECT_EQ (describe (reverbMenu (host)),
               (juce::StringArray { "Ambience", "Room", "Hall", "Plate *", "Spring", "Modulated", "-", "[PLACE]",
                                    "PRE, before the cabinet", "POST, after the cabinet *" }));

    applyReverbResult (host.parameters(), reverbPreId);
    EXPECT_FLOAT_EQ (host.value (ids::reverbPlace), 0.0f);
    EXPECT_FLOAT_EQ (host.value (ids::reverbType), 3.0f);
    applyReverbResult (host.parameters(), 2);
    EXPECT_FLOAT_EQ (host.value (ids::reverbType), 1.0f);

    // Dismissed, or an id no item has: nothing changes.
    applyReverbResult (host.parameters(), 0);
    applyReverbResult (host.parameters(), 77);
    EXPECT_FLOAT_EQ (host.value (ids::reverbType), 1.0f);
    EXPECT_FLOAT_EQ (host.value (ids::reverbPlace), 0.0f);
}

// The flag picks the wording, and both items share one counter. A count of 1 shows that building
// and describing the menu saves nothing and that only the triggered item runs its callback.
TEST (DriveMenu, TheLastItemSavesTheCapture)
{
    int saves = 0;
    juce::PopupMenu menu;
    addCaptureSaveItem (menu, false, [&saves] { ++saves; });
    addCaptureSaveItem (menu, true, [&saves] { ++saves; });
    EXPECT_EQ (describe (menu), (juce::StringArray { "Save the current sound as .nam...", "Save the nearest capture as .nam..." }));
    EXPECT_TRUE (triggerMenuItem (menu, "Save the nearest capture as .nam..."));
    EXPECT_EQ (saves, 1);
}
} // namespace
