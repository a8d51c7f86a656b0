#pragma once

#include "core/Product.h"
#include "core/settings/SettingsLock.h"

#include <functional>

namespace quorvane::appkit
{

/** The product's "settings.json", shared by every instance of the product on
    the computer. Every read and write holds the settings lock, and a write is
    a locked read-modify-write of the whole file, so instances never lose each
    other's keys. Writes go through a temporary file and a rename, so the file
    on disk is always whole. */
class SettingsStore
{
public:
    /** A store on `baseFolder` / "Velmora" / "Amps/<display name>" / "settings.json";
        an empty base folder means the user's application-data folder. */
    explicit SettingsStore (const juce::String& buildName, juce::File baseFolder = {});

    /** The process-wide store of a product, created on first use. */
    static SettingsStore& forProduct (const juce::String& buildName);
    static SettingsStore& forProduct (const tamsvik::Product& product) { return forProduct (juce::String (product.name)); }

    juce::File path() const { return file; }
    juce::String lockName() const;

    /** The key's value, or `fallback` when the file lacks it or cannot be read.
        Reads the file even when the lock cannot be had. A file that is no
        JSON object, too large or no regular file is kept beside itself as
        "settings.json.damaged", and the defaults are used. */
    juce::var read (const juce::Identifier& key, const juce::var& fallback) const;

    /** Changes the stored object; false when the lock, the folder or the write
        fails, and then the file stays as it was. */
    bool set (std::function<void (juce::var& object)> modify);
    bool set (const juce::Identifier& key, const juce::var& value);

    /** How long a reader or writer waits for the lock. */
    static constexpr int lockTimeoutMs = 2000;

private:
    /** The stored object, or an empty one; writable becomes false when a damaged file could not be set aside. */
    juce::var readObject (bool* writable = nullptr) const;

    juce::String makerFolder { "Velmora" };
    juce::String productSubPath;
    juce::File baseFolder;
    juce::File file;
    mutable FileLock fileLock;
};

} // namespace quorvane::appkit
