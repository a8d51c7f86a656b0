// Impulse-response files (WAV and AIFF bytes) as an import or a state brings them.
#include "cabinet/ir/IrReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    tamsvik::checkImportedIr (data, size);

    tamsvik::DecodedIr decoded;
    tamsvik::readIrFile (data, size, decoded);
    return 0;
}
