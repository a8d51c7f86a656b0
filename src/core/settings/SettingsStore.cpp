/*
 * Keeps one product's settings as a JSON object in a single file and changes it by rewriting the
 * whole. Both read and set go through readObject, which turns a missing or damaged file into an
 * empty object. A write runs under the lock from reading to replacing the file, so no change by
 * another holder can fall in between.
 */
#include "core/settings/SettingsStore.h"

#include "core/folders/ProductFolders.h"
#include "core/settings/SettingsJson.h"
#include "core/settings/DamagedSettings.h"
#include "core/settings/SettingsLock.h"
#include "files/JuceFileReading.h"

#include <map>
#include <memory>
#include <mutex>

namespace quorvane::appkit
{
namespace
{
const juce::String lockPrefix { "quorvane.settings." };

juce::File settingsFileOf (const juce::File& base, const juce::String& maker, const juce::String& subPath)
{
    const auto root = base == juce::File() ? juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) : base;
    return root.getChildFile (maker).getChildFile (subPath).getChildFile ("settings.json");
}
} // namespace

// The path is built from the baseFolder member, as the parameter has been moved from by then; this
// relies on the members' declaration order.
SettingsStore::SettingsStore (const juce::String& buildName, juce::File base)
    : productSubPath ("Amps/" + tamsvik::productFolderName (buildName)),
      baseFolder (std::move (base)),
      file (settingsFileOf (baseFolder, makerFolder, productSubPath)),
      fileLock (lockFileFor (lockPrefix, file))
{
}

SettingsStore& SettingsStore::forProduct (const juce::String& buildName)
{
    // The mutex covers lookup and creation, so two threads asking at once get the same store.
    // Stores are not removed from the map, so the returned reference stays valid until static
    // destruction.
    static std::mutex mutex;
    static std::map<juce::String, std::unique_ptr<SettingsStore>> stores;

    const std::lock_guard<std::mutex> lock (mutex);
    auto& store = stores[buildName];

    if (store == nullptr)
        store = std::make_unique<SettingsStore> (buildName);

    return *store;
}

juce::String SettingsStore::lockName() const
{
    return lockNameFor (lockPrefix, file);
}

// The result always holds an object, so callers need no null check. writable is touched only on
// the damaged path, so the caller must set it to true beforehand.
juce::var SettingsStore::readObject (bool* writable) const
{
    const auto read = tamsvik::files::readFile (file, tamsvik::files::FileKind::settingsJson);

    // Absent is the normal first run: nothing is set aside, and writing stays allowed.
    if (read.refusal == tamsvik::files::Refusal::missing)
        return new juce::DynamicObject();

    if (read.ok())
    {
        auto parsed = settingsFromJson (tamsvik::files::textOf (read));

        if (parsed.getDynamicObject() != nullptr)
            return parsed;
    }

    // A hand-edited file with a typo still holds the user's keys: keep it aside.
    tamsvik::prefs::keepAsDamaged (file, read.ok() ? juce::String ("it holds no JSON object")
                                                   : tamsvik::files::refusalReasonText (read.refusal, tamsvik::files::FileKind::settingsJson));

    // Kept nowhere, it must not be written over.
    if (writable != nullptr)
        *writable = ! file.exists() && ! file.isSymbolicLink();

    return new juce::DynamicObject();
}

juce::var SettingsStore::read (const juce::Identifier& key, const juce::var& fallback) const
{
    // Only the file access needs the lock; the parsed object belongs to this call alone.
    juce::var object;

    {
        const ScopedSettingsLock lock (fileLock, lockTimeoutMs);
        object = readObject();
    }

    auto* properties = object.getDynamicObject();
    // Asks for presence, not for a value: a key stored as null returns that null, not the
    // fallback.
    return properties->hasProperty (key) ? properties->getProperty (key) : fallback;
}

bool SettingsStore::set (std::function<void (juce::var& object)> modify)
{
    const ScopedSettingsLock lock (fileLock, lockTimeoutMs);

    if (! lock.isLocked())
        return false;

    bool writable = true;
    auto object = readObject (&writable);

    if (! writable)
        return false;

    // Runs with the lock held, so modify must not call read or set on this store: their release
    // would drop the file lock too early. An empty function rewrites the object unchanged.
    if (modify)
        modify (object);

    if (! ensureFolder (file.getParentDirectory()))
        return false;

    // Lies beside the target, so that it can take its place by a rename, and is deleted on the
    // early returns below.
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        const auto text = settingsToJson (object);

        if (! out.write (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return false;

        // The stream buffers, so a full disk may show only here; the status is checked before the
        // old file is replaced.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool SettingsStore::set (const juce::Identifier& key, const juce::var& value)
{
    // Capturing by reference is enough, as the function runs before set returns.
    return set ([&key, &value] (juce::var& object)
    {
        if (auto* properties = object.getDynamicObject())
            properties->setProperty (key, value);
    });
}

} // namespace quorvane::appkit
