/*
 * Turns a row number of the factory table into impulse response bytes, using two process-wide
 * stores. The bank holds the rows whose paths readPresetSets lists, read together at the first
 * request for a factory folder; the on-demand map holds rows that loadFactoryIr reads one at a
 * time. factoryIr looks in the bank first, then in the map, and turns to the opening cabinet when
 * a row is unavailable. It doesn't load a missing row itself, so loadFactoryIr has to succeed
 * before such a row yields bytes.
 */
#include "core/FactoryIrs.h"

#include "core/folders/ProductFolders.h"
#include "core/prefs/Preferences.h"
#include "files/JuceFileReading.h"

#include <map>
#include <mutex>
#include <vector>

namespace tamsvik
{
// A row's position is its index, and openingCabinetRow counts into this table, so inserting or
// moving a row changes what existing indices select. The number in a file name is not the index:
// 02-dark-matter.wav stands at index 21.
const std::array<FactoryIrRow, 31> factoryIrRows { {
    { "Other", "COOKIE MONSTER", "01-cookie-monster.wav", false },
    { "Other", "DARTH GENOCIDER", "02-darth-genocider.wav", false },
    { "Other", "KITTEN SLAYER", "03-kitten-slayer.wav", false },
    { "Other", "KAIJU TAMER", "04-kaiju-tamer.wav", false },
    { "Other", "ICEBURN SUICIDE", "05-iceburn-suicide.wav", false },
    { "Other", "VERTICAL LIP STABBER", "06-vertical-lip-stabber.wav", false },
    { "Other", "MANSLAUGHTER JOE", "07-manslaughter-joe.wav", false },
    { "Other", "BIG BUBBA", "08-big-bubba.wav", false },
    { "Other", "DEVILS CUNNILINGUS", "09-devils-cunnilingus.wav", false },
    { "Other", "OCTOBER 32TH", "10-october-32th.wav", false },
    { "Other", "WUMBO", "11-wumbo.wav", false },
    { "Other", "WORLD COLLIDER", "12-world-collider.wav", false },
    { "Other", "CANNIBAL CHOIR", "13-cannibal-choir.wav", false },
    { "Other", "CATHODE RAY FLESHBURN", "14-cathode-ray-fleshburn.wav", false },
    { "Other", "IMPALER JIM", "15-impaler-jim.wav", false },
    { "Other", "NACHO GUACAMOLE", "16-nacho-guacamole.wav", false },
    { "Other", "PICKLE PUNISHER", "17-pickle-punisher.wav", false },
    { "Other", "WASABI WARRIOR", "18-wasabi-warrior.wav", false },
    { "Other", "PESTO PALADIN", "19-pesto-paladin.wav", false },
    { "Other", "DON SPINACIO", "20-don-spinacio.wav", false },
    { "Other", "KILL DILL", "21-kill-dill.wav", false },
    { "Orange PPC212V", "DARK MATTER", "02-dark-matter.wav", false },
    { "Orange PPC212V", "ION CAVITY", "03-ion-cavity.wav", false },
    { "Orange PPC212V", "EVENT HORIZON", "04-event-horizon.wav", false },
    { "Orange PPC212V", "CORONAL FLARE", "06-coronal-flare.wav", false },
    { "Orange PPC212V", "BROWN DWARF", "07-brown-dwarf.wav", false },
    { "Orange PPC212V", "ACCRETION GAP", "08-accretion-gap.wav", false },
    { "Orange PPC212V", "DUST CLOUD", "09-dust-cloud.wav", false },
    { "Orange PPC212V", "BLUE SHIFT", "10-blue-shift.wav", false },
    { "Orange PPC212V", "RED GIANT", "11-red-giant.wav", false },
    { "Orange PPC212V", "PULSAR BEAM", "12-pulsar-beam.wav", false },
} };

namespace
{
// Held through a bank's first build too, so two threads asking at once don't both read the folder.
// Where both locks are needed, this one is taken before onDemandLock.
std::mutex bankLock;
std::map<juce::String, std::vector<FactoryIr>> banks;

// Separate from bankLock, so storing a loaded row needn't wait while a bank is built from disk.
std::mutex onDemandLock;
std::map<std::pair<juce::String, int>, std::shared_ptr<const juce::MemoryBlock>> onDemand;

std::shared_ptr<const juce::MemoryBlock> readRow (const juce::File& factory, int index)
{
    auto block = std::make_shared<juce::MemoryBlock>();
    const auto file = factory.getChildFile (factoryIrPath (index));

    // An empty file counts as a failed read, so a non-null block holds at least one byte.
    if (! files::readReportingRefusal (file, files::FileKind::impulseResponse, *block) || block->getSize() == 0)
        return {};

    return block;
}

juce::File factoryFolderOf (const Product& product)
{
    return ProductFolders (product.name, product.factoryRoot).factoryFolder();
}

// Banks are kept per factory folder, so products with roots of their own never share one.
const std::vector<FactoryIr>& bankOf (const Product& product)
{
    const juce::String name (product.name);
    const auto factory = factoryFolderOf (product);
    const auto key = factory.getFullPathName();

    // The caller must hold bankLock. The reference returned stays valid when other banks are
    // added, because std::map doesn't move its elements.
    if (auto found = banks.find (key); found != banks.end())
        return found->second;

    const auto listed = readPresetSets (factory, name);
    std::vector<FactoryIr> bank;

    for (int i = 0; i < (int) factoryIrRows.size(); ++i)
    {
        const auto path = factoryIrPath (i);
        const auto isListed = listed.contains (path);
        FactoryIr entry;
        // An empty list makes every row available but reads none of them here; once anything is
        // listed, unlisted rows become unavailable.
        entry.available = isListed || listed.isEmpty();

        if (isListed)
            entry.bytes = readRow (factory, i);

        bank.push_back (std::move (entry));
    }

    return banks.emplace (key, std::move (bank)).first->second;
}
} // namespace

juce::String factoryIrPath (int index)
{
    // Out-of-range indices are clamped: 29 gives "IRs/Orange PPC212V/11-red-giant.wav", and 99
    // gives the path of row 30.
    const auto& row = factoryIrRows[(size_t) juce::jlimit (0, (int) factoryIrRows.size() - 1, index)];
    return juce::String ("IRs/") + row.group + "/" + row.file;
}

bool factoryIrFits (const Product& product, int index)
{
    return juce::isPositiveAndBelow (index, (int) factoryIrRows.size())
           && factoryIrRows[(size_t) index].bass == product.isBass();
}

FactoryIr factoryIr (const Product& product, int index)
{
    const std::lock_guard<std::mutex> guard (bankLock);
    const auto& bank = bankOf (product);
    // After clamping, -1 asks for row 0 and 31 for row 30, so the fit check below can fail only on
    // the bass flag.
    index = juce::jlimit (0, (int) bank.size() - 1, index);

    if (! factoryIrFits (product, index))
        return {};

    auto entry = bank[(size_t) index];

    if (entry.bytes == nullptr)
    {
        if (entry.available)
        {
            const std::lock_guard<std::mutex> demandGuard (onDemandLock);

            if (auto found = onDemand.find ({ factoryFolderOf (product).getFullPathName(), index }); found != onDemand.end())
                entry.bytes = found->second;

            return entry;
        }

        // The substitute must suit the product's kind as well; otherwise the caller gets an empty
        // entry.
        if (index != openingCabinetRow && factoryIrFits (product, openingCabinetRow))
            return bank[(size_t) openingCabinetRow];

        return {};
    }

    return entry;
}

bool loadFactoryIr (const Product& product, int index)
{
    if (! factoryIrFits (product, index))
        return false;

    const auto factory = factoryFolderOf (product);
    // The file is read before the lock is taken, so disk access doesn't hold up lookups in the
    // map.
    auto bytes = readRow (factory, index);

    if (bytes == nullptr)
        return false;

    const std::lock_guard<std::mutex> guard (onDemandLock);
    // Loading a row again replaces its block; callers still holding the earlier one keep it alive
    // through their shared_ptr.
    onDemand[{ factory.getFullPathName(), index }] = std::move (bytes);
    return true;
}
} // namespace tamsvik
