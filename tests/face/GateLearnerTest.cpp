/*
 * Drives the gate learner by hand: each step stores a level in a shared atomic and then calls
 * tick, so a whole run takes no real time. The result arrives once through onResult and, when
 * learning succeeded, also in the two gate parameters. The glass is built on the same learner and
 * follows its runs, showing first the progress and then the result. Ticks are counted from 1,
 * which the settling and counted spans depend on.
 */
#include "core/ParameterIds.h"
#include "face/GateLearner.h"
#include "face/LearnGlass.h"
#include "face/WidgetEvents.h"

#include "support/MinimalProcessor.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tamsvik;
using face::LearnGlass;

namespace
{
/** A processor with the gate's two parameters, as the amp lays them out. */
struct GateProcessor : test::MinimalProcessor
{
    // Must stay above the two references, which are taken from it as the members are built in
    // order. The layout function is static because the processor is not complete yet at this
    // point.
    juce::AudioProcessorValueTreeState state { *this, nullptr, "state", makeLayout() };
    // getParameter gives null for an unknown id, so both ids dereferenced here have to be in the
    // layout.
    juce::RangedAudioParameter& gateOn = *state.getParameter (ids::gateOn);
    juce::RangedAudioParameter& gateThreshold = *state.getParameter (ids::gateThreshold);

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { ids::gateOn, 1 }, "Gate", false));
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ids::gateThreshold, 1 }, "Gate Threshold",
                                                                 juce::NormalisableRange<float> (-80.0f, -10.0f, 1.0f), -50.0f));
        return layout;
    }

    // Parameters hold 0 to 1, so the value is turned back into decibels before comparing.
    float threshold() const { return gateThreshold.convertFrom0to1 (gateThreshold.getValue()); }
    bool on() const { return gateOn.getValue() > 0.5f; }
};

struct LearningRun
{
    GateProcessor processor;
    // The learner below is built with a reference to this level, so it has to be declared first
    // and outlive it.
    std::atomic<float> level { -120.0f };
    GateLearner learner { processor.gateOn, processor.gateThreshold, level };
    std::vector<GateLearner::Take> takes;

    LearningRun()
    {
        // Captures this, so a run has to stay where it was built and must not be copied or moved.
        learner.onResult = [this] (GateLearner::Take take) { takes.push_back (take); };
    }

    /** Ticks with the level each tick gives, until the run ends or count ticks. */
    void play (const std::function<float (int)>& levelAtTick, int count = GateLearner::runTicks)
    {
        // Stops as soon as learning ends, so the default count is only an upper limit and a
        // cancelled run gets no further ticks.
        for (int t = 1; t <= count && learner.isLearning(); ++t)
        {
            level = levelAtTick (t);
            learner.tick();
        }
    }
};
} // namespace

TEST (GateLearner, LearnsSixDecibelsOverTheNoisePeakWithinItsRange)
{
    // Six is added to the peak and the sum held to the parameter's range: -70 gives -64, while -2
    // gives 4 and is cut to -10. A peak of -75 is still learned, but -75.5 already counts as
    // nothing heard.
    struct Case
    {
        float peak;
        int code;
        float threshold;
    };
    for (const auto& c : { Case { -70.0f, 0, -64.0f }, { -75.0f, 0, -69.0f }, { -2.0f, 0, -10.0f }, { -40.0f, 0, -34.0f },
                           { -75.5f, 1, GateLearner::noThreshold }, { -90.0f, 1, GateLearner::noThreshold } })
    {
        SCOPED_TRACE (c.peak);
        LearningRun run;
        run.learner.start();
        // The peak comes once in the counted second; quieter noise around it.
        run.play ([&] (int t) { return t == 40 ? c.peak : c.peak - 12.0f; });

        ASSERT_EQ (run.takes.size(), 1u);
        EXPECT_EQ (run.takes[0].code, c.code);
        EXPECT_FLOAT_EQ (run.takes[0].threshold, c.threshold);
        EXPECT_FALSE (run.learner.isLearning());
        // All ticks leave a reading, including the settling ones that do not count towards the
        // peak.
        EXPECT_EQ (run.learner.readings().size(), (size_t) GateLearner::runTicks);

        if (c.code == GateLearner::Take::learned)
        {
            EXPECT_FLOAT_EQ (run.processor.threshold(), c.threshold);
            EXPECT_TRUE (run.processor.on());
        }
        else
        {
            EXPECT_FLOAT_EQ (run.processor.threshold(), -50.0f) << "nothing heard leaves the gate as it was";
            EXPECT_FALSE (run.processor.on());
        }
    }
}

TEST (GateLearner, OnlyTheCountedTicksMakeThePeak)
{
    // Loud readings while settling (ticks 1..15) and after the counted span
    // (76..90) do not count; bad levels count as silence.
    for (const int loudTick : { 1, 15, 76, 90 })
    {
        SCOPED_TRACE (loudTick);
        LearningRun run;
        run.learner.start();
        // The one loud tick is -20 and the rest -100, so if it counted the run would learn -14
        // instead of hearing nothing.
        run.play ([&] (int t) { return t == loudTick ? -20.0f : -100.0f; });
        ASSERT_EQ (run.takes.size(), 1u);
        EXPECT_EQ (run.takes[0].code, GateLearner::Take::nothingHeard);
    }

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        LearningRun run;
        run.learner.start();
        run.play ([&] (int t) { return t == 30 ? bad : -100.0f; });
        ASSERT_EQ (run.takes.size(), 1u);
        EXPECT_EQ (run.takes[0].code, GateLearner::Take::nothingHeard);
        // Tick 30 is entry 29. The bad level is replaced before it is stored, so whatever reads
        // the list gets a finite number.
        EXPECT_TRUE (std::isfinite (run.learner.readings()[29]));
    }

    LearningRun edges;
    edges.learner.start();
    // 16 and 75 are the first and last counted ticks, a span of 60; both are loud here, and the
    // peak must come out as theirs.
    edges.play ([] (int t) { return t == 16 || t == 75 ? -60.0f : -100.0f; });
    EXPECT_FLOAT_EQ (edges.learner.peakDb(), -60.0f);
    EXPECT_EQ (edges.takes.at (0).code, GateLearner::Take::learned);
}

TEST (GateLearner, TouchingTheGateOrClickingCancelsWithOneResult)
{
    for (const bool touchSwitch : { true, false })
    {
        LearningRun run;
        run.learner.start();
        // Tick 30 lies inside the counted span, with -60 already heard, so only the cancel can
        // prevent a learned result.
        run.play ([] (int) { return -60.0f; }, 30);
        auto& parameter = touchSwitch ? run.processor.gateOn : run.processor.gateThreshold;
        // Both values differ from the defaults, so the parameter really changes: the switch goes
        // from off to on, and 0.2 is -80 + 0.2 x 70 = -66 dB instead of -50.
        parameter.setValueNotifyingHost (touchSwitch ? 1.0f : 0.2f);
        // Offers the remaining ticks, which must not add a second result or turn the cancelled one
        // into a learned one.
        run.play ([] (int) { return -60.0f; });

        ASSERT_EQ (run.takes.size(), 1u);
        EXPECT_EQ (run.takes[0].code, GateLearner::Take::cancelled);
        EXPECT_EQ (run.takes[0].threshold, GateLearner::noThreshold);
    }

    LearningRun run;
    // Declared after the run so that it is destroyed first, while the learner it refers to still
    // exists.
    LearnGlass glass (run.learner);
    glass.setBounds (0, 0, 320, 120);
    std::vector<bool> shownChanges;
    glass.onShownChange = [&] (bool shown) { shownChanges.push_back (shown); };

    EXPECT_FALSE (glass.hitTest (10, 10)) << "a hidden glass takes no clicks";
    // Only the learner is started; the glass has to notice this and show itself.
    run.learner.start();
    EXPECT_TRUE (glass.isShown());
    EXPECT_TRUE (glass.hitTest (10, 10));
    EXPECT_EQ (glass.titleText(), juce::String (juce::CharPointer_UTF8 ("LEARN \xe2\x80\x94 STAY QUIET")));

    run.play ([] (int) { return -70.0f; }, 20);
    // While learning, a click cancels but leaves the glass up, so the player can read the message.
    test::Mouse { glass }.down ({ 100.0f, 50.0f });
    EXPECT_FALSE (run.learner.isLearning());
    EXPECT_EQ (glass.getMessage(), "CANCELLED");
    EXPECT_FALSE (glass.messageIsSuccess());
    EXPECT_EQ (glass.titleText(), "LEARN");
    EXPECT_TRUE (glass.isShown());

    // After the result a click closes the glass at once.
    test::Mouse { glass }.down ({ 100.0f, 50.0f });
    EXPECT_FALSE (glass.isShown());
    // Reported once for opening and once for closing; the step from learning to the message is no
    // change in being shown.
    EXPECT_EQ (shownChanges, (std::vector<bool> { true, false }));
}

TEST (LearnGlass, ShowsTheResultForTenSecondsThenHides)
{
    // Rounded to whole decibels, -64.4 to -64.
    EXPECT_EQ (LearnGlass::messageFor ({ 0, -64.4f }), "-64 dB");
    EXPECT_EQ (LearnGlass::messageFor ({ 1, GateLearner::noThreshold }), "NOTHING HEARD");
    EXPECT_EQ (LearnGlass::messageFor ({ 2, GateLearner::noThreshold }), "CANCELLED");

    LearningRun run;
    LearnGlass glass (run.learner);
    glass.setBounds (0, 0, 320, 120);
    run.learner.start();
    // The levels repeat -71, -70, -72, so the peak is -70 and the learned threshold -64.
    run.play ([] (int t) { return -72.0f + (float) (t % 3); });
    EXPECT_EQ (glass.getMessage(), "-64 dB");
    EXPECT_TRUE (glass.messageIsSuccess());

    juce::Image image (juce::Image::ARGB, 320, 120, true);
    {
        juce::Graphics g (image);
        // Paints with a result showing; it has to complete without failing, and no pixel is
        // checked.
        glass.paint (g);
    }

    // Starts at 1 and so runs one tick short of the limit, which leaves the glass up; the next
    // tick hides it and clears the message.
    for (int t = 1; t < LearnGlass::messageTicks; ++t)
        glass.tick();

    EXPECT_TRUE (glass.isShown());
    glass.tick();
    EXPECT_FALSE (glass.isShown());
    EXPECT_TRUE (glass.getMessage().isEmpty());
}
