// The plug-in state's bytes, as a host or a project file hands them over.
#include "core/state/StateBytes.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto tree = tamsvik::StateBytes::read (data, size);

    if (tree.isValid())
        tamsvik::StateBytes::write (tree);

    return 0;
}
