/*
 * Connects knobs, sliders and faders to a real processor's parameters and checks both directions.
 * Mouse events go in at a control and come out as gestures and values in a HostLog, which listens
 * as a host would; a parameter set from code must show on every attached control. Bound ties
 * processor, parameter and log together for one test. Values are on the normalised 0 to 1 scale
 * unless they are converted.
 */
#include "face/ArtKnob.h"
#include "face/Attachments.h"
#include "face/Sliders.h"

#include "core/ParameterIds.h"
#include "core/TestProduct.h"
#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

using namespace tamsvik;

namespace
{
/** What a host hears of one parameter: gesture begins and ends, and values. */
struct HostLog : juce::AudioProcessorListener
{
    // Listens from construction on, so values set while a test prepares itself are logged too and
    // must be cleared before counting.
    explicit HostLog (juce::AudioProcessor& p, int index) : processor (p), parameterIndex (index)
    {
        processor.addListener (this);
    }
    // Calls into the processor, which therefore has to outlive the log.
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        // The listener hears every parameter of the processor; the index keeps the others out of
        // the log.
        if (index == parameterIndex)
            values.push_back (value);
    }
    // Must be overridden because the base class leaves it abstract; such changes play no part
    // here.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events += "b";
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        if (index == parameterIndex)
            events += "e";
    }

    juce::AudioProcessor& processor;
    int parameterIndex;
    // One letter per event in order of arrival: "bebe" is two complete gestures, while "bbee"
    // would be two that overlap.
    std::string events;
    std::vector<float> values;
};

struct Bound
{
    // The order of the members matters. The parameter and the log are set up from the processor,
    // and destruction in reverse order removes the listener while the processor still exists.
    std::unique_ptr<AmpProcessor> processor = test::makeProcessor();
    juce::RangedAudioParameter& parameter;
    HostLog log;

    // The id must belong to the processor: getParameter() returns null for an unknown one, and the
    // result is dereferenced at once.
    explicit Bound (const char* id)
        : parameter (*processor->getParameterState().getParameter (id)),
          log (*processor, parameter.getParameterIndex())
    {
    }

    float reset() const { return processor->resetValueFor (parameter); }
};
} // namespace

TEST (Attachments, KnobDragIsOneGesture)
{
    Bound bound (ids::reverbMix);
    face::ArtKnob knob ({}, { 0.3f, 0.85f, 0.12f });
    knob.setBounds (0, 0, 80, 80);
    bound.parameter.setValueNotifyingHost (0.25f);
    // Drops the 0.25 set just above, leaving the log to the drag alone.
    bound.log.values.clear();

    const auto attachment = face::attach (knob, bound.parameter, bound.reset());
    EXPECT_FLOAT_EQ (knob.getValue(), 0.25f) << "the knob shows the parameter at once";
    EXPECT_FLOAT_EQ (knob.defaultValue, bound.reset());

    test::Mouse mouse { knob };
    mouse.down ({ 40.0f, 300.0f });
    // 28 px of the knob's 280 px travel is 0.1, so the two moves give 0.35 and then 0.45.
    mouse.drag ({ 40.0f, 300.0f - 28.0f });
    mouse.drag ({ 40.0f, 300.0f - 56.0f });
    mouse.drag ({ 40.0f, 300.0f - 56.0f }); // no movement: nothing sent
    mouse.up ({ 40.0f, 300.0f - 56.0f });

    EXPECT_EQ (bound.log.events, "be");
    // Three drag events but two values, as the last one did not move.
    ASSERT_EQ (bound.log.values.size(), 2u);
    EXPECT_NEAR (bound.log.values[1], 0.45f, 1.0e-5f);
    EXPECT_NEAR (bound.parameter.getValue(), 0.45f, 1.0e-5f);

    // A press and release without movement still brackets, but sends no value.
    bound.log.values.clear();
    mouse.down ({ 40.0f, 100.0f });
    mouse.up ({ 40.0f, 100.0f });
    EXPECT_EQ (bound.log.events, "bebe");
    EXPECT_TRUE (bound.log.values.empty());
}

TEST (Attachments, DoubleClickResetsToTheProcessorsResetValue)
{
    Bound bound (ids::reverbMix);
    // If the two were equal, a reset to the parameter's own default would pass unnoticed below.
    ASSERT_NE (bound.reset(), bound.parameter.getDefaultValue()) << "the reset value is the processor's own";
    face::ArtKnob knob ({}, { 0.3f, 0.85f, 0.12f });
    const auto attachment = face::attach (knob, bound.parameter, bound.reset());

    test::Mouse { knob }.doubleClick ({ 10.0f, 10.0f });
    EXPECT_EQ (bound.log.events, "be");
    ASSERT_EQ (bound.log.values.size(), 1u);
    EXPECT_FLOAT_EQ (bound.parameter.getValue(), bound.reset());
    // Converted to the parameter's own range, the reset value reads 30.
    EXPECT_NEAR (bound.parameter.convertFrom0to1 (bound.parameter.getValue()), 30.0f, 1.0e-3f);
}

TEST (Attachments, AutomationMovesTheControlsAndTinyChangesDoNotRepaint)
{
    Bound bound (ids::inTrim);
    face::ArtKnob knob ({}, { 0.3f, 0.85f, 0.12f });
    face::PlateSlider slider;
    face::ColumnFader fader ({});
    // Three controls share one parameter, so a single change has to reach them all.
    const auto a = face::attach (knob, bound.parameter, bound.reset());
    const auto b = face::attach (slider, bound.parameter, bound.reset());
    const auto c = face::attach (fader, bound.parameter, bound.reset());

    bound.parameter.setValueNotifyingHost (0.8f);
    // Read straight after the change: the controls follow within the call, without a message loop
    // running in between.
    EXPECT_FLOAT_EQ (knob.getValue(), 0.8f);
    EXPECT_FLOAT_EQ (slider.getValue(), 0.8f);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.8f);

    // Counting starts after the move to 0.8, which keeps that repaint out of the totals.
    auto& knobRepaints = test::countRepaints (knob);
    auto& sliderRepaints = test::countRepaints (slider);
    auto& faderRepaints = test::countRepaints (fader);
    // The parameter does receive a slightly different float here, but the step is too small to be
    // worth drawing.
    bound.parameter.setValueNotifyingHost (0.8f + 4.0e-7f);
    EXPECT_EQ (knobRepaints.count() + sliderRepaints.count() + faderRepaints.count(), 0);

    bound.parameter.setValueNotifyingHost (0.0f);
    EXPECT_EQ (knobRepaints.count(), 1);
    EXPECT_EQ (sliderRepaints.count(), 1);
    EXPECT_EQ (faderRepaints.count(), 1);
    EXPECT_FLOAT_EQ (fader.getValue(), 0.0f);
}

TEST (Attachments, SliderAndFaderGesturesAndResets)
{
    Bound bound (ids::reverbMix);
    face::PlateSlider slider;
    // 252 px less 200 px of travel leaves 26 px at each end, so x = 26 is the bottom of the range,
    // 76 is 0.25 and 126 is 0.5.
    slider.setBounds (0, 0, 252, 30); // 200 px of travel
    face::ColumnFader fader ({});
    fader.setBounds (0, 0, 40, 252); // 200 px of travel
    const auto a = face::attach (slider, bound.parameter, bound.reset());

    bound.parameter.setValueNotifyingHost (0.0f);
    // Removes the value set just above, so that the count of 2 covers the drag steps alone.
    bound.log.values.clear();
    test::Mouse onSlider { slider };
    onSlider.down ({ 26.0f, 15.0f });
    onSlider.drag ({ 76.0f, 15.0f });
    onSlider.drag ({ 126.0f, 15.0f });
    onSlider.up ({ 126.0f, 15.0f });
    EXPECT_EQ (bound.log.events, "be");
    EXPECT_EQ (bound.log.values.size(), 2u);
    EXPECT_NEAR (bound.parameter.getValue(), 0.5f, 1.0e-5f);

    onSlider.doubleClick ({ 126.0f, 15.0f });
    EXPECT_EQ (bound.log.events, "bebe");
    EXPECT_FLOAT_EQ (bound.parameter.getValue(), bound.reset());

    // Attached only now, after the reset, so the fader starts out from the reset value.
    const auto b = face::attach (fader, bound.parameter, bound.reset());
    bound.log.events.clear();
    test::Mouse onFader { fader };
    // Read after attaching, because the cap sits where the current value puts it.
    const auto capY = fader.capPosition();
    onFader.down ({ 20.0f, capY });
    onFader.drag ({ 20.0f, capY - 20.0f });
    onFader.up ({ 20.0f, capY - 20.0f });
    // The slider is still attached and follows the same parameter, yet it adds no gesture of its
    // own.
    EXPECT_EQ (bound.log.events, "be");
    // 20 px up out of 200 px of travel adds 0.1 to the reset value.
    EXPECT_NEAR (fader.getValue(), bound.reset() + 0.1f, 1.0e-4f);
}
