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
        Reads the file even when the lock cannot be had. */
    juce::var read (const juce::Identifier& key, const juce::var& fallback) const;

    /** Changes the stored object; false when the lock, the folder or the write
        fails, and then the file stays as it was. An existing file that holds
        no JSON object is first kept as "settings.json.bad". */
    bool set (std::function<void (juce::var& object)> modify);
    bool set (const juce::Identifier& key, const juce::var& value);

    /** How long a reader or writer waits for the lock. */
    static constexpr int lockTimeoutMs = 2000;

private:
    juce::var readObject() const;

    juce::String makerFolder { "Velmora" };
    juce::String productSubPath;
    juce::File baseFolder;
    juce::File file;
    mutable FileLock fileLock;
};

} // namespace quorvane::appkit
