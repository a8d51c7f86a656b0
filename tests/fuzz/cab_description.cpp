// Cabinet descriptions: a described cabinet, once written, reads back as itself.
#include "cabinet/cabir/CabDescription.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using tamsvik::CabDescription;
    const auto first = CabDescription::read (std::string_view (reinterpret_cast<const char*> (data), size));

    if (! first)
        return 0;

    // The first write settles rounding and ranges; from then on the text is fixed.
    const auto written = CabDescription::write (*first);

    if (written.empty())
        return 0;

    const auto second = CabDescription::read (written);

    if (! second || CabDescription::write (*second) != written)
        std::abort();

    return 0;
}
