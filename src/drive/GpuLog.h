#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tamsvik::lanternfell
{
/** Where a windscreen reports that its GPU view could not start: label (the
    editor's caption), GL description and message, as UTF-8 texts. */
using GpuLogSink = void (*) (const char* label, const char* glDescription, const char* message);

/** The process-wide sink that windscreens read when their context fails;
    empty until the editor installs one. */
std::atomic<GpuLogSink>& gpuLogSink() noexcept;

/** The product log writer: appends the line to "gpu.log" in the user folder of
    the product whose display name the label names. */
void writeGpuLog (const char* label, const char* glDescription, const char* message);

namespace gpulog
{
    constexpr int maxTextLength = 3000;
    constexpr juce::int64 sizeLimit = 262144;
    constexpr juce::int64 keptTail = 131072;

    /** Trimmed, line ends and tabs flattened, lines joined with " / ", at most 3000 characters and "...". */
    juce::String clean (const juce::String& text);

    /** The log line for a failure, without time stamp. */
    juce::String line (const juce::String& label, const juce::String& glDescription, const juce::String& message);

    /** The build name of the product a caption names ("Sorrelwick Amp  VST3 in Ardour"), or empty. */
    juce::String productOfLabel (const juce::String& label);

    /** Appends a time-stamped line to a log file in an existing or creatable folder,
        cutting the file to its newest half first when the line would take it past
        its limit. False when nothing could be written. */
    bool append (const juce::File& log, const juce::String& line, juce::Time now);

    /** The renderer, vendor and version of the current GL context joined by " / ", or empty. */
    juce::String describeCurrentContext();
} // namespace gpulog
} // namespace tamsvik::lanternfell
