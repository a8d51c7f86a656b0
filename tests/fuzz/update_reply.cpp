// The update service's reply body.
#include "appkit/UpdateChecker.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The view carries the length, so the body needs no terminating zero.
    quorvane::appkit::UpdateChecker::parseServiceReply (std::string_view (reinterpret_cast<const char*> (data), size));
    return 0;
}
