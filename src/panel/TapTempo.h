#pragma once

#include "core/state/SnapshotManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

namespace tamsvik::face
{
/** The tempo caption's tap: each tap after the first sets the delay tempo
    from the mean of the last four intervals; a pause of two seconds ends the
    sequence. A whole sequence is one undo step. Message thread only. */
class TapTempo : private juce::Timer
{
public:
    /** Milliseconds, rising. */
    using Clock = std::function<double()>;

    static constexpr double longestIntervalMs = 2000.0;
    static constexpr int timeOutMs = 2000;
    static constexpr int flashMs = 110;
    static constexpr int secondRepaintMs = 120;

    /** bpm: the delay tempo parameter, whose range holds the tapped tempo; may be null. */
    TapTempo (SnapshotManager& snapshots, juce::RangedAudioParameter* bpm, Clock clock = defaultClock());
    ~TapTempo() override;

    /** True while the delay follows the tap; taps do nothing otherwise. */
    std::function<bool()> followsTap;
    /** The caption that flashes on each tap. */
    juce::Component::SafePointer<juce::Component> caption;

    void tap();
    /** Ends a running sequence: every other face click and menu does this first. */
    void end();

    bool isRunning() const noexcept { return running; }
    /** Whether the caption shows its tap flash at a time. */
    bool isFlashing (double nowMs) const noexcept { return nowMs < flashUntil; }
    const std::vector<double>& intervals() const noexcept { return gaps; }

    /** What the time-out does when it fires. */
    void timeOut() { end(); }

    static Clock defaultClock();

private:
    void timerCallback() override { timeOut(); }
    void setTempo (double bpmValue);

    SnapshotManager& snapshots;
    juce::RangedAudioParameter* bpm;
    Clock clock;
    bool running = false;
    std::vector<double> gaps;
    double lastTap = 0.0, flashUntil = 0.0;

    JUCE_DECLARE_NON_COPYABLE (TapTempo)
};

/** The tempo caption's drag: three pixels a BPM, fractions carried to the
    next move, within the tempo's range, all in the gesture the drag holds. */
class TempoDrag
{
public:
    static constexpr float pixelsPerBpm = 3.0f;

    explicit TempoDrag (juce::RangedAudioParameter* bpm);

    void start();
    void dragBy (float deltaPixels);
    void finish();
    /** Sets the tempo's default as one complete gesture. */
    void reset();

private:
    juce::RangedAudioParameter* bpm;
    float accumulated = 0.0f;
};

/** Sets a parameter in its own range as one complete host gesture. */
void setAsGesture (juce::RangedAudioParameter& parameter, float value);
} // namespace tamsvik::face
