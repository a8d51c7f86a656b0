#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <vector>

namespace tamsvik
{

/** Learns the noise gate's threshold from three seconds of silence: it
    watches the gate's input level, takes the loudest reading of the noise
    after half a second of settling and sets ids::gateThreshold 6 dB above it,
    with ids::gateOn switched on, each as one complete gesture.

    Message thread only; the level is an atomic that the audio thread writes. */
class GateLearner : private juce::Timer
{
public:
    /** How a run ended. */
    struct Take
    {
        enum Code { learned = 0, nothingHeard = 1, cancelled = 2 };

        int code = cancelled;
        /** The learned threshold in dB; noThreshold when none. */
        float threshold = noThreshold;
    };

    static constexpr float noThreshold = -999.0f;
    static constexpr float margin = 6.0f;
    /** A peak below this is no noise worth gating. */
    static constexpr float quietestPeak = -75.0f;
    static constexpr int runTicks = 90;

    GateLearner (juce::RangedAudioParameter& gateOn, juce::RangedAudioParameter& gateThreshold,
                 const std::atomic<float>& levelDb);
    ~GateLearner() override;

    /** Starts a run (again, when one is running). */
    void start();
    /** Ends a running run with "cancelled"; nothing when idle. */
    void cancel();

    /** One 30 Hz step of the run; the timer calls it. */
    void tick();

    bool isLearning() const noexcept { return learning; }
    int ticksDone() const noexcept { return ticks; }
    float peakDb() const noexcept { return peak; }
    const std::vector<float>& readings() const noexcept { return levels; }

    /** The threshold a peak gives: 6 dB above it, within the gate's range. */
    float thresholdFor (float peakDb) const noexcept;

    /** Reads the level from another atomic from the next tick on (a test's feed). */
    void listenTo (const std::atomic<float>& levelDb) noexcept { level = &levelDb; }

    std::function<void()> onStart;
    std::function<void (Take)> onResult;
    /** Runs the writes of a learned result; the owner sets it to make them
        one undo step. Unset, they are written as they are. */
    std::function<void (const std::function<void()>& write)> writeLearned;

private:
    void timerCallback() override;
    void finish (Take take);
    bool userTookOver() const;

    juce::RangedAudioParameter& gateOn;
    juce::RangedAudioParameter& gateThreshold;
    juce::ParameterAttachment onAttachment, thresholdAttachment;
    const std::atomic<float>* level;

    bool learning = false;
    int ticks = 0;
    float peak = -120.0f;
    float startOn = 0.0f, startThreshold = 0.0f;
    std::vector<float> levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GateLearner)
};

} // namespace tamsvik
