#pragma once

#include "cabinet/cabir/State.h"

#include <optional>
#include <string>
#include <string_view>

namespace tamsvik
{

/** The cabinet description: a cabinet choice stored as a small TOML text.
    All three operations are free of side effects and may run on any thread. */
struct CabDescription
{
    /** The description text, or an empty string when a number cannot be written. */
    static std::string write (const cabir::State& state);

    /** Parses and reads a description, with no catalog check. */
    static std::optional<cabir::State> read (std::string_view text);

    /** read(), then the box and both microphone models must be names of one cabinet catalog. */
    static std::optional<cabir::State> parse (const std::string& text);
};

} // namespace tamsvik
