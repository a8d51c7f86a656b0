#include "core/channels/Channels.h"

#include "core/ParameterIds.h"
#include "core/prefs/Preferences.h"
#include "files/JuceFileReading.h"

#include <filesystem>

namespace tamsvik::channels
{
namespace
{
const juce::Identifier cabIrUser ("cab_ir_user"), cabIrName ("cab_ir_name"), cabIrFrom ("cab_ir_from"),
    cabinetSlot ("cabinet_slot"), cabinet ("cabinet"), channelType ("channel");

// A preset's index in its table is its index in the factory catalog of that kind.
const juce::StringArray bassCabinetPresets { "rock-03-8x10-stack", "rock-09-6x10-wall", "rock-08-4x10-crunch",
                                             "modern-02-4x10-sheen", "metal-14-2x12-torque", "punk-07-2x10-gutter",
                                             "rock-14-1x15-thump", "modern-18-1x15-extended", "punk-17-1x12-squat",
                                             "rock-17-1x12-club", "punk-19-4x6-box", "modern-13-4x6-neo" };
const juce::StringArray guitarCabinetPresets { "top12-01-4x12-selfish-gene", "top12-02-4x12-ancestors-tale",
                                               "top12-03-4x12-green-mars", "top12-04-4x12-moonbow",
                                               "top12-05-4x12-neptunes-arcs", "top12-06-2x12-red-spot",
                                               "top12-07-1x12-tiktaalik", "top12-08-1x10-beagle-2",
                                               "top12-09-4x12-titan-lakes", "top12-10-4x12-kuiper-belt",
                                               "top12-11-4x12-quantum-leap", "top12-12-4x12-superstring" };

juce::String forwardSlashes (const juce::String& path)
{
    return path.replaceCharacter ('\\', '/');
}

bool loadSmallFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    return files::readReportingRefusal (file, files::FileKind::impulseResponse, bytes);
}

bool sameFileOnDisk (const juce::File& a, const juce::File& b)
{
    std::error_code error;
    return std::filesystem::equivalent (a.getFullPathName().toStdString(), b.getFullPathName().toStdString(), error) && ! error;
}

/** Renames, via a temporary name when the target is the source itself under
    another letter case (a file system that ignores case). */
bool moveFile (const juce::File& from, const juce::File& to)
{
    if (! to.exists())
        return from.moveFileTo (to);

    const auto step = from.getSiblingFile (from.getFileName()).getNonexistentSibling (false);
    return from.moveFileTo (step) && step.moveFileTo (to);
}
} // namespace

juce::File Channels::userFolder() const
{
    return userIrFolder (host->productFolders());
}

juce::File Channels::factoryIrFolder() const
{
    return host->productFolders().factoryFolder().getChildFile ("IRs");
}

void Channels::refreshCabFiles()
{
    files.clearQuick();
    factoryCount = 0;
    irKeys.clear();

    if (channelSet->drawnCabinets)
    {
        files = {};
        return;
    }

    const auto& folders = host->productFolders();
    const auto factory = folders.factoryFolder();
    const auto factoryIrs = factoryIrFolder();
    juce::Array<juce::File> listed;

    for (const auto& line : readPresetSets (factory, folders.buildName()))
    {
        if (! line.startsWith ("IRs/"))
            continue;

        const auto file = factory.getChildFile (line);

        if (file.isAChildOf (factoryIrs) && file.existsAsFile())
            listed.add (file);
    }

    files = audioFilesIn (listed, factoryIrs);
    factoryCount = files.size();

    const auto user = userFolder();

    if (user.isDirectory())
        files.addArray (audioFilesIn (user.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::noCycles), {}));
}

Channels::AddResult Channels::addCabFiles (const juce::Array<juce::File>& chosen, ImportLimits limits)
{
    const auto before = files;
    const auto user = userFolder();
    ImportBudget budget (user, limits);
    AddResult result;

    for (const auto& item : chosen)
    {
        // An item inside the folder is already listed; one holding the folder would copy into itself.
        if (item == user || item.isAChildOf (user) || user.isAChildOf (item) || budget.isSpent())
            continue;

        if (isAudioFile (item))
        {
            if (item.getSize() > largestIrFileBytes)
                result.tooLarge.add (item.getFileName());
            else
                budget.copy (item, uniqueChildFile (user, item.getFileName()));
        }
        else if (item.isDirectory())
        {
            copyIrFolder (item, uniqueChildFile (user, item.getFileName()), budget);
        }
        else if (item.existsAsFile() && item.hasFileExtension ("zip"))
        {
            importIrZip (item, user, budget);
        }
    }

    refreshCabFiles();

    for (int i = factoryCount; i < files.size(); ++i)
    {
        if (! before.contains (files.getReference (i)))
        {
            if (result.added++ == 0)
                result.firstNew = i;
        }
    }

    return result;
}

juce::String Channels::cabRelativePath (int n) const
{
    const auto factoryIrs = factoryIrFolder();

    if (n < 0 || n >= juce::jmin (files.size(), factoryCount) || ! files.getReference (n).isAChildOf (factoryIrs))
        return {};

    return forwardSlashes (files.getReference (n).getRelativePathFrom (factoryIrs));
}

int Channels::defaultFactoryCab() const
{
    for (int i = 0; i < factoryCount; ++i)
        if (cabFileStem (files.getReference (i)).equalsIgnoreCase (channelSet->defaultCabinetStem))
            return i;

    return files.isEmpty() ? -1 : 0;
}

juce::String Channels::currentUserCabName() const
{
    const auto& state = host->parameterState().state;
    return state.getProperty (cabIrUser).toString().isNotEmpty() ? state.getProperty (cabIrName).toString() : juce::String();
}

juce::String Channels::keyOfEntry (int i)
{
    if (irKeys.size() < (size_t) files.size())
        irKeys.resize ((size_t) files.size());

    auto& key = irKeys[(size_t) i];

    if (! key)
    {
        juce::MemoryBlock bytes;
        key = loadSmallFile (files.getReference (i), bytes) ? host->impulseResponseKeyOf (bytes) : juce::String();
    }

    return *key;
}

int Channels::currentUserCab()
{
    const auto name = currentUserCabName();

    if (name.isEmpty())
        return -1;

    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            return i;

    const auto key = host->parameterState().state.getProperty (cabIrUser).toString();

    for (int i = 0; i < files.size(); ++i)
        if (keyOfEntry (i) == key)
            return i;

    return -1;
}

bool Channels::userCabFileChanged()
{
    const auto i = currentUserCab();

    if (i < 0)
        return false;

    if (files.getReference (i).getFileNameWithoutExtension() != currentUserCabName())
        return true;

    const auto key = keyOfEntry (i);
    return key.isNotEmpty() && key != host->parameterState().state.getProperty (cabIrUser).toString();
}

void Channels::noteUserCabFile (const juce::File& file)
{
    auto& state = host->parameterState().state;
    state.setProperty (cabIrName, file.getFileNameWithoutExtension(), nullptr);
    state.setProperty (cabIrFrom, forwardSlashes (file.getRelativePathFrom (userFolder())), nullptr);
}

void Channels::chooseCab (int n)
{
    if (n < 0 || n >= files.size() || n == currentUserCab())
        return;

    const auto file = files[n];
    juce::MemoryBlock bytes;

    if (! loadSmallFile (file, bytes) || ! host->isImpulseResponse (bytes))
        return;

    const auto key = host->addEmbeddedImpulseResponse (bytes);

    if (key.isEmpty())
        return;

    auto& state = host->parameterState().state;
    state.setProperty (cabIrName, file.getFileNameWithoutExtension(), nullptr);
    state.setProperty (cabIrFrom, forwardSlashes (file.getRelativePathFrom (userFolder())), nullptr);
    state.setProperty (cabIrUser, key, nullptr);
    host->nonParameterStateChanged();
}

bool Channels::renameCab (int n, const juce::String& newName)
{
    if (n < factoryCount || n >= files.size())
        return false;

    const auto file = files[n];
    const auto user = userFolder();
    const auto old = file.getFileNameWithoutExtension();
    const auto name = juce::File::createLegalFileName (newName.trim());
    const auto dot = name.lastIndexOfChar ('.');
    const auto base = dot < 0 ? name : name.substring (0, dot);

    // A dot-led name would hide the file from every list.
    if (base.isEmpty() || base.startsWithChar ('.') || ! file.existsAsFile() || file == user || ! file.isAChildOf (user))
        return false;

    const auto target = file.getSiblingFile (base + file.getFileExtension());

    if (! target.isAChildOf (user))
        return false;

    // Names compare as the file system does: a change of letter case is a real rename here.
    if (target != file)
    {
        if (target.exists() && ! sameFileOnDisk (target, file))
            return false;

        if (! moveFile (file, target))
            return false;
    }

    const auto newStem = target.getFileNameWithoutExtension();

    for (auto child : setNode())
        if (child.hasType (channelType) && child.getProperty (cabinet).toString() == old)
            child.setProperty (cabinet, newStem, nullptr);

    if (currentUserCabName() == old)
        noteUserCabFile (target);

    refreshCabFiles();
    return true;
}

bool Channels::cabOn() const
{
    return realValue (host->parameterState(), ids::cabOn, 0.0f) > 0.5f;
}

void Channels::setCabOn (bool on)
{
    if (on != cabOn())
        setParam (ids::cabOn, on ? 1.0f : 0.0f);
}

int Channels::cabinetIndex() const
{
    const auto node = setNode();
    const auto slot = node.hasProperty (cabinetSlot) ? (int) node[cabinetSlot] : rowOf (pairOf (activeChannel())).cabinetSlot;
    return juce::jlimit (0, juce::jmax (0, (int) channelSet->cabinets.size() - 1), slot);
}

std::optional<CatalogCabinet> Channels::catalogCabinet (int n) const
{
    const auto* preset = channelSet->cabinets[(size_t) n].preset;

    for (const auto& [table, kind] : { std::make_pair (&bassCabinetPresets, 1), std::make_pair (&guitarCabinetPresets, 2) })
    {
        const auto j = table->indexOf (preset);

        if (j < 0)
            continue;

        // The registry's lock is held only while the key is found, not while the catalog is read.
        const auto& key = catalogKey (kind);
        const auto catalog = host->factoryCabinets (key);

        if (j < (int) catalog.size())
            return catalog[(size_t) j];

        return std::nullopt;
    }

    return std::nullopt;
}

juce::String Channels::cabinetTitle (int n) const
{
    if (! juce::isPositiveAndBelow (n, (int) channelSet->cabinets.size()) || channelSet->cabinets[(size_t) n].preset == nullptr)
        return {};

    const auto entry = catalogCabinet (n);
    return entry ? entry->title : juce::String();
}

juce::String Channels::cabinetDescription (int n) const
{
    if (! juce::isPositiveAndBelow (n, (int) channelSet->cabinets.size()))
        return {};

    const auto& spec = channelSet->cabinets[(size_t) n];

    if (spec.preset != nullptr)
    {
        const auto entry = catalogCabinet (n);
        return entry ? entry->description : juce::String();
    }

    const auto stored = setNode().getProperty ("cabinet_slot_" + juce::String (n)).toString();

    if (host->isCabinetDescription (stored))
        return stored;

    return host->defaultCabinetDescription (spec.box, spec.flag, spec.mic != nullptr ? juce::String (spec.mic) : juce::String());
}

juce::String Channels::currentDescription()
{
    const auto from = host->parameterState().state.getProperty (cabIrFrom).toString();

    if (cachedDescription.isNotEmpty() && from == cachedFrom)
        return cachedDescription;

    cachedDescription.clear();
    return host->isCabinetDescription (from) ? from : juce::String();
}

void Channels::drawCabinet (const juce::String& description)
{
    if (! host->isCabinetDescription (description) || description == currentDescription())
        return;

    cachedFrom = host->parameterState().state.getProperty (cabIrFrom).toString();
    cachedDescription = description;
    host->requestCabSynth (description);
}

} // namespace tamsvik::channels
