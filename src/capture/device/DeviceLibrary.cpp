/*
 * Builds the catalogue of captured devices when a DeviceLibrary is constructed, and reads single
 * files out of a device on request. The scan turns rig packages, rig folders and loose model files
 * into packs of one shape; these are then filtered, merged by rig id and put into display order,
 * each step working on what the one before left. File contents come through size-limited readers
 * that answer a refusal or an oversized file with an empty block, so a bad rig costs its own entry
 * and not the scan. The display step groups packs by pointers into the pack list, so a group's
 * title and labels must be settled before its packs are moved out.
 */
#include "capture/device/DeviceLibrary.h"
#include "capture/block/RigPlan.h"

#include "capture/model/TrovContainer.h"
#include "capture/rig/RigJson.h"
#include "files/JuceFileReading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace tamsvik::device
{
namespace rp = quorvane::rigplayer;

namespace
{
const juce::String packageSuffix = ".tamsvikrig.zip";
// Counted down by scanFolder: the user's folder itself is scanned with 8 left, a folder eight
// levels below it with 0, and anything deeper is not entered.
constexpr int userFolderDepth = 8;

/** Reads at most maxBytes + 1 bytes so that a stream that lies about its size cannot
    make us hold more than the limit. */
juce::MemoryBlock readBounded (juce::InputStream& stream, juce::int64 maxBytes)
{
    juce::MemoryBlock block;
    char buffer[16384];

    for (;;)
    {
        const auto got = stream.read (buffer, (int) sizeof (buffer));

        // Ends the loop at the end of the stream and also on a negative result from a failed read.
        if (got <= 0)
            break;

        // Tested before the append, so the block never grows past the limit. Exactly maxBytes
        // still passes; one byte more gives an empty block rather than a cut one, so no caller
        // parses half a file.
        if ((juce::int64) block.getSize() + got > maxBytes)
            return {};

        block.append (buffer, (size_t) got);
    }

    return block;
}

/** A whole file, at most maxBytes, through the one reading of user files: a
    FIFO or device among the captures is never opened, and says so once. */
juce::MemoryBlock readFileBounded (const juce::File& file, juce::int64 maxBytes, files::FileKind kind)
{
    juce::MemoryBlock block;

    // An oversized file is dropped whole, as in readBounded. Callers see the same empty block for
    // a refused file and for one that is too large.
    if (! files::readReportingRefusal (file, kind, block) || (juce::int64) block.getSize() > maxBytes)
        return {};

    return block;
}

/** The file of that name inside the folder, or nothing when it resolves (links included)
    outside it. */
juce::File confinedChild (const juce::File& folder, const juce::String& entryName)
{
    if (! isSafeEntryName (entryName))
        return {};

    std::error_code error;
    // The root must exist and has its own links resolved first; otherwise a rig folder reached
    // through a link would not compare as the parent of its own files.
    const auto root = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);

    if (error)
        return {};

    // The weak form accepts a path whose last parts do not exist. A missing file therefore passes
    // here and shows up as an empty block when it is read.
    const auto resolved = std::filesystem::weakly_canonical (root / entryName.toStdString(), error);

    if (error)
        return {};

    // Compared by path parts rather than by text prefix: with the root /d/Rig, a link to
    // /d/Rig2/a.nam shares the prefix but gives "../Rig2/a.nam" and is refused.
    const auto relative = resolved.lexically_relative (root);

    if (relative.empty() || relative.native().rfind ("..", 0) == 0 || relative.is_absolute())
        return {};

    return juce::File (juce::String (resolved.string()));
}

juce::String textOf (const juce::MemoryBlock& block)
{
    return files::utf8TextOf (static_cast<const char*> (block.getData()), block.getSize());
}

// The "metadata" object of a model file as flat text pairs. Unreadable, malformed or differently
// shaped files give an empty map, which addLooseModel takes as a model without details, so the
// file is still listed under its file name.
std::map<std::string, std::string> namMetadata (const juce::File& file)
{
    std::map<std::string, std::string> metadata;
    const auto bytes = readFileBounded (file, maxEntryBytes, files::FileKind::captureModel);
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // Nesting is limited on the raw text, before the parser builds a tree from it.
    if (text.empty() || ! quorvane::nam::jsonDepthWithin (text.data(), text.data() + text.size(), 128))
        return metadata;

    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test catches.
    const auto document = nlohmann::json::parse (text, nullptr, false);

    if (document.is_discarded() || ! document.is_object())
        return metadata;

    const auto found = document.find ("metadata");

    if (found == document.end() || ! found->is_object())
        return metadata;

    for (auto it = found->begin(); it != found->end(); ++it)
    {
        std::string value;

        // Values that have no plain text form under jsonValueText are kept as their JSON text, so
        // the key is not lost.
        if (! rp::jsonValueText (it.value(), value))
            value = it.value().dump();

        metadata[it.key()] = value;
    }

    return metadata;
}

std::map<std::string, std::string> trovFileMetadata (const juce::File& file)
{
    const auto bytes = readFileBounded (file, maxEntryBytes, files::FileKind::captureModel);
    return quorvane::nam::trovMetadata (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
}

// A missing key and an empty value look the same to the caller, which lets addLooseModel fall back
// with a simple emptiness test.
juce::String lookup (const std::map<std::string, std::string>& map, const char* key)
{
    const auto it = map.find (key);
    return it == map.end() ? juce::String() : juce::String::fromUTF8 (it->second.c_str());
}

juce::String fromUtf8 (const std::string& text) { return juce::String::fromUTF8 (text.c_str(), (int) text.size()); }

// Decides which of two rigs with the same id stays. A factory copy beats a user copy even when the
// user's is newer; between equals the later modification time wins. The final name comparison
// settles equal times the same way whatever order the folder listing had.
bool firstWins (const DeviceLibrary::Pack& candidate, const DeviceLibrary::Pack& kept)
{
    if (candidate.isFactory != kept.isFactory)
        return candidate.isFactory;

    if (candidate.isFactory && kept.isFactory && candidate.groups.isEmpty() != kept.groups.isEmpty())
        return ! candidate.groups.isEmpty();

    if (candidate.modified != kept.modified)
        return candidate.modified > kept.modified;

    return candidate.name.toStdString() < kept.name.toStdString();
}

// Keeps one pack per rig id. A better copy replaces the kept one in its place, so the list never
// holds two packs of the same id at any point of the loop.
std::vector<DeviceLibrary::Pack> mergeDuplicates (std::vector<DeviceLibrary::Pack> packs)
{
    std::vector<DeviceLibrary::Pack> merged;

    for (auto& pack : packs)
    {
        // Without a rig id there is nothing to match on: loose models and rigs with an empty id
        // all stay, even when several are alike.
        if (pack.isLooseModel || pack.rigId.isEmpty())
        {
            merged.push_back (std::move (pack));
            continue;
        }

        const auto same = std::find_if (merged.begin(), merged.end(), [&pack] (const DeviceLibrary::Pack& p)
                                        { return ! p.isLooseModel && p.rigId == pack.rigId; });

        if (same == merged.end())
            merged.push_back (std::move (pack));
        else if (firstWins (pack, *same))
            *same = std::move (pack);
    }

    return merged;
}

// Splits at each whitespace character and keeps the empty words, so two blanks in "Plexi  Lead"
// give "Plexi", "" and "Lead". labelMembers removes words by count, and dropping empty ones here
// would shift its positions.
juce::StringArray wordsOf (const juce::String& name)
{
    juce::StringArray words;
    juce::String word;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isWhitespace (*p))
        {
            words.add (word);
            word.clear();
        }
        else
            word += *p;
    }

    words.add (word);
    return words;
}

/** One display group: packs in their display order under a title, each with its label. */
struct DisplayGroup
{
    juce::String title;
    std::vector<const DeviceLibrary::Pack*> members;
    std::vector<juce::String> labels;
};

/** The words that all members' names share from the start (empty words kept). */
juce::StringArray sharedLeadingWords (const DisplayGroup& group)
{
    // Starts from the first member's words and shortens them against each name in turn: "Plexi 59
    // Clean" and "Plexi 59 Lead" leave "Plexi" and "59". The group must have at least one member.
    auto shared = wordsOf (group.members.front()->name);

    for (const auto* member : group.members)
    {
        const auto words = wordsOf (member->name);
        int common = 0;

        while (common < shared.size() && common < words.size() && shared[common] == words[common])
            ++common;

        shared.removeRange (common, shared.size() - common);
    }

    return shared;
}

// A group of one shares all its words with itself and is titled by its whole name. When the names
// have no first word in common, the family id stands in, then the first member's display name.
juce::String sharedTitle (const DisplayGroup& group)
{
    auto shared = sharedLeadingWords (group);
    shared.removeEmptyStrings();

    if (! shared.isEmpty())
        return shared.joinIntoString (" ");

    const auto* first = group.members.front();
    return first->familyId.isNotEmpty() ? first->familyId : first->displayName();
}

/** Members are told apart by their aliases when those are all there and all differ,
    otherwise by what their names add to the shared leading words. */
void labelMembers (DisplayGroup& group)
{
    bool aliasesDistinct = true;

    for (size_t i = 0; i < group.members.size() && aliasesDistinct; ++i)
    {
        // One missing alias, or two that differ only in case such as "Lead" and "lead", turns the
        // aliases off for the whole group, so that labels of both sorts are never mixed.
        aliasesDistinct = group.members[i]->alias.isNotEmpty();

        for (size_t j = 0; j < i && aliasesDistinct; ++j)
            aliasesDistinct = ! group.members[i]->alias.equalsIgnoreCase (group.members[j]->alias);
    }

    const auto sharedCount = sharedLeadingWords (group).size();
    group.labels.clear();

    for (const auto* member : group.members)
    {
        if (aliasesDistinct)
        {
            group.labels.push_back (member->alias);
            continue;
        }

        auto rest = wordsOf (member->name);
        rest.removeRange (0, sharedCount);
        rest.removeEmptyStrings();
        // A member called just "Plexi 59" beside "Plexi 59 Lead" has nothing left after the shared
        // words; it shows its full name instead of an empty label.
        group.labels.push_back (rest.isEmpty() ? member->name : rest.joinIntoString (" "));
    }
}

// Moves the members into the output, so a pack may belong to one group only, and its name must not
// be read through the group afterwards.
void appendGroup (const DisplayGroup& group, std::vector<DeviceLibrary::Pack>& packs, std::vector<DeviceLibrary::Pack>& out)
{
    for (size_t i = 0; i < group.members.size(); ++i)
    {
        // The members are const pointers into packs, so their distance from its start is the index
        // of the pack that can be changed. This holds only while packs is neither resized nor
        // reordered.
        auto& pack = packs[(size_t) (group.members[i] - packs.data())];
        pack.groupTitle = group.title;
        pack.label = group.labels[i];
        out.push_back (std::move (pack));
    }
}

void sortByTitle (std::vector<DisplayGroup>& groups)
{
    std::stable_sort (groups.begin(), groups.end(), [] (const DisplayGroup& a, const DisplayGroup& b)
                      { return compareNatural (a.title, b.title) < 0; });
}

// Rigs of one family become one group; a pack without a family id gets a group of its own.
std::vector<DisplayGroup> familyGroups (const std::vector<const DeviceLibrary::Pack*>& packs)
{
    std::vector<DisplayGroup> groups;
    // Holds indices rather than pointers, because groups may reallocate as it grows. They are
    // valid until the final sort by title, and are not used after it.
    std::map<juce::String, size_t> byFamily;

    for (const auto* pack : packs)
    {
        if (pack->familyId.isNotEmpty())
        {
            const auto found = byFamily.find (pack->familyId);

            if (found != byFamily.end())
            {
                groups[found->second].members.push_back (pack);
                continue;
            }

            byFamily[pack->familyId] = groups.size();
        }

        groups.push_back ({ {}, { pack }, {} });
    }

    for (auto& group : groups)
    {
        // The members are sorted before they are labelled, since appendGroup pairs labels and
        // members by index. Tone class comes first, so a family runs from clean to high-gain, with
        // the names in natural order inside each class.
        std::stable_sort (group.members.begin(), group.members.end(), [] (const auto* a, const auto* b)
                          {
                              if (a->toneClass != b->toneClass)
                                  return a->toneClass < b->toneClass;

                              return compareNatural (a->name, b->name) < 0;
                          });
        group.title = sharedTitle (group);
        labelMembers (group);
    }

    sortByTitle (groups);
    return groups;
}

struct FolderNode
{
    juce::String name;
    std::vector<DisplayGroup> groups;
    std::vector<FolderNode> children;
};

// Lists a folder's own devices before its sub-folders, depth first. The sort uses the titles
// stored in the groups, not the packs, which are being moved out as the walk goes on.
void listTree (FolderNode& node, std::vector<DeviceLibrary::Pack>& packs, std::vector<DeviceLibrary::Pack>& out)
{
    sortByTitle (node.groups);

    for (const auto& group : node.groups)
        appendGroup (group, packs, out);

    std::stable_sort (node.children.begin(), node.children.end(), [] (const FolderNode& a, const FolderNode& b)
                      { return compareNatural (a.name, b.name) < 0; });

    for (auto& child : node.children)
        listTree (child, packs, out);
}

// Gives three runs: factory devices, user devices lying directly in the user's folder, then the
// folder tree. Only the first two are grouped by family; the tree keeps the folders the user made.
std::vector<DeviceLibrary::Pack> displayOrder (std::vector<DeviceLibrary::Pack> packs)
{
    std::vector<const DeviceLibrary::Pack*> factory, userTop;
    FolderNode root;

    for (const auto& pack : packs)
    {
        if (pack.isFactory)
            factory.push_back (&pack);
        else if (pack.groups.isEmpty())
            userTop.push_back (&pack);
        else
        {
            // Walks down from the root again for each pack, as adding a sibling folder may move
            // the nodes in memory. A pack with the folders "Live" and "Lead" ends in root, Live,
            // Lead, with missing nodes made on the way.
            auto* node = &root;

            for (const auto& folder : pack.groups)
            {
                auto child = std::find_if (node->children.begin(), node->children.end(),
                                           [&folder] (const FolderNode& n) { return n.name == folder; });

                if (child == node->children.end())
                {
                    node->children.push_back ({ folder, {}, {} });
                    // Fetched again after the insertion, which may have invalidated the earlier
                    // iterator.
                    child = node->children.end() - 1;
                }

                node = &*child;
            }

            // Devices in folders stand alone even if they share a family id, each titled with its
            // own display name.
            DisplayGroup own { pack.displayName(), { &pack }, {} };
            labelMembers (own);
            node->groups.push_back (std::move (own));
        }
    }

    // Groups point into packs; members move out of it one by one into their final place.
    std::vector<DeviceLibrary::Pack> result;
    result.reserve (packs.size());

    for (const auto* run : { &factory, &userTop })
        for (const auto& group : familyGroups (*run))
            appendGroup (group, packs, result);

    listTree (root, packs, result);
    return result;
}
} // namespace

namespace
{
/** A value text that is a plain number gives that number; any other its position index. */
double positionValue (const std::string& text, size_t index)
{
    const auto trimmed = juce::String::fromUTF8 (text.c_str(), (int) text.size()).trim();

    // The character test keeps out words and forms that strtod would accept, such as "inf", "nan"
    // or "0x10".
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.-+eE"))
    {
        const auto s = trimmed.toStdString();
        char* end = nullptr;
        const auto v = std::strtod (s.c_str(), &end);

        // The whole text must be used up: "3-4" passes the character test, but strtod stops after
        // the 3, so the index is returned. "1e999" overflows to infinity and falls back to the
        // index too.
        if (end == s.c_str() + s.size() && std::isfinite (v))
            return v;
    }

    return (double) index;
}

/** Flags the control that the rig player makes its operating point, by the player's own rule. */
void markOperatingPoint (std::vector<DeviceLibrary::Control>& views, const std::vector<rp::RigControl>& controls)
{
    std::vector<rp::PlanControl> planControls;

    // The rule sees all the stage's controls, including those shown as switches. If it picks one
    // of these, or none, no view is flagged.
    for (const auto& control : controls)
        planControls.push_back ({ control.name, static_cast<int> (control.role), control.sweep, control.values });

    const auto point = rp::chooseOperatingPoint (planControls, {});

    for (auto& view : views)
        view.operatingPoint = ! point.name.empty() && view.name == point.name;
}

/** The values of the control at which the stage has a model file, in the control's order. */
std::vector<double> capturedPositions (const rp::RigControl& control, const std::vector<rp::ModelFile>& files)
{
    std::vector<double> captures;

    for (size_t i = 0; i < control.values.size(); ++i)
    {
        const auto& value = control.values[i];
        const bool captured = std::any_of (files.begin(), files.end(), [&] (const rp::ModelFile& file)
                                           {
                                               const auto found = file.settings.find (control.name);
                                               // Values are compared as text, so "5" and "5.0" are
                                               // different positions. With the values "0", "5",
                                               // "10" and files at "0" and "10" the result is 0 and
                                               // 10; with "Dark" and "Bright" and a file only at
                                               // "Bright" it is 1.
                                               return found != file.settings.end() && found->second == value;
                                           });

        if (captured)
            captures.push_back (positionValue (value, i));
    }

    return captures;
}
} // namespace

std::vector<DeviceLibrary::Control> knobControlsOf (const std::vector<DeviceLibrary::Stage>& stages,
                                                    bool withoutOperatingPoint)
{
    std::vector<DeviceLibrary::Control> knobs;
    const auto capture = std::find_if (stages.begin(), stages.end(), [] (const auto& stage) { return stage.kind == 0; });

    if (capture != stages.end())
        for (const auto& control : capture->controls)
            if (knobs.size() < 6 && ! (withoutOperatingPoint && control.operatingPoint))
                knobs.push_back (control);

    return knobs;
}

// Every stage of the chain gives one entry, also those without controls, so an index into the
// result is an index into the rig's chain.
std::vector<DeviceLibrary::Stage> stagesOf (const rp::RigPackage& rig)
{
    std::vector<DeviceLibrary::Stage> stages;

    for (const auto& rigStage : rig.chain)
    {
        DeviceLibrary::Stage stage;
        stage.kind = (int) rigStage.kind;

        for (const auto& control : rigStage.models.controls)
        {
            if (control.role == rp::ControlRole::gain || control.role == rp::ControlRole::generic)
            {
                DeviceLibrary::Control view;
                view.name = control.name;
                view.steps = control.sweep;
                view.defaultLabel = fromUtf8 (rp::defaultLabelOf (control));

                // A numeric control's positions are counted, not named.
                if (view.steps < 1)
                    for (const auto& value : control.values)
                        view.labels.push_back (fromUtf8 (value));

                view.captures = capturedPositions (control, rigStage.models.modelFiles);
                stage.controls.push_back (std::move (view));
            }
            else
                stage.selectors.push_back ({ control.name, control.role == rp::ControlRole::topology ? 1 : 0, control.values });
        }

        // Done before the tone stack's knobs are added, so a tone knob that has the same name as
        // the operating control is not flagged.
        markOperatingPoint (stage.controls, rigStage.models.controls);

        // The stage's tone stack follows its model controls: its knobs sit beside them.
        for (const auto& tone : rigStage.tones)
        {
            DeviceLibrary::Control view;
            view.name = tone.name;
            view.steps = tone.sweep;
            // A tone knob without a default of its own starts at its reference value. Its captures
            // stay empty, as no model file is matched against it.
            view.defaultLabel = fromUtf8 (tone.defaultValue.empty() ? tone.reference : tone.defaultValue);

            if (view.steps < 1)
                for (const auto& position : tone.positions)
                    view.labels.push_back (fromUtf8 (position.value));

            stage.controls.push_back (std::move (view));
        }

        stages.push_back (std::move (stage));
    }

    return stages;
}

int compareNatural (const juce::String& a, const juce::String& b)
{
    return a.compareNatural (b, false);
}

bool isSafeEntryName (const juce::String& entryName)
{
    if (entryName.isEmpty() || entryName.startsWithChar ('/') || entryName.startsWithChar ('\\')
        || entryName.containsChar (':') || entryName.containsChar (0))
        return false;

    // Whole parts are compared: "captures/../a.nam" is refused, while "lead..hot.nam" passes. Both
    // slash kinds separate parts, whatever the platform.
    for (const auto& part : juce::StringArray::fromTokens (entryName, "/\\", {}))
        if (part == "..")
            return false;

    return true;
}

juce::MemoryBlock readPackageEntry (const DeviceLibrary::Pack& pack, const juce::String& entryName, juce::int64 maxBytes)
{
    const auto kind = entryName == "rig.json" ? files::FileKind::rigJson : files::FileKind::captureModel;

    // Comes before the name test because a loose model is its own only file: entryName plays no
    // part in which file is opened.
    if (pack.isLooseModel)
        return readFileBounded (pack.file, maxBytes, kind);

    if (! isSafeEntryName (entryName))
        return {};

    if (pack.isZip)
    {
        // JUCE's archive reader opens the file: a FIFO would block it.
        if (! files::checkReportingRefusal (pack.file, files::FileKind::archive))
            return {};

        juce::ZipFile zip (pack.file);

        for (int i = 0; i < zip.getNumEntries(); ++i)
        {
            const auto* entry = zip.getEntry (i);

            // The first entry that matches without regard to case is the answer, and later ones of
            // the same name are not tried, even if that entry is too large or cannot be opened.
            if (entry == nullptr || ! entry->filename.equalsIgnoreCase (entryName))
                continue;

            // Rejects by the declared size before anything is unpacked; readBounded then counts
            // the bytes that really arrive.
            if (entry->uncompressedSize > maxBytes)
                return {};

            std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
            return stream != nullptr ? readBounded (*stream, maxBytes) : juce::MemoryBlock();
        }

        return {};
    }

    const auto file = confinedChild (pack.file, entryName);
    return file == juce::File() ? juce::MemoryBlock() : readFileBounded (file, maxBytes, kind);
}

DeviceLibrary::DeviceLibrary (int mode, const juce::File& factory, const juce::File& userDevices, const juce::StringArray& setList)
{
    // The set list and a depth of 0 apply to the factory folder: only listed names directly inside
    // it count. User devices need no list.
    scanFolder (factory, true, {}, 0, &setList);
    scanFolder (userDevices, false, {}, userFolderDepth, nullptr);

    // Devices of class "other" go before the merge, so such a copy cannot displace a usable one
    // with the same rig id.
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const Pack& p) { return p.gearClass == 3; }),
                   entries.end());

    entries = mergeDuplicates (std::move (entries));

    // Runs after the merge, so the class of the surviving copy alone decides whether a device
    // stays. Devices of no class stay in every mode.
    if (mode != keepAll)
        entries.erase (std::remove_if (entries.begin(), entries.end(),
                                       [mode] (const Pack& p) { return p.gearClass != mode && p.gearClass != 2; }),
                       entries.end());

    entries = displayOrder (std::move (entries));
}

void DeviceLibrary::scanFolder (const juce::File& folder, bool isFactory, const juce::StringArray& groups, int depth,
                                const juce::StringArray* setList)
{
    if (! folder.isDirectory())
        return;

    for (const auto& child : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto fileName = child.getFileName();

        // Names are matched with their extension, as they appear in the folder.
        if (setList != nullptr && ! setList->contains (fileName))
            continue;

        const bool isPackageFile = child.existsAsFile() && fileName.endsWithIgnoreCase (packageSuffix);
        const bool isRigFolder = child.isDirectory() && child.getChildFile ("rig.json").existsAsFile();

        // Tested before the descent, so a rig folder is one device and the model files inside it
        // are not listed as loose models. This also holds when its rig.json turns out to be
        // unusable.
        if (isPackageFile || isRigFolder)
        {
            addRigPack (child, isPackageFile, isFactory, groups);
            continue;
        }

        const auto extension = child.getFileExtension();

        if (child.existsAsFile() && (extension == ".nam" || extension == ".trov"))
        {
            addLooseModel (child, isFactory, groups);
            continue;
        }

        if (child.isDirectory() && depth > 0)
        {
            auto deeper = groups;
            deeper.add (fileName);
            // Each level adds its folder name to a copy of the groups, so siblings do not see each
            // other's names. displayOrder rebuilds the folder tree from these lists.
            scanFolder (child, isFactory, deeper, depth - 1, nullptr);
        }
    }
}

void DeviceLibrary::addRigPack (const juce::File& child, bool isPackageFile, bool isFactory, const juce::StringArray& groups)
{
    Pack pack;
    pack.file = child;
    pack.isZip = isPackageFile;
    pack.isFactory = isFactory;
    pack.groups = groups;
    pack.modified = child.getLastModificationTime().toMilliseconds();

    // readPackageEntry works from the pack's file and isZip, so both must be set before this call.
    const auto text = textOf (readPackageEntry (pack, "rig.json", maxRigJsonBytes));

    if (text.isEmpty())
        return;

    bool isRig = false;
    pack.rig = rp::readRigJson (text.toStdString(), &isRig);
    // Cuts at the first dot, which removes the whole double extension: "Plexi.tamsvikrig.zip"
    // becomes "Plexi". If nothing is left, the name given in the rig takes its place.
    pack.name = child.getFileName().upToFirstOccurrenceOf (".", false, false).trim();
    pack.alias = fromUtf8 (pack.rig.name).trim();
    pack.rigId = fromUtf8 (pack.rig.rigId).trim();
    pack.familyId = fromUtf8 (pack.rig.familyId).trim();

    if (pack.name.isEmpty())
        pack.name = pack.alias;

    // The first stage that is not of kind "other" sets the tone and gear class for the whole
    // device. A chain without one keeps the defaults, clean and no class.
    for (const auto& stage : pack.rig.chain)
    {
        if (stage.kind == rp::StageKind::other)
            continue;

        pack.toneClass = rp::classifyTone (stage.toneType);
        pack.gearClass = rp::classifyGear (stage.slot);
        break;
    }

    // Text that is not a rig, or a rig without stages, adds no entry; the pack is simply
    // discarded.
    if (isRig && ! pack.rig.chain.empty())
    {
        pack.key = pack.rigId;
        pack.stages = stagesOf (pack.rig);
        entries.push_back (std::move (pack));
    }
}

void DeviceLibrary::addLooseModel (const juce::File& child, bool isFactory, const juce::StringArray& groups)
{
    const auto extension = child.getFileExtension();
    const auto metadata = extension == ".nam" ? namMetadata (child) : trovFileMetadata (child);
    const auto slot = lookup (metadata, "slot");

    Pack pack;
    pack.file = child;
    pack.isLooseModel = true;
    pack.isFactory = isFactory;
    pack.groups = groups;
    pack.toneClass = rp::classifyTone (lookup (metadata, "tone_type").toStdString());
    // The "slot" entry takes precedence, and "gear_type" is used only when it is missing or empty.
    pack.gearClass = rp::classifyGear ((slot.isNotEmpty() ? slot : lookup (metadata, "gear_type")).toStdString());
    pack.name = lookup (metadata, "gear_model");

    if (pack.name.isEmpty())
        pack.name = child.getFileNameWithoutExtension();

    pack.alias = lookup (metadata, "alias").trim();

    // A loose model plays as a rig of one capture stage.
    rp::RigStage stage;
    stage.kind = rp::StageKind::nam;
    stage.kindText = "nam";
    stage.toneType = lookup (metadata, "tone_type").toStdString();
    stage.circuit = "device";
    // Uses the display name, so the name with its file name fallback and the alias must be set by
    // now.
    stage.models.displayName = pack.displayName().toStdString();
    rp::ModelFile model;
    model.file = child.getFileName().toStdString();
    stage.models.modelFiles.push_back (model);
    pack.rig.name = pack.displayName().toStdString();
    pack.rig.chain.push_back (std::move (stage));
    pack.key = child.getFileNameWithoutExtension();
    // The stage has no controls, so the view built here has no knobs or switches.
    pack.stages = stagesOf (pack.rig);

    entries.push_back (std::move (pack));
}

} // namespace tamsvik::device
