// .nam model text as a capture file gives it: the loader builds every model it can.
#include "capture/model/ModelLoading.h"

#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    quorvane::nam::ModelPointer models[2];
    quorvane::nam::ModelInfo info;

    try
    {
        quorvane::nam::loadModelBytes (data, size, 2, models, info);
    }
    catch (const std::exception&)
    {
        // A refused file throws; only crashes, hangs and leaks are findings.
    }

    return 0;
}
