// A preset file's text, as the preset menu reads it.
#include "core/presets/Presets.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto tree = tamsvik::channels::stateTreeFromXml (text);

    if (tree.isValid())
        tree.toXmlString();

    return 0;
}
