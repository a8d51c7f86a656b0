#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::appkit
{

/** Settings as JSON text: one object per file, "\n" line ends, numbers in
    their shortest exact form with at most 15 decimal places. */
juce::String settingsToJson (const juce::var& object);

/** The object a settings text holds, or an invalid var when the text is not
    one JSON object (or nests deeper than any settings file would). */
juce::var settingsFromJson (const juce::String& text);

} // namespace quorvane::appkit
