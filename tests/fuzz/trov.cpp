// .trov containers: their metadata, their conversion to model text, and the loader.
#include "capture/model/ModelLoading.h"
#include "capture/model/TrovContainer.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Stands outside the try block, so an exception from reading metadata ends the run as a
    // finding.
    quorvane::nam::trovMetadata (data, size);

    try
    {
        quorvane::nam::convertTrovToNam (data, size, quorvane::nam::trovConversionLimit);

        // Reached only if the conversion did not throw; the loader then gets the same container
        // bytes, not the converted text.
        if (quorvane::nam::isTrov (data, size))
        {
            quorvane::nam::ModelPointer models[2];
            quorvane::nam::ModelInfo info;
            quorvane::nam::loadModelBytes (data, size, 1, models, info);
        }
    }
    catch (const std::exception&)
    {
    }

    return 0;
}
