#pragma once

#include "files/FileKinds.h"

#include <cstdint>
#include <string>

namespace tamsvik::files
{

/** Why a file was not read. */
enum class Refusal
{
    none,
    missing,        ///< nothing of that name
    notRegularFile, ///< a folder, FIFO, device or socket, after links are followed
    tooLarge,       ///< above its kind's limit
    unreadable      ///< it could not be opened or read
};

/** What a look at a file found, before anything opens it. */
struct FileCheck
{
    Refusal refusal = Refusal::missing;
    std::uint64_t size = 0;

    bool ok() const noexcept { return refusal == Refusal::none; }
};

/** A whole file's bytes, or why there are none. */
struct FileBytes
{
    std::string bytes;
    Refusal refusal = Refusal::missing;

    bool ok() const noexcept { return refusal == Refusal::none; }
};

/** Looks at a file without opening it: a regular file once links are
    followed, within its kind's limit. */
FileCheck checkFile (const std::string& path, FileKind kind);

/** Reads a whole file that passes checkFile. A FIFO, device or socket is never
    opened for reading, so nothing here can block, and no more than the limit
    is ever held, even for a file that grows while it is read. */
FileBytes readFile (const std::string& path, FileKind kind);

/** Whether bytes are well-formed UTF-8: no overlong forms, surrogates or
    code points past U+10FFFF, no cut-off sequence. JUCE's own check lets
    overlong forms through, after which its string functions miscount. */
bool isWellFormedUtf8 (const char* data, size_t size) noexcept;

/** Why, as a clause: "it is not a regular file". */
std::string refusalReason (Refusal refusal, FileKind kind);

/** A sentence for the user: "trap.nam" was not read: it is not a regular file. */
std::string refusalMessage (const std::string& path, Refusal refusal, FileKind kind);

/** Writes the refusal's message to the log (standard error) the first time
    this file is refused for this reason in the process; false when it was
    already said. */
bool reportRefusal (const std::string& path, Refusal refusal, FileKind kind);

} // namespace tamsvik::files
