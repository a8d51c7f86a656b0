/*
 * Turns taps and drags into whole-BPM values of one tempo parameter, kept within its range. The
 * first accepted tap opens a snapshot gesture that end() closes, whether called by the time-out,
 * the destructor or an outside caller. A drag holds a host gesture instead, so start() and
 * finish() must be paired around the dragBy() calls.
 */
#include "panel/TapTempo.h"

#include <cmath>
#include <numeric>

namespace tamsvik::face
{
namespace
{
constexpr size_t intervalsKept = 4;
constexpr const char* tapStepLabel = "Tap tempo";

/** Whole BPM, halves away from zero, within the tempo parameter's range. */
float wholeBpm (const juce::RangedAudioParameter& bpm, double value)
{
    const auto& range = bpm.getNormalisableRange();
    // Two taps at the same clock reading give an infinite tempo, which lands on the range's end
    // here.
    return (float) juce::jlimit ((double) range.start, (double) range.end, std::round (value));
}
} // namespace

void setAsGesture (juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

//==============================================================================
TapTempo::TapTempo (SnapshotManager& snapshotsToUse, juce::RangedAudioParameter* bpmParameter, Clock clockToUse)
    : snapshots (snapshotsToUse), bpm (bpmParameter), clock (std::move (clockToUse))
{
}

TapTempo::~TapTempo()
{
    end();
}

TapTempo::Clock TapTempo::defaultClock()
{
    return [] { return juce::Time::getMillisecondCounterHiRes(); };
}

void TapTempo::tap()
{
    if (followsTap == nullptr || ! followsTap())
        return;

    const auto now = clock();

    if (! running)
    {
        snapshots.beginGesture (tapStepLabel);
        running = true;
        gaps.clear();
    }
    else if (const auto gap = now - lastTap; gap <= longestIntervalMs)
    {
        gaps.push_back (gap);

        if (gaps.size() > intervalsKept)
            gaps.erase (gaps.begin());

        // Gaps of 500, 480 and 520 ms have a mean of 500, and 60000 / 500 gives 120 BPM.
        const auto mean = std::accumulate (gaps.begin(), gaps.end(), 0.0) / (double) gaps.size();
        setTempo (60000.0 / mean);
    }

    lastTap = now;
    flashUntil = now + flashMs;

    if (caption != nullptr)
    {
        caption->repaint();
        // The flash ends at 110 ms, so isFlashing() is false when this repaint comes at 120. The
        // captured SafePointer turns null if the caption is deleted meanwhile.
        juce::Timer::callAfterDelay (secondRepaintMs, [later = caption]
                                     {
                                         if (later != nullptr)
                                             later->repaint();
                                     });
    }

    startTimer (timeOutMs);
}

void TapTempo::setTempo (double bpmValue)
{
    if (bpm != nullptr)
        setAsGesture (*bpm, wholeBpm (*bpm, bpmValue));
}

void TapTempo::end()
{
    if (! running)
        return;

    // Cleared before endGesture(), so a nested call of end() returns at once and the gesture
    // closes only once.
    running = false;
    stopTimer();
    gaps.clear();
    snapshots.endGesture();
}

//==============================================================================
TempoDrag::TempoDrag (juce::RangedAudioParameter* bpmParameter) : bpm (bpmParameter) {}

void TempoDrag::start()
{
    accumulated = 0.0f;

    if (bpm != nullptr)
        bpm->beginChangeGesture();
}

void TempoDrag::dragBy (float deltaPixels)
{
    accumulated += deltaPixels / pixelsPerBpm;
    // Truncation treats both directions alike: 4 pixels make 1.33, so 1 BPM is applied and 0.33 is
    // carried; -4 pixels apply -1 and carry -0.33.
    const auto whole = std::trunc (accumulated);

    if (whole == 0.0f || bpm == nullptr)
        return;

    // The whole steps are spent even when the range clamps them, so dragging back from an end acts
    // without first unwinding the excess.
    accumulated -= whole;
    const auto current = std::round (bpm->convertFrom0to1 (bpm->getValue()));
    bpm->setValueNotifyingHost (bpm->convertTo0to1 (wholeBpm (*bpm, (double) current + whole)));
}

void TempoDrag::finish()
{
    if (bpm != nullptr)
        bpm->endChangeGesture();
}

void TempoDrag::reset()
{
    if (bpm == nullptr)
        return;

    bpm->beginChangeGesture();
    // The default is already normalised, so it needs no convertTo0to1().
    bpm->setValueNotifyingHost (bpm->getDefaultValue());
    bpm->endChangeGesture();
}
} // namespace tamsvik::face
