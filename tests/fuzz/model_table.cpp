// Model tables: parsed, then every section resolved with its inheritance.
#include "cabinet/cabir/synth/ModelTable.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto table = cabir::synth::parseTable (std::string (reinterpret_cast<const char*> (data), size), { "off" });

    for (const auto& section : table.sections)
        cabir::synth::resolveSection (table, section.name);

    return 0;
}
