#include "panel/PendingEditBatch.h"

namespace tamsvik::face
{
namespace
{
// How soon an end that met a busy manager tries again.
constexpr int retryMs = 50;
} // namespace

PendingEditBatch::PendingEditBatch (SnapshotManager& s, int restMilliseconds) : snapshots (s), restMs (restMilliseconds)
{
}

PendingEditBatch::~PendingEditBatch()
{
    close();
}

void PendingEditBatch::note (const juce::String& parameterId, float value, const juce::String& label)
{
    if (! pending && ! endDue)
    {
        if (snapshots.isBusy())
            return;

        snapshots.beginGesture (label);
        pending = true;
    }

    values.set (juce::Identifier (parameterId), value);
    startTimer (restMs);
}

void PendingEditBatch::close()
{
    if (! pending)
        return;

    pending = false;
    stopTimer();
    values.clear();
    endDue = true;

    // A busy manager is in the middle of its own step; the end follows it shortly.
    if (! finish())
        startTimer (retryMs);
}

bool PendingEditBatch::finish()
{
    if (snapshots.isBusy())
        return false;

    endDue = false;
    snapshots.endGesture();
    return true;
}

void PendingEditBatch::timerCallback()
{
    if (pending)
    {
        close();
        return;
    }

    if (! endDue || finish())
        stopTimer();
}

} // namespace tamsvik::face
