/*
 * Runs a gate-learning pass of 90 timer ticks, tracks the loudest level heard in the middle of it
 * and writes a threshold derived from that peak. start() resets the state and remembers the two
 * parameters' values; each tick() of a run first checks that they have not moved, then records a
 * reading, and the last tick decides the outcome. Completion and cancellation both go through
 * finish(), which stops the timer and reports the result.
 */
#include "face/GateLearner.h"

#include "dsp/util/ApproxEqual.h"

#include <cmath>

namespace tamsvik
{
namespace
{
// At 30 ticks a second, ticks 16 to 75 count towards the peak, from half a second to two and a
// half seconds. The last 15 are recorded but cannot raise it.
constexpr int settlingTicks = 15;
constexpr int listeningTicks = 75;
constexpr float silentReading = -120.0f;

bool nearlyEqual (float a, float b) noexcept
{
    return approxEqual (a, b, 1.0e-4f, 1.0e-4f);
}
} // namespace

GateLearner::GateLearner (juce::RangedAudioParameter& onParameter, juce::RangedAudioParameter& thresholdParameter,
                          const std::atomic<float>& levelDb)
    : gateOn (onParameter),
      gateThreshold (thresholdParameter),
      // The attachments only set values as complete gestures; they follow nothing.
      onAttachment (onParameter, [] (float) {}),
      thresholdAttachment (thresholdParameter, [] (float) {}),
      level (&levelDb)
{
    levels.reserve ((size_t) runTicks);
}

GateLearner::~GateLearner()
{
    stopTimer();
}

float GateLearner::thresholdFor (float peakDb) const noexcept
{
    // Inside the threshold's own range.
    const auto& range = gateThreshold.getNormalisableRange();
    return juce::jlimit (range.start, range.end, peakDb + margin);
}

void GateLearner::start()
{
    learning = true;
    ticks = 0;
    peak = silentReading;
    levels.clear();
    startOn = gateOn.convertFrom0to1 (gateOn.getValue());
    startThreshold = gateThreshold.convertFrom0to1 (gateThreshold.getValue());
    startTimerHz (30);

    if (onStart)
        onStart();
}

void GateLearner::cancel()
{
    if (learning)
        finish ({ Take::cancelled, noThreshold });
}

bool GateLearner::userTookOver() const
{
    return ! nearlyEqual (gateOn.convertFrom0to1 (gateOn.getValue()), startOn)
        || ! nearlyEqual (gateThreshold.convertFrom0to1 (gateThreshold.getValue()), startThreshold);
}

void GateLearner::timerCallback()
{
    tick();
}

void GateLearner::tick()
{
    if (! learning)
    {
        stopTimer();
        return;
    }

    // Checked before anything is recorded or written, so a parameter moved during the run keeps
    // the user's value.
    if (userTookOver())
    {
        finish ({ Take::cancelled, noThreshold });
        return;
    }

    // A level that is not a number counts as silence, never as the peak.
    const float raw = level->load (std::memory_order_relaxed);
    const float reading = std::isfinite (raw) ? raw : silentReading;
    ++ticks;

    if (levels.size() < (size_t) runTicks)
        levels.push_back (reading);

    if (ticks > settlingTicks && ticks <= listeningTicks)
        peak = std::max (peak, reading);

    if (ticks < runTicks)
        return;

    if (peak >= quietestPeak)
    {
        const float threshold = thresholdFor (peak);
        const auto write = [this, threshold]
        {
            // The threshold goes first, so the gate does not switch on with the old one.
            thresholdAttachment.setValueAsCompleteGesture (threshold);
            onAttachment.setValueAsCompleteGesture (1.0f);
        };

        if (writeLearned)
            writeLearned (write);
        else
            write();

        finish ({ Take::learned, threshold });
    }
    else
    {
        finish ({ Take::nothingHeard, noThreshold });
    }
}

void GateLearner::finish (Take take)
{
    // Cleared before the callback, so onResult sees an idle learner and can call start() at once.
    learning = false;
    stopTimer();

    if (onResult)
        onResult (take);
}

} // namespace tamsvik
