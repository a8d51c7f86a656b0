#pragma once

#include "core/cabinets/UserIrFiles.h"

namespace tamsvik
{

/** How much one import may write at most. */
struct ImportLimits
{
    juce::int64 maxBytes = juce::int64 (1) << 30;
    int maxFiles = 10000;
};

/** Counts what one import writes and refuses to go past its limits. Every
    write lands inside the root folder or nowhere. */
class ImportBudget
{
public:
    ImportBudget (juce::File rootFolder, ImportLimits limits = {});

    /** Copies a stream into `target` through a temporary file beside it, so a
        failed or refused copy leaves no partial file. False when the target
        lies outside the root, the budget is spent or writing fails. */
    bool write (juce::InputStream& source, const juce::File& target);
    bool copy (const juce::File& source, const juce::File& target);

    /** Whether `file` would be written inside the root: its folder, with links
        resolved, lies in the root and the file itself is not a link. */
    bool isInsideRoot (const juce::File& file) const;

    bool isSpent() const noexcept { return filesWritten >= limits.maxFiles || bytesWritten >= limits.maxBytes; }
    juce::int64 bytes() const noexcept { return bytesWritten; }
    int filesLeft() const noexcept { return limits.maxFiles - filesWritten; }
    int files() const noexcept { return filesWritten; }

private:
    juce::File root;
    juce::String resolvedRoot;
    ImportLimits limits;
    juce::int64 bytesWritten = 0;
    int filesWritten = 0;
};

/** folder / name, or, when that exists, "base 2.rest", "base 3.rest" ... with
    the name split at its first ".". */
juce::File uniqueChildFile (const juce::File& folder, const juce::String& name);

/** Copies the audio files of a folder tree (no size limit) into `to`,
    overwriting; returns the number copied. A source that is `to` or holds it
    is refused; linked folders are not followed and the tree is read eight
    levels down at most. */
int copyIrFolder (const juce::File& from, const juce::File& to, ImportBudget& budget);

/** Unpacks the WAV and AIFF entries of a zip archive into a new folder of
    `folder`; entries whose path has an empty or dot-led part are dropped.
    Returns the number of files written. */
int importIrZip (const juce::File& zip, const juce::File& folder, ImportBudget& budget);

/** A file name without extension and without a leading track number:
    "02-darth-genocider.wav" gives "darth-genocider"; "123.wav" stays "123",
    and "2x12 Room.wav" stays "2x12 Room" (digits followed by a letter are
    part of the name). */
juce::String cabFileStem (const juce::File& file);

/** cabFileStem with "-" and "_" read as spaces. */
juce::String cabDisplayName (const juce::File& file);

} // namespace tamsvik
