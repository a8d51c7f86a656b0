#pragma once

#include <juce_core/juce_core.h>

namespace tamsvik::face
{

/** The multi-line JSON text of a value, laid out as juce::JSON::toString lays
    it out (two spaces a level, "\r\n" line ends, every character outside
    printable ASCII escaped), but with each double written as its shortest
    round-trip form, so the same number always reads back as the same bits
    and the text does not depend on JUCE's own formatting. */
juce::String jsonText (const juce::var& value);

/** Replaces a file with a value's JSON text as 8-bit bytes; false when the
    file could not be written (it is then left as it was). */
bool writeJsonFile (const juce::File& file, const juce::var& value);

/** Replaces a file's bytes through a temporary file beside it; false, and
    nothing touched, when the name is taken by a folder or the write fails. */
bool replaceFileBytes (const juce::File& file, const void* data, size_t size);

/** The shortest text that reads back as the same double ("2", "0.1",
    "0.30000001192092896", "1e-07"). */
juce::String shortestNumberText (double value);

} // namespace tamsvik::face
