// "settings.json" as the settings store reads it.
#include "core/settings/SettingsJson.h"
#include "files/JuceFileReading.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As the settings store reads a file's bytes.
    const auto text = tamsvik::files::utf8TextOf (reinterpret_cast<const char*> (data), size);
    const auto object = quorvane::appkit::settingsFromJson (text);

    if (object.getDynamicObject() != nullptr)
        quorvane::appkit::settingsToJson (object);

    return 0;
}
