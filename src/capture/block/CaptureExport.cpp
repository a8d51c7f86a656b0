#include "capture/block/CaptureExport.h"

#include "capture/block/CapturedBlock.h"
#include "capture/model/TrovContainer.h"

#include <cmath>

namespace tamsvik::core
{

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

        auto hours = std::fmod ((value.getDoubleValue() - store.knobSweep / 2.0) / 30.0 + 12.0, 12.0);

        if (! (hours > 0.0))
            hours += 12.0;

        return hours;
    }

    return 0.0;
}

CaptureExport nearestCapture (const CaptureStore& store)
{
    CaptureExport result;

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

        bytes = juce::MemoryBlock (text.data(), text.size());
    }

    result.bytes = std::move (bytes);
    result.clockHours = knobClock (store, entry.name);
    return result;
}

CaptureStore captureStoreOf (const CapturedBlock& block)
{
    CaptureStore store;
    const auto& loader = block.getLoader();
    auto pack = block.selectedDevice();

    if (pack == nullptr || ! loader.isRigLoaded() || block.isSilenced())
        return store;

    const auto& files = loader.stage().models.modelFiles;
    const auto& point = loader.operatingPoint();
    const auto& slots = loader.slotResults();

    store.ready = true;
    store.captureCount = (int) files.size();
    store.deviceIndex = { slots.fileA, slots.fileB };
    store.side = (float) slots.mix;
    store.gainKey = juce::String::fromUTF8 (point.name.c_str());
    store.knobSweep = store.gainKey.isNotEmpty() && point.maximum > 0 ? driveKnobDegrees : 0;

    for (const auto& file : files)
    {
        CaptureStore::Entry entry;
        entry.name = juce::String::fromUTF8 (file.file.c_str());

        for (const auto& [key, value] : file.settings)
        {
            const auto name = juce::String::fromUTF8 (key.c_str());
            auto setting = juce::String::fromUTF8 (value.c_str());

            // The gain is captured on its own scale (0 .. the point's maximum);
            // the clock reads it where the DRIVE knob points at that setting.
            if (store.knobSweep > 0 && name == store.gainKey && setting.isNotEmpty() && setting.containsOnly ("0123456789."))
                setting = juce::String (setting.getDoubleValue() * driveKnobDegrees / point.maximum);

            entry.controls[name] = setting;
        }

        store.entries.push_back (std::move (entry));
    }

    store.readBytes = [pack] (const juce::String& name) { return device::readPackageEntry (*pack, name); };
    return store;
}

} // namespace tamsvik::core
