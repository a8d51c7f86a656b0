#include "core/settings/UpdateStore.h"

#include "core/folders/ProductFolders.h"
#include "core/settings/DamagedSettings.h"
#include "core/settings/SettingsLock.h"

#include <map>
#include <mutex>

namespace tamsvik::prefs
{
namespace
{
const juce::String lockPrefix { "quorvane.update." };

juce::File updateFileOf (const juce::File& base, const juce::String& buildName)
{
    const auto root = base == juce::File() ? juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory) : base;
    return productFolderBelow (root, buildName).getChildFile ("update.settings");
}

/** JUCE's lock takes an absolute name as its file's path; its folder and
    file must exist, since it counts a file it cannot open as locked. */
juce::String preparedLockPath (const juce::File& lockFile)
{
    if (quorvane::appkit::ensureFolder (lockFile.getParentDirectory()) && ! lockFile.existsAsFile())
        lockFile.create();

    return lockFile.getFullPathName();
}

/** The file, once a damaged one is set aside: JUCE's property file would
    open a FIFO and read deep markup with its recursive reader. */
juce::File soundPropertyFile (const juce::File& file)
{
    tamsvik::prefs::setAsideDamagedPropertyFile (file, tamsvik::files::FileKind::updateSettings);
    return file;
}

juce::PropertiesFile::Options optionsWith (juce::InterProcessLock& lock)
{
    juce::PropertiesFile::Options options;
    options.processLock = &lock;
    return options;
}
} // namespace

UpdateStore::UpdateStore (const juce::String& buildName, juce::File baseFolder)
    : file (updateFileOf (baseFolder, buildName)),
      name (quorvane::appkit::lockNameFor (lockPrefix, file)),
      lock (preparedLockPath (quorvane::appkit::lockFileFor (lockPrefix, file))),
      propertyFile (std::make_unique<juce::PropertiesFile> (soundPropertyFile (file), optionsWith (lock)))
{
}

std::shared_ptr<UpdateStore> UpdateStore::forProduct (const juce::String& buildName)
{
    static std::mutex mutex;
    static std::map<juce::String, std::weak_ptr<UpdateStore>> stores;

    const std::lock_guard<std::mutex> guard (mutex);
    auto& slot = stores[buildName];

    if (auto live = slot.lock())
        return live;

    auto store = std::make_shared<UpdateStore> (buildName);
    slot = store;
    return store;
}

} // namespace tamsvik::prefs
