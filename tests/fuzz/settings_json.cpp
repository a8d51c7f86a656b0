// "settings.json" as the settings store reads it.
#include "core/settings/SettingsJson.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto object = quorvane::appkit::settingsFromJson (text);

    if (object.getDynamicObject() != nullptr)
        quorvane::appkit::settingsToJson (object);

    return 0;
}
