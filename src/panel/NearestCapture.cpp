/*
 * Picks the capture on the store's chosen side, reads its bytes, turns a Trov container into NAM
 * text and adds a clock position for the gain control. knobClock is asked last, so an early return
 * never carries a position.
 */
#include "panel/NearestCapture.h"

#include "capture/model/TrovContainer.h"

#include <cmath>

namespace tamsvik::face
{

// Positions lie above 0 and up to 12, which leaves 0.0 free to mean that none is known.
double knobClock (const CaptureStore& store, const juce::String& entryName)
{
    if (store.knobSweep <= 0 || ! store.ready)
        return 0.0;

    for (const auto& entry : store.entries)
    {
        if (entry.name != entryName || std::abs (entry.offset) > 0.0005)
            continue;

        const auto found = entry.controls.find (store.gainKey);

        if (found == entry.controls.end())
            continue;

        const auto& value = found->second;

        if (value.isEmpty() || ! value.containsOnly ("0123456789."))
            continue;

        // Thirty units make one hour and the middle of the sweep points to 12. With a sweep of
        // 300, 0 gives 7, 150 gives 12 and 300 gives 5.
        auto hours = std::fmod ((value.getDoubleValue() - store.knobSweep / 2.0) / 30.0 + 12.0, 12.0);

        if (! (hours > 0.0))
            hours += 12.0;

        return hours;
    }

    return 0.0;
}

NearestCapture nearestCapture (const CaptureStore& store)
{
    NearestCapture result;

    if (store.captureCount <= 0 || ! store.ready)
        return result;

    const auto device = store.deviceIndex[store.side > 0.5f ? 1 : 0];

    if (! juce::isPositiveAndBelow (device, (int) store.entries.size()) || ! store.readBytes)
        return result;

    const auto& entry = store.entries[(size_t) device];
    const auto stem = entry.name.containsChar ('.') ? entry.name.upToLastOccurrenceOf (".", false, false) : entry.name;
    // The entry comes from a package: its name may hold separators, which must not name folders.
    result.name = juce::File::createLegalFileName (stem.replaceCharacters ("/\\", "__"));
    auto bytes = store.readBytes (entry.name);

    // A fresh result drops the name set above, whereas the failed conversion below keeps it.
    if (bytes.isEmpty())
        return {};

    const auto* data = static_cast<const uint8_t*> (bytes.getData());

    if (quorvane::nam::isTrov (data, bytes.getSize()))
    {
        const auto text = quorvane::nam::convertTrovToNam (data, bytes.getSize(), quorvane::nam::trovConversionLimit);

        // A container that does not convert is not saved as if it were a capture.
        if (text.empty())
        {
            result.failed = true;
            return result;
        }

        // The text is copied in, and data must not be used after this line.
        bytes = juce::MemoryBlock (text.data(), text.size());
    }

    result.bytes = std::move (bytes);
    result.position = knobClock (store, entry.name);
    return result;
}

} // namespace tamsvik::face
