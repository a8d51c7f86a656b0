// "standalone.settings" and "update.settings": the check before JUCE's
// property file reads them, then the reads the programs make of a sound file.
#include "core/settings/DamagedSettings.h"
#include "core/state/StateBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <unistd.h>

namespace
{
// The process id in the name keeps fuzzers running side by side from overwriting each other's
// settings file.
juce::File fuzzFolder()
{
    static const auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("settings-fuzz-" + juce::String (getpid()));
        f.createDirectory();
        return f;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    constexpr size_t largestState = size_t (64) * 1024 * 1024 + 65536;
    const auto file = fuzzFolder().getChildFile ("standalone.settings");
    file.replaceWithData (data, size);

    // Only a non-empty "filterState" has its value checked, as a base64 block of at most
    // largestState; other keys pass.
    const auto damage = tamsvik::prefs::setAsideDamagedPropertyFile (
        file, tamsvik::files::FileKind::standaloneSettings,
        [] (const juce::String& key, const juce::String& value)
        { return key != "filterState" || value.isEmpty() || tamsvik::StateBytes::isSoundBase64Block (value, largestState); });

    if (damage.isEmpty())
    {
        juce::PropertiesFile::Options options;
        // Keeps the properties object from writing to the file under test.
        options.doNotSave = true;
        juce::PropertiesFile properties (file, options);

        for (const auto& key : properties.getAllProperties().getAllKeys())
            properties.getXmlValue (key);

        juce::MemoryBlock state;
        tamsvik::StateBytes::decodeBase64Block (properties.getValue ("filterState"), largestState, state);
    }

    // Each input starts from an empty folder, whatever the check left beside the file. The folder
    // has to be made again here, because the static in fuzzFolder creates it only on the first
    // call.
    fuzzFolder().deleteRecursively();
    fuzzFolder().createDirectory();
    return 0;
}
