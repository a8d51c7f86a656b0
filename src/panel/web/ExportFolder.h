#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace tamsvik::face
{

/** The environment variable that names the web export's folder. */
inline constexpr const char* webExportVariable = "TAMSVIK_WEB_EXPORT";

/** The export folder a developer named, made ready: an absolute path that is
    not a file, created with its parents. Anything else is refused with one
    line to the log and gives nothing; an empty text gives nothing and logs
    nothing (no export was asked for). */
std::optional<juce::File> prepareExportFolder (const juce::String& text,
                                               const std::function<void (const juce::String&)>& log);

/** The same, writing its one line to JUCE's logger. */
std::optional<juce::File> prepareExportFolder (const juce::String& text);

} // namespace tamsvik::face
