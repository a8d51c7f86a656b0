// The TOML reader, and the writer on what it read: a document it wrote must read back.
#include "cabinet/toml/Toml.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tamsvik;
    const auto parsed = TomlParser::parse (std::string_view (reinterpret_cast<const char*> (data), size));

    if (const auto* document = std::get_if<TomlDocument> (&parsed))
        if (const auto written = TomlWriter::write (*document))
            if (! std::holds_alternative<TomlDocument> (TomlParser::parse (*written)))
                std::abort();

    return 0;
}
