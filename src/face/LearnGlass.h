#pragma once

#include "face/GateLearner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::face
{

/** The overlay that shows a gate-learning run: the level trace, the proposed
    threshold and, for ten seconds afterwards, the result. It takes clicks
    only while shown: a click cancels a run, or closes the glass after one. */
class LearnGlass : public juce::Component, private juce::Timer
{
public:
    /** Takes over the learner's onStart and onResult. */
    explicit LearnGlass (GateLearner& learner);
    ~LearnGlass() override;

    bool isShown() const noexcept { return shown; }
    const juce::String& getMessage() const noexcept { return message; }
    bool messageIsSuccess() const noexcept { return success; }
    int countdownTicks() const noexcept { return countdown; }

    /** "LEARN — STAY QUIET" while no message is shown, else "LEARN". */
    juce::String titleText() const;
    /** The message a result shows. */
    static juce::String messageFor (GateLearner::Take take);

    /** How a result's message is set in the glass: its lines and their font height. */
    struct MessageFit
    {
        juce::StringArray lines;
        float height = 0.0f;
    };
    static MessageFit fitMessage (const juce::String& text, juce::Rectangle<float> area);
    /** The title's font for a strip of a width: the title size, smaller where the strip is narrower than the text. */
    static juce::Font titleFontFor (const juce::String& title, float width);

    /** One 30 Hz step of the message countdown; the timer calls it. */
    void tick();

    std::function<void (bool)> onShownChange;

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int messageTicks = 300;

private:
    void timerCallback() override;
    void close();
    void paintTrace (juce::Graphics&, juce::Rectangle<float> area) const;
    void paintProposal (juce::Graphics&, juce::Rectangle<float> area) const;
    void paintMessage (juce::Graphics&, juce::Rectangle<float> area) const;

    GateLearner& learner;
    bool shown = false;
    juce::String message;
    bool success = false;
    int countdown = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnGlass)
};

} // namespace tamsvik::face
