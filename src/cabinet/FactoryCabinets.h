#pragma once

#include "cabinet/cabir/State.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

namespace tamsvik::face
{

/** One factory cabinet: "n: short name" and the parsed description. */
struct FactoryCabinet
{
    juce::String label;
    cabir::State cabinet;
    juce::String fileName, folder;   // left empty for factory entries
};

/** The twelve factory cabinets of a product kind (2 guitar, any other bass),
    built once per process and never changed; a file that does not parse is
    skipped and the numbering closes up. */
const std::vector<FactoryCabinet>& factoryCabinets (const int& kind);

/** The text of one factory cabinet preset of a kind's resource set (stem plus
    ".toml"), exactly as embedded; empty when the set has no such file. */
juce::String factoryCabinetText (int kind, const juce::String& stem);

/** The short name of a full display name: the part after the first middle dot
    and blank, else after the first ": ", else the whole name. */
std::string shortCabinetName (std::string_view fullName);

/** The value of the first name = "..." line of a raw description text. */
std::string fullCabinetName (std::string_view text);

/** Builds a list from the given file stems of a kind's resource set. */
std::vector<FactoryCabinet> buildFactoryCabinets (int kind, const std::vector<std::string>& stems);

} // namespace tamsvik::face
