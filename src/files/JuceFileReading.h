#pragma once

#include "files/FileReading.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace tamsvik::files
{

/** The reading of FileReading.h on JUCE's types, for the libraries that use them. */
inline std::string pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

inline FileCheck checkFile (const juce::File& file, FileKind kind)
{
    return checkFile (pathOf (file), kind);
}

inline FileBytes readFile (const juce::File& file, FileKind kind)
{
    return readFile (pathOf (file), kind);
}

/** Bytes from outside as text: empty unless they are well-formed UTF-8, since
    JUCE's string functions run past the end of a broken or overlong sequence. */
inline juce::String utf8TextOf (const char* data, size_t size)
{
    if (data == nullptr || size == 0 || size > (size_t) std::numeric_limits<int>::max() || ! isWellFormedUtf8 (data, size))
        return {};

    return juce::String::fromUTF8 (data, (int) size);
}

/** The bytes as text, as utf8TextOf; empty for a refused file. */
inline juce::String textOf (const FileBytes& read)
{
    return utf8TextOf (read.bytes.data(), read.bytes.size());
}

inline juce::MemoryBlock blockOf (const FileBytes& read)
{
    return { read.bytes.data(), read.bytes.size() };
}

inline juce::String refusalMessage (const juce::File& file, Refusal refusal, FileKind kind)
{
    return juce::String::fromUTF8 (refusalMessage (pathOf (file), refusal, kind).c_str());
}

inline juce::String refusalReasonText (Refusal refusal, FileKind kind)
{
    return juce::String::fromUTF8 (refusalReason (refusal, kind).c_str());
}

inline bool reportRefusal (const juce::File& file, Refusal refusal, FileKind kind)
{
    return reportRefusal (pathOf (file), refusal, kind);
}

/** Reads a whole file into a block; a refusal other than a missing file is
    told once in the log. False, with the block empty, for any refusal. */
inline bool readReportingRefusal (const juce::File& file, FileKind kind, juce::MemoryBlock& block)
{
    const auto read = readFile (file, kind);
    block.reset();

    if (! read.ok())
    {
        if (read.refusal != Refusal::missing)
            reportRefusal (file, read.refusal, kind);

        return false;
    }

    block = blockOf (read);
    return true;
}

/** Whether a file is regular (links followed) and within its kind's limit,
    looked at without opening it; a refusal other than a missing file is told
    once in the log. For readers that open the file themselves. */
inline bool checkReportingRefusal (const juce::File& file, FileKind kind)
{
    const auto check = checkFile (file, kind);

    if (! check.ok() && check.refusal != Refusal::missing)
        reportRefusal (file, check.refusal, kind);

    return check.ok();
}

} // namespace tamsvik::files
