// A preset file's text, as the preset menu reads it.
#include "core/presets/Presets.h"
#include "files/JuceFileReading.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As the preset menu reads a file's bytes.
    const auto text = tamsvik::files::utf8TextOf (reinterpret_cast<const char*> (data), size);
    const auto tree = tamsvik::channels::stateTreeFromXml (text);

    if (tree.isValid())
        tree.toXmlString();

    return 0;
}
