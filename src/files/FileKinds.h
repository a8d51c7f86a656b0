#pragma once

#include <cstdint>

namespace tamsvik::files
{

/** The kinds of file the product reads from the user's and the factory
    folders. Each has one size limit, given in FileKinds.cpp. */
enum class FileKind
{
    preset,             ///< a user preset (state XML, embedded impulse responses included)
    settingsJson,       ///< "settings.json"
    updateSettings,     ///< "update.settings"
    standaloneSettings, ///< "standalone.settings" (holds the whole state in base64)
    captureModel,       ///< a loose .nam or .trov file, or one entry of a device package
    rigJson,            ///< a rig package's "rig.json"
    archive,            ///< a zipped rig package or impulse-response archive (read entry by entry)
    impulseResponse,    ///< a WAV or AIFF impulse response
    setList,            ///< the factory's list of preset sets
    artImage,           ///< a face picture
    artVector,          ///< a face drawing (SVG text)
    demoClip            ///< a factory demo clip
};

namespace detail
{
constexpr std::uint64_t kib = 1024, mib = 1024 * kib;

struct KindLimit
{
    FileKind kind;
    const char* description;
    std::uint64_t maxBytes;
};

// Every limit on a file read from the user's or the factory folders. Each is
// far above what the product writes, so only a damaged or hostile file meets it.
constexpr KindLimit limits[] = {
    // A state is at most 64 MiB; a preset writes it indented, with line ends.
    { FileKind::preset, "preset file", 80 * mib },
    { FileKind::settingsJson, "settings file", 1 * mib },
    { FileKind::updateSettings, "settings file", 64 * kib },
    // The saved state in base64 (64 MiB as 86 MiB of text) and the audio set-up.
    { FileKind::standaloneSettings, "settings file", 96 * mib },
    // The .trov converter's limit on model text, plus its header.
    { FileKind::captureModel, "capture file", 64 * mib + 4 * kib },
    { FileKind::rigJson, "rig description", 4 * mib },
    // Read through its directory, one limited entry at a time.
    { FileKind::archive, "zip archive", 1024 * mib },
    { FileKind::impulseResponse, "impulse-response file", 8 * mib },
    { FileKind::setList, "preset set list", 1 * mib },
    { FileKind::artImage, "picture", 16 * mib },
    { FileKind::artVector, "drawing", 256 * kib },
    { FileKind::demoClip, "demo clip", 64 * mib },
};

} // namespace detail

/** The largest file of a kind that is read, in bytes. */
constexpr std::uint64_t maxBytesOf (FileKind kind) noexcept
{
    for (const auto& limit : detail::limits)
        if (limit.kind == kind)
            return limit.maxBytes;

    return 0;
}

/** What the kind is called in a message, e.g. "preset file". */
constexpr const char* describe (FileKind kind) noexcept
{
    for (const auto& limit : detail::limits)
        if (limit.kind == kind)
            return limit.description;

    return "file";
}

} // namespace tamsvik::files
