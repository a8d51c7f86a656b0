/*
 * Turns stored settings into checked in-memory preferences, and reads preset set names from a text
 * file. Each cached preference has a static cache inside its function: a product's first call
 * reads the settings store and corrects the value, later calls reach the same cell. Callers given
 * a pointer or reference share that cell, so a change made through it shows at once.
 */
#include "core/prefs/Preferences.h"

#include "core/settings/SettingsStore.h"
#include "files/JuceFileReading.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace tamsvik::prefs
{
namespace
{
/** One process-wide cell per product, filled from the settings file on first use. */
template <typename Value>
class PreferenceCache
{
public:
    // The mutex also covers the settings read, so two threads asking for a new product read it
    // once. It is not recursive: the reader must not call get on the same cache.
    template <typename ReadFn>
    Value& get (const juce::String& productName, ReadFn&& readFromSettings)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto& cell = cells[productName];

        if (cell == nullptr)
            cell = std::make_unique<Value> (readFromSettings (quorvane::appkit::SettingsStore::forProduct (productName)));

        return *cell;
    }

private:
    std::mutex mutex;
    std::map<juce::String, std::unique_ptr<Value>> cells;
};

bool isNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool();
}
} // namespace

int snapReferenceHz (int hz)
{
    static constexpr int candidates[] = { 432, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445 };
    int choice = 440;

    // The strict comparison leaves a tie with the earlier candidate: 434 is 2 away from both 432
    // and 436 and gives 432.
    for (auto candidate : candidates)
        if (std::abs (hz - candidate) < std::abs (hz - choice))
            choice = candidate;

    return choice;
}

int snapFloorDb (double d)
{
    // At -75 both distances are 5, the strict test fails and -80 is chosen. NaN fails every
    // comparison and also gives -80.
    int choice = std::abs (d + 70) < std::abs (d + 80) ? -70 : -80;

    for (auto candidate : { -60, -50 })
        if (std::abs (d - candidate) < std::abs (d - choice))
            choice = candidate;

    return choice;
}

int tunerDisplayFrom (const juce::var& stored)
{
    // The double comparison rejects fractions: 1.4 casts to the int 1 but is not 1.0, so it gives
    // 0.
    return isNumber (stored) && (int) stored == 1 && (double) stored == 1.0 ? 1 : 0;
}

std::atomic<bool>* litByGuitar (const juce::String& productName, bool defaultValue)
{
    static PreferenceCache<std::atomic<bool>> cache;
    // The default counts only on a product's first call; later calls get the existing cell
    // whatever they pass.
    return &cache.get (productName, [defaultValue] (auto& store)
    {
        const auto stored = store.read (keys::litByGuitar, defaultValue);
        return isNumber (stored) ? (bool) stored : defaultValue;
    });
}

int tunerFloorDb (const juce::String& productName)
{
    static PreferenceCache<int> cache;
    return cache.get (productName, [] (auto& store)
    {
        const auto stored = store.read (keys::tunerFloorDb, -60);
        return snapFloorDb (isNumber (stored) ? (double) stored : -60.0);
    });
}

int* tunerReferenceHzSlot (const juce::String& productName)
{
    static PreferenceCache<int> cache;
    return &cache.get (productName, [] (auto& store)
    {
        const auto stored = store.read (keys::tunerReferenceHz, 440);
        const auto hz = isNumber (stored) ? (double) stored : 440.0;
        // Clamping before lround keeps the result within int: 1e12 becomes 1000000 and snaps to
        // 445, while NaN or infinity gives 440.
        return snapReferenceHz (std::isfinite (hz) ? (int) std::lround (juce::jlimit (-1.0e6, 1.0e6, hz)) : 440);
    });
}

int tunerReferenceHz (const juce::String& productName)
{
    return *tunerReferenceHzSlot (productName);
}

int& tunerDisplay (const juce::String& productName)
{
    static PreferenceCache<int> cache;
    return cache.get (productName, [] (auto& store) { return tunerDisplayFrom (store.read (keys::tunerDisplay, 0)); });
}

const juce::String& tunerTuningId (const juce::String& productName)
{
    static PreferenceCache<juce::String> cache;
    return cache.get (productName, [] (auto& store)
    {
        const auto stored = store.read (keys::tunerTuning, juce::String());
        return stored.isString() ? stored.toString() : juce::String();
    });
}

} // namespace tamsvik::prefs

namespace tamsvik
{

juce::StringArray readPresetSets (const juce::File& factoryFolder, const juce::String& productName)
{
    const auto file = factoryFolder.getChildFile ("sets").getChildFile (productName + ".txt");
    juce::StringArray lines, names;
    juce::MemoryBlock text;
    files::readReportingRefusal (file, files::FileKind::setList, text);
    lines.addLines (text.toString());

    for (auto line : lines)
    {
        line = line.trim();

        // Trimming comes first, so an indented "# note" is skipped too; a "#" further along stays
        // in the name.
        if (line.isNotEmpty() && ! line.startsWithChar ('#'))
            names.add (line);
    }

    return names;
}

} // namespace tamsvik
