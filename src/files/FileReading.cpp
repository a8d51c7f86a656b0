/*
 * Reads whole files under a size limit set by their kind, and words the refusals. A path is first
 * checked by name, then opened and checked again through the descriptor, and the limit is enforced
 * once more while reading, since the file may change between these steps. Failures travel as a
 * Refusal value, which the message functions turn into text. Reporting remembers what it has said
 * in a set shared by all callers behind a mutex.
 */
#include "files/FileReading.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tamsvik::files
{
namespace
{
// Shared by the check by name and the check on the open file, so both apply the same rule. A file
// of exactly the limit passes.
Refusal refusalOf (const struct stat& info, FileKind kind) noexcept
{
    if (! S_ISREG (info.st_mode))
        return Refusal::notRegularFile;

    return (std::uint64_t) info.st_size > maxBytesOf (kind) ? Refusal::tooLarge : Refusal::none;
}

// Closes the descriptor on every way out of the read, and does nothing when opening failed and the
// handle is negative.
class Descriptor
{
public:
    explicit Descriptor (int fd) noexcept : handle (fd) {}
    ~Descriptor()
    {
        if (handle >= 0)
            ::close (handle);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const noexcept { return handle; }

private:
    int handle;
};

std::string fileNameOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string sizeText (std::uint64_t bytes)
{
    constexpr std::uint64_t kib = 1024, mib = kib * 1024;
    // Whole mebibytes are printed as such. The capture limit of 64 MiB plus 4 KiB is not a whole
    // number of them, so it reads "65540 KiB".
    return bytes % mib == 0 ? std::to_string (bytes / mib) + " MiB" : std::to_string (bytes / kib) + " KiB";
}
} // namespace

FileCheck checkFile (const std::string& path, FileKind kind)
{
    struct stat info {};

    // With an empty path stat is not called and errno may be left from earlier, but the test for
    // emptiness gives missing either way.
    if (path.empty() || ::stat (path.c_str(), &info) != 0)
        return { errno == ENOENT || errno == ENOTDIR || path.empty() ? Refusal::missing : Refusal::unreadable, 0 };

    return { refusalOf (info, kind), (std::uint64_t) info.st_size };
}

FileBytes readFile (const std::string& path, FileKind kind)
{
    FileBytes result;
    // Turns down what is not a regular file before it is opened, as opening a device can have
    // effects of its own.
    const auto check = checkFile (path, kind);

    if (! check.ok())
    {
        result.refusal = check.refusal;
        return result;
    }

    // Not blocking: should the name have become a FIFO since the look, opening
    // it returns at once, and the second look below refuses it.
    const Descriptor fd (::open (path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};

    if (fd.get() < 0 || ::fstat (fd.get(), &info) != 0)
    {
        result.refusal = Refusal::unreadable;
        return result;
    }

    // Looks at the file actually opened, which may not be the one the name led to a moment ago.
    if ((result.refusal = refusalOf (info, kind)) != Refusal::none)
        return result;

    const auto limit = maxBytesOf (kind);

    try
    {
        // The reported size is only a first guess. A 100-byte file fills the buffer, which then
        // grows so that the next read can return 0 and show the end. Growing before each read on a
        // full buffer also matters because a read of zero bytes would look like the end of the
        // file.
        result.bytes.resize ((size_t) info.st_size);
        size_t filled = 0;

        for (;;)
        {
            // One byte beyond the limit shows a file that grew past it.
            if (filled == result.bytes.size())
                result.bytes.resize ((size_t) std::min<std::uint64_t> (limit + 1, filled + 65536));

            const auto got = ::read (fd.get(), result.bytes.data() + filled, result.bytes.size() - filled);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                // Drops what was read so far, so a refusal doesn't carry part of a file.
                result = {};
                result.refusal = Refusal::unreadable;
                return result;
            }

            if (got == 0)
                break;

            filled += (size_t) got;

            if (filled > limit)
            {
                result = {};
                result.refusal = Refusal::tooLarge;
                return result;
            }
        }

        // Cuts off the spare room added while looking for the end.
        result.bytes.resize (filled);
    }
    catch (const std::bad_alloc&)
    {
        // A file that memory cannot hold is reported as too large, even when it is within its
        // kind's limit.
        result = {};
        result.refusal = Refusal::tooLarge;
        return result;
    }

    result.refusal = Refusal::none;
    return result;
}

// Walks the text one sequence at a time and stops at the first bad one. Empty text is well formed.
bool isWellFormedUtf8 (const char* data, size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto lead = p[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The length of the sequence, and the range its second byte must lie in.
        size_t length = 0;
        // The narrowed ranges rule out overlong forms (after e0 and f0), surrogates (after ed) and
        // values above U+10FFFF (after f4). So e0 80 80 fails, as 80 is below a0.
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else                                   return false;

        // The length is tested first, so a sequence cut off by the end of the data is refused
        // without reading past it.
        if (size - i < length || p[i + 1] < low || p[i + 1] > high)
            return false;

        for (size_t k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xbf)
                return false;

        i += length;
    }

    return true;
}

std::string refusalReason (Refusal refusal, FileKind kind)
{
    switch (refusal)
    {
        case Refusal::none:           return {};
        case Refusal::missing:        return "it does not exist";
        case Refusal::notRegularFile: return "it is not a regular file";
        case Refusal::tooLarge:
            return "it is larger than " + sizeText (maxBytesOf (kind)) + ", the most a " + describe (kind) + " may hold";
        case Refusal::unreadable:     return "it could not be opened";
    }

    return {};
}

std::string refusalMessage (const std::string& path, Refusal refusal, FileKind kind)
{
    if (refusal == Refusal::none)
        return {};

    // Names the file without its folders; the report to the error stream adds the full path.
    return "\"" + fileNameOf (path) + "\" was not read: " + refusalReason (refusal, kind) + ".";
}

// Returns true only when it printed. The same path refused for another reason is reported again,
// but a different kind alone does not count as new.
bool reportRefusal (const std::string& path, Refusal refusal, FileKind kind)
{
    static std::mutex lock;
    static std::set<std::pair<std::string, Refusal>> said;

    if (refusal == Refusal::none)
        return false;

    {
        // Held just for the lookup and insertion, so the slower output happens outside the lock.
        const std::lock_guard<std::mutex> guard (lock);

        if (! said.emplace (path, refusal).second)
            return false;
    }

    std::cerr << refusalMessage (path, refusal, kind) << " (" << path << ")" << std::endl;
    return true;
}

} // namespace tamsvik::files
