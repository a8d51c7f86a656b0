// What the face's meters, lamps, captions and keys read and do, with an
// injected clock where time matters.
#include "core/ProcessorDriving.h"
#include "core/TestProduct.h"

#include "core/ParameterIds.h"
#include "panel/FaceActions.h"
#include "panel/ReadOuts.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace tamsvik;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

// The id must exist: the lookup's result is used without a check.
juce::RangedAudioParameter& parameterOf (AmpProcessor& processor, const char* id)
{
    return *processor.getParameterState().getParameter (id);
}

float realValue (AmpProcessor& processor, const char* id)
{
    auto& parameter = parameterOf (processor, id);
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Takes the value in the parameter's own unit, such as BPM or dB, and sets it through the host
// notification as a control on the face would.
void setReal (AmpProcessor& processor, const char* id, float value)
{
    auto& parameter = parameterOf (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

TEST (LevelReadOuts, LampsAndMetersReadTheirRecordsAndANanIsSilence)
{
    struct Case { float db, meter, gate, limiter; };
    // The gate lamp reads a twentieth of the reduction and the limiter lamp a third of it: 3 dB
    // gives 0.15 and 1.0. Neither is held at 1 here. For a NaN the meter goes to its floor of -90
    // and both lamps go dark.
    const Case cases[] = {
        { -90.0f, -90.0f, 4.5f, 30.0f },
        { -3.0f, -3.0f, 0.15f, 1.0f },
        { 0.0f, 0.0f, 0.0f, 0.0f },
        { notANumber, -90.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (face::meterLevel (c.db), c.meter) << c.db;
        EXPECT_FLOAT_EQ (face::gateLampLevel (c.db), c.gate) << c.db;
        EXPECT_FLOAT_EQ (face::limiterLampLevel (c.db), c.limiter) << c.db;
    }

    EXPECT_EQ (face::lampTimings[0].holdMs, 1000);
    EXPECT_EQ (face::lampTimings[2].fallMs, 350.0);
}

TEST (LevelReadOuts, AClipLightsItsLampOnceAndTheNextPollIsDark)
{
    auto processor = test::makeProcessor();
    processor->prepareToPlay (48000.0, 256);
    const auto sources = face::levelSourcesOf (editorSurfaceOf (*processor));

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;

    // Fills the buffer anew for each block, because processBlock works in place and leaves its
    // output there. The sign changes with every sample, so the signal has no offset and each
    // sample has the full amplitude.
    const auto play = [&] (float amplitude)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (c, i, i % 2 == 0 ? amplitude : -amplitude);

        processor->processBlock (buffer, midi);
    };

    // Two clipping blocks between polls: one light.
    play (1.5f);
    play (1.5f);
    EXPECT_EQ (sources.inputClip(), 1.0f);
    // Reading the clip also clears it, so a second read without new audio gives 0. Two readers of
    // the same source would take lights from each other.
    EXPECT_EQ (sources.inputClip(), 0.0f);

    play (0.1f);
    EXPECT_EQ (sources.inputClip(), 0.0f) << "no new clip";
    // An amplitude of 0.1 is about -20 dB, well above this limit.
    EXPECT_GT (sources.inputMeter(), -30.0f);
    EXPECT_GE (sources.outputMeter(), -90.0f);
    EXPECT_GE (sources.gateLamp(), 0.0f);
    EXPECT_GE (sources.limiterLamp(), 0.0f);

    // Takes away whatever the loud blocks may have left at the output. Whether they clipped there
    // is not tested, only that the following read is dark.
    sources.outputClip();
    EXPECT_EQ (sources.outputClip(), 0.0f);
}

TEST (LevelReadOuts, LeversReadTheirParameterInItsOwnRange)
{
    auto processor = test::makeProcessor();
    setReal (*processor, ids::inTrim, -6.5f);

    // leverReadOut() returns a function, called here at once. The tolerance leaves room for the
    // parameter's own steps.
    EXPECT_NEAR (face::leverReadOut (processor->getParameterState(), ids::inTrim)(), -6.5f, 0.01f);
    // An unknown id reads as 0 instead of failing.
    EXPECT_EQ (face::leverReadOut (processor->getParameterState(), "no_such_trim")(), 0.0f);
}

TEST (ReverbCaption, TheValueNamesAnEntryOfTheListAndStaysWithinIt)
{
    auto processor = test::makeProcessor();
    const auto names = face::reverbNames (processor->getParameterState());
    ASSERT_GE (names.size(), 4);
    const auto last = names.size() - 1;

    struct Case { float value; int index; };
    // The value is rounded to the nearest entry and held within the list. Halves go to the even
    // neighbour, so 1.5 and 2.5 both give 2. A NaN gives the first entry.
    const Case cases[] = { { -1.0f, 0 }, { 0.4f, 0 }, { 2.5f, 2 }, { 1.5f, 2 }, { (float) last, last },
                           { (float) last + 3.0f, last }, { notANumber, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (face::reverbNameIndex (c.value, names.size()), c.index) << c.value;

    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameterOf (*processor, ids::reverbType));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (names, choice->choices) << "in the parameter's order";
    // An empty list gives 0, not the -1 that "last entry" would work out to.
    EXPECT_EQ (face::reverbNameIndex (3.0f, 0), 0);
}

TEST (TunerReaction, MutedOnlyWhileOnAndRepaintedOnlyOnAChange)
{
    face::TunerShown shown;

    struct Case { float on, mute; bool changed, shownOn, muted; };
    // The steps share one TunerShown, so each row starts from the state the row above left.
    // "Changed" follows the muted state only: the first row turns the tuner on and still reports
    // no change.
    const Case steps[] = {
        { 1.0f, 0.0f, false, true, false },
        { 1.0f, 1.0f, true, true, true },
        { 0.0f, 1.0f, true, false, false },
        { 0.0f, 0.0f, false, false, false }, // the mute switch alone while off: nothing
        { 1.0f, 1.0f, true, true, true },
    };

    for (const auto& s : steps)
    {
        EXPECT_EQ (face::takeTunerSwitches (shown, s.on, s.mute), s.changed);
        EXPECT_EQ (shown.on, s.shownOn);
        EXPECT_EQ (shown.muted, s.muted);
    }
}

// Tap tempo on a clock the test sets, so intervals are exact and need no waiting. Only the end of
// a sequence depends on the message loop.
struct TapFixture : ::testing::Test
{
    TapFixture()
    {
        tap.followsTap = [this] { return followsTap; };
        processor->getSnapshots().tick();
    }

    void tapAt (double ms)
    {
        now = ms;
        tap.tap();
    }

    // The tempo is read back from the parameter, so the tests see what the delay is given and not
    // a figure kept by the tap object.
    float bpm() { return realValue (*processor, ids::delayBpm); }
    size_t undoSteps() const { return processor->getSnapshots().getHistory (0).undo.size(); }

    std::unique_ptr<AmpProcessor> processor = test::makeProcessor();
    // Stands before the tap object, whose clock function reads it.
    double now = 0.0;
    bool followsTap = true;
    face::TapTempo tap { processor->getSnapshots(), &parameterOf (*processor, ids::delayBpm), [this] { return now; } };
};

TEST_F (TapFixture, FiveTapsHalfASecondApartSetOneHundredTwenty)
{
    // Starts away from 120, so that the result can only come from the taps, and is committed so
    // that it is not counted in their undo step.
    setReal (*processor, ids::delayBpm, 90.0f);
    processor->getSnapshots().commitLive();
    const auto steps = undoSteps();

    // Five taps make four intervals of 500 ms, and 60000 / 500 = 120.
    for (int i = 0; i < 5; ++i)
        tapAt (1000.0 + 500.0 * i);

    EXPECT_FLOAT_EQ (bpm(), 120.0f);
    EXPECT_EQ (tap.intervals().size(), 4u);
    // The flash lasts for less than 110 ms after the last tap; at 110 it is already over.
    EXPECT_TRUE (tap.isFlashing (now + 109.0));
    EXPECT_FALSE (tap.isFlashing (now + 110.0));

    // Ends the sequence as the timer would, without waiting for it.
    tap.timeOut();
    EXPECT_FALSE (tap.isRunning());
    EXPECT_EQ (undoSteps(), steps + 1) << "the whole sequence is one undo step";
    EXPECT_EQ (processor->getSnapshots().getHistory (0).undo.back().label, "Tap tempo");
}

TEST_F (TapFixture, OnlyTheLastFourIntervalsCountAndTheTempoStaysInRange)
{
    // The intervals are 100 and then four times 1000 ms. The last four average 1000, which is 60
    // BPM; with all five the average would be 820 and the tempo about 73.
    const double taps[] = { 0, 100, 1100, 2100, 3100, 4100 };

    for (auto t : taps)
        tapAt (t);

    EXPECT_FLOAT_EQ (bpm(), 60.0f) << "the 100 ms interval has dropped out";

    // Ends the sequence so that the next two taps are judged on their own.
    tap.end();
    tapAt (10000.0);
    tapAt (10100.0);
    EXPECT_FLOAT_EQ (bpm(), 240.0f) << "600 BPM is held at 240";

    tap.end();
    tapAt (20000.0);
    // 1999 ms is just short of the two seconds at which a gap stops counting, so this is about the
    // slowest tempo that can be tapped.
    tapAt (21999.0);
    EXPECT_FLOAT_EQ (bpm(), 40.0f) << "30 BPM is held at 40";
}

TEST_F (TapFixture, AGapOfMoreThanTwoSecondsIsNoInterval)
{
    setReal (*processor, ids::delayBpm, 100.0f);
    tapAt (0.0);
    // One millisecond over the limit: the tap starts afresh instead of adding an interval. The
    // sequence is therefore running, but has nothing to work out a tempo from.
    tapAt (2001.0);
    tapAt (4002.0);

    EXPECT_TRUE (tap.intervals().empty());
    EXPECT_FLOAT_EQ (bpm(), 100.0f);
    EXPECT_TRUE (tap.isRunning());
}

TEST_F (TapFixture, ASequenceEndsTwoSecondsAfterTheLastTap)
{
    tapAt (juce::Time::getMillisecondCounterHiRes());
    EXPECT_TRUE (tap.isRunning());

    // The injected clock stands still from here on, so the end must come from a timer on the
    // message loop. Still running after 1.5 seconds shows that it does not come early.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_TRUE (tap.isRunning());
    EXPECT_TRUE (test::runUntil ([this] { return ! tap.isRunning(); }));
}

TEST_F (TapFixture, ATapWhileTheDelayFollowsTheHostDoesNothing)
{
    followsTap = false;
    setReal (*processor, ids::delayBpm, 100.0f);
    tapAt (0.0);
    tapAt (500.0);

    // The tap is refused at the start: no sequence opens, so there is nothing to end or to undo.
    EXPECT_FALSE (tap.isRunning());
    EXPECT_FLOAT_EQ (bpm(), 100.0f);
}

TEST_F (TapFixture, TheCaptionRepaintsAndAGoneCaptionIsSkipped)
{
    auto caption = std::make_unique<juce::Component>();
    tap.caption = caption.get();
    tapAt (0.0);
    // Deleted while the flash is still on. The 200 ms below cover the end of the flash, when the
    // caption would be repainted.
    caption.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (tap.caption.getComponent(), nullptr);
}

TEST (TempoDrag, ThreePixelsMakeOneBpmAndFractionsCarryOver)
{
    auto processor = test::makeProcessor();
    setReal (*processor, ids::delayBpm, 120.0f);
    face::TempoDrag drag (&parameterOf (*processor, ids::delayBpm));

    drag.start();
    // Three moves of 2 pixels are 6 pixels, so 2 BPM. Each move alone is worth two thirds of a
    // BPM; cutting off the fraction each time would leave the tempo at 120.
    for (int i = 0; i < 3; ++i)
        drag.dragBy (2.0f);
    EXPECT_FLOAT_EQ (realValue (*processor, ids::delayBpm), 122.0f);

    // 1000 pixels down would be 333 BPM less, so the value stops at the lower end of the range;
    // the move after it stops at the upper end.
    drag.dragBy (-1000.0f);
    EXPECT_FLOAT_EQ (realValue (*processor, ids::delayBpm), 40.0f);
    drag.dragBy (3000.0f);
    EXPECT_FLOAT_EQ (realValue (*processor, ids::delayBpm), 240.0f);
    drag.finish();

    drag.reset();
    EXPECT_FLOAT_EQ (realValue (*processor, ids::delayBpm), 120.0f);
}

TEST (DeferredFocus, AGoneOrHiddenComponentIsLeftAlone)
{
    auto gone = std::make_unique<juce::Component>();
    juce::Component hidden;
    face::grabFocusLater (*gone, 50);
    face::grabFocusLater (hidden, 50);
    // Deleted before the 50 ms are over, so the delayed call finds no component. The other one
    // lives on but was never shown.
    gone.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_FALSE (hidden.hasKeyboardFocus (true));
}

TEST (FaceKeys, UndoRedoAndSlotKeysEndATapAndLeaveTheHistoryAloneWhenTheyCannotAct)
{
    auto processor = test::makeProcessor();
    auto& snapshots = processor->getSnapshots();
    snapshots.tick();
    double now = 0.0;
    face::TapTempo tap (snapshots, &parameterOf (*processor, ids::delayBpm), [&now] { return now; });
    tap.followsTap = [] { return true; };

    const auto before = processor->getParameterState().copyState().createCopy();
    tap.tap();
    // The key first ends the running tap and then tries to undo. A single tap sets no tempo, so
    // the history is still empty and the state must stay the same.
    face::undoKey (tap, snapshots);
    EXPECT_FALSE (tap.isRunning());
    EXPECT_TRUE (processor->getParameterState().copyState().isEquivalentTo (before)) << "nothing to undo";

    // The active slot, the number one past the last slot and a negative number are all ignored.
    face::slotKey (tap, snapshots, snapshots.getActiveSlot());
    face::slotKey (tap, snapshots, snapshots.getSlotCount());
    face::slotKey (tap, snapshots, -1);
    EXPECT_EQ (snapshots.getActiveSlot(), 0);

    int events = 0;
    // Attached only now, so the ignored keys above are not part of the count.
    snapshots.onEvent = [&events] (int) { ++events; };
    face::slotKey (tap, snapshots, 2);
    EXPECT_EQ (snapshots.getActiveSlot(), 2);
    EXPECT_EQ (events, 1);

    const auto mix = realValue (*processor, ids::delayMix);
    setReal (*processor, ids::delayMix, 40.0f);
    // Makes the new mix a step of its own for the undo and redo keys to move over.
    snapshots.commitLive();
    face::undoKey (tap, snapshots);
    EXPECT_NEAR (realValue (*processor, ids::delayMix), mix, 0.01f);
    face::redoKey (tap, snapshots);
    EXPECT_NEAR (realValue (*processor, ids::delayMix), 40.0f, 0.01f);
}

TEST (DriveKnob, TheMenuOffersBothWaysAndTheSaveThatFitsThem)
{
    for (bool stepped : { false, true })
    {
        bool setTo = ! stepped, saved = false;
        const auto menu = face::driveMenu (stepped, [&setTo] (bool s) { setTo = s; }, [&saved] { saved = true; });

        juce::StringArray texts;
        // These pointers lead into the menu's own items and hold only while the menu lives
        // unchanged.
        std::vector<const juce::PopupMenu::Item*> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            auto& item = it.getItem();
            texts.add (item.isSectionHeader ? "[" + item.text + "]" : item.isSeparator ? "-" : item.text);
            items.push_back (&item);
        }

        EXPECT_EQ (texts, juce::StringArray ({ "[DRIVE TURNS]", "Smoothly", "In steps", "-",
                                               stepped ? "Save the current sound as .nam..." : "Save the nearest capture as .nam..." }));
        // Rows 0 and 3 are the header and the line, so the three ids belong to rows 1, 2 and 4.
        EXPECT_EQ (items[1]->itemID, 1);
        EXPECT_EQ (items[2]->itemID, 2);
        EXPECT_EQ (items[4]->itemID, 3);
        EXPECT_EQ (items[1]->isTicked, ! stepped);
        EXPECT_EQ (items[2]->isTicked, stepped);

        // Runs the item's action as a click would. "In steps" goes first and "Smoothly" second, so
        // the flag has to change in at least one of the two calls.
        items[2]->action();
        EXPECT_TRUE (setTo);
        items[1]->action();
        EXPECT_FALSE (setTo);
        items[4]->action();
        EXPECT_TRUE (saved);
    }
}

TEST (DriveKnob, TheValueMapStepsOnlyWhenTheDriveTurnsInSteps)
{
    const face::CaptureSteps steps { 4, [] (double x) { return std::round (x); } };
    const face::CaptureSteps none {};

    struct Case { float value; bool stepped; const face::CaptureSteps* steps; float expected; };
    // With four steps 0.3 becomes 1.2, rounds to 1 and gives 0.25; 0.4 becomes 1.6 and gives 0.5.
    // Smooth turning passes the value through untouched, even 1.7. In steps it is held between 0
    // and 1, also when there are no captures to step to.
    const Case cases[] = {
        { 0.3f, false, &steps, 0.3f },
        { 1.7f, false, &steps, 1.7f },
        { 0.3f, true, &steps, 0.25f },
        { 0.4f, true, &steps, 0.5f },
        { 1.7f, true, &steps, 1.0f },
        { -0.2f, true, &none, 0.0f },
        { 0.3f, true, &none, 0.3f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (face::driveValue (c.value, c.stepped, *c.steps), c.expected) << c.value << " " << c.stepped;
}

TEST (SwitchKeys, TheTipSaysOnOffOrWhyTheKeyIsDisabled)
{
    EXPECT_EQ (face::switchKeyTip ("BRIGHT", true, true, false, "n/a"), "BRIGHT  ON");
    EXPECT_EQ (face::switchKeyTip ("BRIGHT", true, false, true, "n/a"), "BRIGHT  OFF");
    // When the key is disabled, the reason takes the place of ON or OFF, although the switch
    // itself is on here.
    EXPECT_EQ (face::switchKeyTip ("BRIGHT", false, true, true, "n/a"), "BRIGHT  n/a");
    EXPECT_EQ (face::switchKeyTip ("BRIGHT", false, false, false, "n/a"), "");
}
} // namespace
