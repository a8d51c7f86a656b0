// Every control the Console binds moves its parameter and follows it; the
// tone knobs and rig keys follow the channel.
#include "TestFace.h"

#include "core/BuiltFactory.h"
#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "face/WidgetEvents.h"
#include "panel/sections/DriveSection.h"
#include "panel/sections/EffectsSection.h"
#include "panel/sections/LevelsSection.h"

#include <gtest/gtest.h>

namespace
{
using namespace tamsvik;
using face::Console;

/** A way to move a control as its user does, and to read what it shows. */
struct Control
{
    juce::String name;
    juce::String id;
    // Takes and shows values from 0 to 1, the parameter's normalised range.
    std::function<void (float)> move;
    std::function<float()> shown;
};

/** Calls a gesture callback with the event it takes, if any. */
template <typename Callback>
void callGesture (const Callback& callback, juce::Component& widget)
{
    if (! callback)
        return;

    // Some widgets' callbacks take a mouse event and others take nothing. The choice is made at
    // compile time, since the call that does not fit the type would not compile.
    if constexpr (std::is_invocable_v<Callback>)
        callback();
    else
        callback (test::Mouse { widget }.at ({ 1.0f, 1.0f }));
}

// Plays a whole drag in the order a user makes it: start, value, end. The widget is held by
// reference, so the control must not outlive the console.
template <typename Widget>
Control dragged (const juce::String& name, const juce::String& id, Widget& widget)
{
    return { name, id,
             [&widget] (float v)
             {
                 callGesture (widget.onDragStart, widget);
                 if (widget.onValueChange)
                     widget.onValueChange (v);
                 callGesture (widget.onDragEnd, widget);
             },
             [&widget] { return widget.getValue(); } };
}

Control pressed (const juce::String& name, const juce::String& id, face::PushButton& key)
{
    // A key has just two states, so a value above 0.5 means on. The second argument of setOn makes
    // the key report the change, without which the parameter would not move.
    return { name, id, [&key] (float v) { key.setOn (v > 0.5f, true); }, [&key] { return key.isOn() ? 1.0f : 0.0f; } };
}

std::vector<Control> boundControls (Console& console)
{
    std::vector<Control> controls {
        dragged ("drive", ids::preampGain, console.findSection<face::DriveSection>()->getKnob()),
        dragged ("reverb mix", ids::reverbMix, console.findSection<face::EffectsSection>()->getSlider (0)),
        dragged ("delay mix", ids::delayMix, console.findSection<face::EffectsSection>()->getSlider (1)),
        dragged ("input", ids::inTrim, console.findSection<face::LevelsSection>()->getInputFader()),
        dragged ("output", ids::outTrim, console.findSection<face::LevelsSection>()->getOutputFader()),
        pressed ("highpass", ids::cabHpfOn, console.findSection<face::ToneSection>()->getSwitchKey (0)),
        pressed ("lowpass", ids::cabLpfOn, console.findSection<face::ToneSection>()->getSwitchKey (1)),
    };

    // A channel may have fewer than six tone controls. A knob without one has an empty id and no
    // parameter to test.
    for (int i = 0; i < 6; ++i)
        if (console.findSection<face::ToneSection>()->toneKnobId (i).isNotEmpty())
            controls.push_back (dragged ("tone " + juce::String (i), console.findSection<face::ToneSection>()->toneKnobId (i), console.findSection<face::ToneSection>()->getToneKnob (i)));

    return controls;
}

TEST (ConsoleBindings, EveryBoundControlMovesItsParameterAndFollowsIt)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    Console console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});
    auto& state = processor->getParameterState();
    const auto controls = boundControls (console);
    int toneKnobs = 0;

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.name);
        auto* p = state.getParameter (control.id);
        ASSERT_NE (p, nullptr);
        // Counted so that the check at the end fails if no tone knob was bound and the loop passed
        // without testing any.
        toneKnobs += control.name.startsWith ("tone") ? 1 : 0;

        for (const float target : { 1.0f, 0.0f })
        {
            control.move (target);
            // The target goes through the parameter's own range and back, so one that snaps to
            // steps is compared with the value it can really hold.
            EXPECT_NEAR (p->getValue(), p->convertTo0to1 (p->convertFrom0to1 (target)), 1.0e-4f);
        }

        for (const float target : { 0.75f, 0.25f })
        {
            p->setValueNotifyingHost (target);
            // Read back after setting, because a parameter may snap the value it is given.
            const auto expected = p->getValue();
            // The two filter keys are told apart by the "pass" in their names. They show 0 or 1,
            // so 0.75 is expected as 1, with a wider tolerance.
            EXPECT_NEAR (control.shown(), expected > 0.5f && control.name.contains ("pass") ? 1.0f : expected,
                         control.name.contains ("pass") ? 0.5f : 1.0e-4f);
        }
    }

    EXPECT_GT (toneKnobs, 0) << "the factory channel has tone controls";
}

TEST (ConsoleBindings, BrokenValuesDrawClamped)
{
    test::ConsoleRig rig;
    auto& knob = rig.console->findSection<face::DriveSection>()->getKnob();
    auto& gain = rig.parameter (ids::preampGain);

    // A comparison with NaN is false, so the checks below also fail if the knob takes over the NaN
    // itself.
    for (const float broken : { std::numeric_limits<float>::quiet_NaN(), 2.0f, -1.0f })
    {
        gain.setValueNotifyingHost (broken);
        EXPECT_GE (knob.getValue(), 0.0f) << broken;
        EXPECT_LE (knob.getValue(), 1.0f) << broken;
    }
}

TEST (ConsoleBindings, WithoutChannelsTheToneKnobsStayUnboundAndHidden)
{
    auto processor = test::makeProcessor (test::productWithoutChannels());
    Console console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_TRUE (console.findSection<face::ToneSection>()->toneKnobId (i).isEmpty());
        EXPECT_FALSE (console.findSection<face::ToneSection>()->getToneKnob (i).isVisible());
        // An unbound knob has no callback at all, so moving it cannot reach a parameter.
        EXPECT_FALSE ((bool) console.findSection<face::ToneSection>()->getToneKnob (i).onValueChange);
    }

    EXPECT_FALSE (console.selectChannel (1));
}

TEST (ConsoleBindings, WithoutFilterKeysTheyStayHiddenAndUnbound)
{
    auto places = test::testPlaces();
    places.filterKeysShown = false;
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Undefined, places);
    auto& hpf = rig.parameter (ids::cabHpfOn);
    const auto before = hpf.getValue();

    for (int j = 0; j < 2; ++j)
    {
        auto& key = rig.console->findSection<face::ToneSection>()->getSwitchKey (j);
        EXPECT_FALSE (key.isVisible());
        EXPECT_FALSE ((bool) key.onChange);
    }

    // Asks for the opposite of the present value and has the key report it, so a key that was
    // still bound would move the parameter.
    rig.console->findSection<face::ToneSection>()->getSwitchKey (0).setOn (before < 0.5f, true);
    EXPECT_EQ (hpf.getValue(), before);

    for (const auto& key : rig.console->findSection<face::ToneSection>()->currentLayout().keys)
        EXPECT_NE (key.caption, "HPF");
}

TEST (ConsoleBindings, AnAbsentRecallRectangleCentresTheKeySquare)
{
    auto places = test::testPlaces();
    // A width of zero marks the rectangle as absent. The key then becomes a square of 44 centred
    // on (740, 460), while the next rectangle has a size and is used as it stands.
    places.recallKeyRects[1] = { 700.0f, 400.0f, 0.0f, 30.0f };
    places.recallKeyRects[2] = { 900.0f, 400.0f, 40.0f, 30.0f };
    test::ConsoleRig rig (juce::AudioProcessor::wrapperType_Undefined, places);

    EXPECT_EQ (rig.console->findSection<face::ToneSection>()->getRecallKey (1).getBounds(),
               juce::Rectangle<int> (740 - 22, 460 - 22, 44, 44));
    EXPECT_EQ (rig.console->findSection<face::ToneSection>()->getRecallKey (2).getBounds(), juce::Rectangle<int> (900, 400, 40, 30));
}

TEST (ConsoleBindings, ToneKnobsAndRigKeysFollowAChannelSwitch)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    Console console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});
    auto* engine = processor->getChannelEngine();
    ASSERT_NE (engine, nullptr);
    auto& store = engine->channels;
    const auto channelCount = (int) store.getChannelSet().channels.size();
    auto* choice = processor->getParameterState().getParameter (ids::zurerChannel);
    ASSERT_NE (choice, nullptr);

    // The order moves up and down, goes back to the first channel and ends on 3, which the program
    // change checks below rely on.
    for (const int channel : { 1, 2, 5, 0, 3 })
    {
        ASSERT_LT (channel, channelCount);
        SCOPED_TRACE (channel);
        console.selectChannel (channel);
        EXPECT_EQ (store.activeChannel(), channel);
        EXPECT_EQ (juce::roundToInt (choice->convertFrom0to1 (choice->getValue())), channel);

        const auto names = store.toneStackNames (channel);
        const auto& layout = console.findSection<face::ToneSection>()->currentLayout();
        // There are six knobs, so a channel with more tone controls shows the first six.
        EXPECT_EQ ((int) layout.knobs.size(), juce::jmin (6, names.size()));

        for (int i = 0; i < 6; ++i)
        {
            // Knobs past the channel's last control must lose the id of the channel before, as
            // well as being hidden.
            EXPECT_EQ (console.findSection<face::ToneSection>()->toneKnobId (i), i < names.size() ? store.eqParamId (channel, i) : juce::String());
            EXPECT_EQ (console.findSection<face::ToneSection>()->getToneKnob (i).isVisible(), i < names.size());
        }

        // The keys in place must match a fresh assignment for this channel, so none is left over
        // from the previous one.
        EXPECT_EQ (console.findSection<face::ToneSection>()->keyAssignments(), console.findSection<face::ToneSection>()->assignKeys (channel));

        for (const auto& key : console.findSection<face::ToneSection>()->keyAssignments())
            EXPECT_EQ (console.findSection<face::ToneSection>()->getSwitchKey (key.slot).isVisible(), ! key.spare);
    }

    // A program change past the last channel does nothing.
    processor->midiProgramSlot().store (channelCount);
    console.applyMidiRemote();
    EXPECT_EQ (store.activeChannel(), 3);
    processor->midiProgramSlot().store (4);
    console.applyMidiRemote();
    EXPECT_EQ (store.activeChannel(), 4);
}

TEST (ConsoleBindings, RebindingTheSameChannelKeepsTheAttachments)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    Console console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});
    ASSERT_TRUE (console.findSection<face::ToneSection>()->toneKnobId (0).isNotEmpty());
    auto& knob = console.findSection<face::ToneSection>()->getToneKnob (0);
    auto* p = processor->getParameterState().getParameter (console.findSection<face::ToneSection>()->toneKnobId (0));

    // A new attachment would show the parameter's value at once; the kept one sends nothing.
    p->setValueNotifyingHost (0.2f);
    // Puts the knob out of step with the parameter on purpose: 0.9 against 0.2. A new attachment
    // would pull it back to 0.2.
    knob.setValue (0.9f);
    console.bindToneKnobs();
    EXPECT_FLOAT_EQ (knob.getValue(), 0.9f);

    // The kept attachment must still work, so a turn of the knob has to reach the parameter.
    knob.onValueChange (0.6f);
    EXPECT_NEAR (p->getValue(), 0.6f, 0.01f);
}

TEST (ConsoleBindings, TheDriveKnobSaysItsValueWhileItTurns)
{
    test::ConsoleRig rig;
    auto& knob = rig.console->findSection<face::DriveSection>()->getKnob();
    knob.onDragStart();
    // The read-out runs to ten, so 0.73 is shown as 7.3.
    knob.onValueChange (0.73f);
    EXPECT_TRUE (rig.console->getNameTag().isVisible());
    EXPECT_EQ (rig.console->getNameTag().getText(), "GAIN  7.3");
    knob.onDragEnd();
    EXPECT_FALSE (rig.console->getNameTag().isVisible());
}

TEST (ConsoleBindings, LeverReadOutsSayDecibels)
{
    // Values are rounded to one decimal and positive ones get a plus sign. Whatever rounds to zero
    // is shown without a sign, so -0.04 must not read as -0.0 dB.
    const std::pair<float, const char*> cases[] = { { 0.0f, "0.0 dB" }, { 0.04f, "0.0 dB" }, { -0.04f, "0.0 dB" },
                                                    { 3.26f, "+3.3 dB" }, { -6.0f, "-6.0 dB" }, { 12.0f, "+12.0 dB" } };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (face::leverDecibels (value), text) << value;

    test::ConsoleRig rig;
    auto& fader = rig.console->findSection<face::LevelsSection>()->getInputFader();
    fader.onDragStart();
    EXPECT_TRUE (rig.console->getNameTag().getText().startsWith ("INPUT  "));
    EXPECT_TRUE (rig.console->getNameTag().getText().endsWith (" dB"));
    // The fader's drag end takes a mouse event, unlike the drive knob's.
    fader.onDragEnd (test::Mouse { fader }.at ({ 1.0f, 1.0f }));
    EXPECT_FALSE (rig.console->getNameTag().isVisible());
}

} // namespace

namespace
{
TEST (ConsoleLayout, EveryShownControlHasAPlaceOfItsOwn)
{
    auto processor = test::makeProcessor (test::productOnBuiltFactory());
    Console console (*processor, std::make_unique<face::BlankPicture>(), test::testPlaces(), {});

    // The layout follows the window, so it is checked at a small and a large size with different
    // proportions.
    for (const auto& size : { juce::Point<int> (1024, 576), juce::Point<int> (2000, 941) })
    {
        console.setSize (size.x, size.y);
        std::vector<juce::Component*> shown;

        for (auto* child : console.getCanvas().getChildren())
            if (child->isVisible() && child != &console.getPicture())
                shown.push_back (child);

        // Guards against a pass with hardly anything shown, since the overlap check has nothing to
        // compare on an empty canvas.
        EXPECT_GE (shown.size(), 20u);

        for (size_t a = 0; a < shown.size(); ++a)
        {
            EXPECT_FALSE (shown[a]->getBounds().isEmpty()) << a;

            // Starting at a + 1 compares each pair once and no control with itself. All of them
            // are children of the canvas, so their bounds share one coordinate space.
            for (size_t b = a + 1; b < shown.size(); ++b)
                EXPECT_FALSE (shown[a]->getBoundsInParent().intersects (shown[b]->getBoundsInParent()))
                    << shown[a]->getBounds().toString() << " and " << shown[b]->getBounds().toString();
        }
    }
}
} // namespace
