/*
 * Copies impulse-response files from a folder or a zip archive into a root folder, within a budget
 * of bytes and files. Both routes list what they want first and then hand each file to
 * ImportBudget::write(), which checks that the target lies inside the root and puts it in place
 * only once it is complete. The budget object keeps its totals between calls, so several imports
 * can share one allowance. The last two functions turn a file name into the name shown for a
 * cabinet.
 */
#include "core/cabinets/CabinetImport.h"

#include "files/JuceFileReading.h"

namespace tamsvik
{
namespace
{
constexpr int copyBufferBytes = 16384;

struct PlannedCopy
{
    juce::File source, target;
};

/** How deep a copied folder tree is read: deeper folders are left out. */
constexpr int deepestCopiedFolder = 8;

/** Lists the audio files of a folder tree to copy: linked folders are not
    followed, the tree is read at most deepestCopiedFolder levels down, and
    the list stops at `most` files, so a dropped home or root folder is not
    read whole. */
void planFolderCopy (const juce::File& from, const juce::File& to, juce::StringArray& openFolders,
                     std::vector<PlannedCopy>& plan, int depth, size_t most)
{
    for (const auto& child : visibleChildren (from, openFolders))
    {
        // Checked for each child, so the limit also holds after a nested call has filled the plan.
        if (plan.size() >= most)
            return;

        const auto target = to.getChildFile (child.file.getFileName());

        if (child.isFolder())
        {
            // The source folder is read at depth 0, so files up to eight folders below it are
            // listed and a ninth level is not entered.
            if (depth >= deepestCopiedFolder || child.file.isSymbolicLink())
                continue;

            // openFolders holds only the chain of folders now being read: each is added before its
            // children are listed and removed afterwards.
            openFolders.add (child.resolvedFolder);
            planFolderCopy (child.file, target, openFolders, plan, depth + 1, most);
            openFolders.removeString (child.resolvedFolder);
        }
        else if (isAudioFile (child.file))
        {
            plan.push_back ({ child.file, target });
        }
    }
}

// Compares text only, so both paths have to be resolved beforehand. The separator is added so that
// "/irs" does not count "/irs2" as its content, and an empty path matches nothing.
bool isSameOrInside (const juce::String& folder, const juce::String& candidate)
{
    return folder.isNotEmpty() && candidate.isNotEmpty()
        && (candidate == folder || candidate.startsWith (folder + juce::File::getSeparatorString()));
}

/** The resolved path of a file that may not exist yet: its nearest existing
    ancestor resolved, with the rest of the path appended. */
juce::String resolvedPathOf (const juce::File& file)
{
    auto existing = file;
    juce::String rest;

    // For "/irs/new/a.wav" where only "/irs" exists, rest grows from "a.wav" to "new/a.wav" and
    // the walk stops at "/irs". At the top of the file system a folder is its own parent, which
    // ends the loop.
    while (! existing.exists() && existing.getParentDirectory() != existing)
    {
        rest = existing.getFileName() + (rest.isEmpty() ? juce::String() : juce::File::getSeparatorString() + rest);
        existing = existing.getParentDirectory();
    }

    const auto resolved = resolvedFolderPath (existing);

    // An empty result means that the path could not be resolved, and isSameOrInside() then refuses
    // it.
    if (resolved.isEmpty() || rest.isEmpty())
        return resolved;

    return resolved + juce::File::getSeparatorString() + rest;
}
} // namespace

// resolvedRoot is computed from the member, since the argument has been moved from; root therefore
// has to be declared before it. If the root does not resolve, isInsideRoot() refuses every file.
ImportBudget::ImportBudget (juce::File rootFolder, ImportLimits importLimits)
    : root (std::move (rootFolder)), resolvedRoot (resolvedFolderPath (root)), limits (importLimits)
{
}

bool ImportBudget::isInsideRoot (const juce::File& file) const
{
    if (file.isSymbolicLink())
        return false;

    const auto resolved = resolvedPathOf (file);
    // The root itself does not count as inside, so it cannot be a target.
    return resolved != resolvedRoot && isSameOrInside (resolvedRoot, resolved);
}

bool ImportBudget::write (juce::InputStream& source, const juce::File& target)
{
    if (isSpent() || ! isInsideRoot (target) || target.isDirectory())
        return false;

    // Checked again after the folders were made: before that, only the nearest existing ancestor
    // could be resolved, and now the whole parent path can.
    if (! target.getParentDirectory().createDirectory() || ! isInsideRoot (target))
        return false;

    // The bytes go to a temporary file beside the target, so a copy that fails halfway leaves an
    // existing target as it was.
    juce::TemporaryFile temporary (target);
    bool ok = false;
    juce::int64 written = 0;

    {
        // The inner block closes the stream before the temporary file takes the target's place.
        juce::FileOutputStream out (temporary.getFile(), copyBufferBytes);

        if (! out.openedOk())
            return false;

        juce::HeapBlock<char> buffer (copyBufferBytes);
        ok = true;

        while (! source.isExhausted())
        {
            const auto room = limits.maxBytes - bytesWritten - written;
            // Asks for one byte more than is left, to notice a source that is too long. With 100
            // bytes left, 101 are requested: a source of 100 fits, while one that delivers 101 is
            // refused before that block is written.
            const auto wanted = (int) juce::jmin ((juce::int64) copyBufferBytes, room + 1);
            const auto got = source.read (buffer.get(), wanted);

            if (got <= 0)
                break;

            if (got > room || ! out.write (buffer.get(), (size_t) got))
            {
                ok = false;
                break;
            }

            written += got;
        }

        // Flushing first brings out an error in the bytes still buffered, which the status then
        // shows.
        out.flush();
        ok = ok && out.getStatus().wasOk();
    }

    if (! ok || ! temporary.overwriteTargetFileWithTemporary())
    {
        // The refused bytes still count, so one oversized entry spends the budget.
        bytesWritten = juce::jmin (limits.maxBytes, bytesWritten + written);
        return false;
    }

    // A file counts only once it is in place; a refused one uses up bytes but no file.
    bytesWritten += written;
    ++filesWritten;
    return true;
}

bool ImportBudget::copy (const juce::File& source, const juce::File& target)
{
    // Copies have no size limit of their own, but a FIFO or device is never opened.
    if (files::checkFile (source, files::FileKind::impulseResponse).refusal == files::Refusal::notRegularFile)
    {
        files::reportRefusal (source, files::Refusal::notRegularFile, files::FileKind::impulseResponse);
        return false;
    }

    juce::FileInputStream in (source);
    return in.openedOk() && write (in, target);
}

juce::File uniqueChildFile (const juce::File& folder, const juce::String& name)
{
    auto candidate = folder.getChildFile (name);

    // A link whose destination is gone does not exist by the first test, yet it still occupies the
    // name.
    if (! candidate.exists() && ! candidate.isSymbolicLink())
        return candidate;

    // Splits at the first dot, so a taken "Room.v2.wav" becomes "Room 2.v2.wav", then "Room
    // 3.v2.wav". Nothing is created here, so the name is free only at the time of the call.
    const auto dot = name.indexOfChar ('.');
    const auto base = dot < 0 ? name : name.substring (0, dot);
    const auto rest = dot < 0 ? juce::String() : name.substring (dot);

    for (int n = 2;; ++n)
    {
        candidate = folder.getChildFile (base + " " + juce::String (n) + rest);

        if (! candidate.exists() && ! candidate.isSymbolicLink())
            return candidate;
    }
}

int copyIrFolder (const juce::File& from, const juce::File& to, ImportBudget& budget)
{
    const auto source = resolvedFolderPath (from);

    // A folder is not copied into itself or into one of its own subfolders. Both sides are
    // resolved, so a link cannot hide that they are the same.
    if (source.isEmpty() || isSameOrInside (source, resolvedPathOf (to)))
        return 0;

    // Everything is listed before anything is written, so the copy never sees its own output.
    std::vector<PlannedCopy> plan;
    juce::StringArray openFolders { source };
    // The plan is no longer than the files left in the budget; jmax keeps a negative count from
    // turning into a huge size_t.
    planFolderCopy (from, to, openFolders, plan, 0, (size_t) juce::jmax (0, budget.filesLeft()));

    int copied = 0;

    for (const auto& item : plan)
    {
        // Asked again before each file, as the bytes may run out before the planned files do. A
        // single file that fails is left out and the rest go on.
        if (budget.isSpent())
            break;

        if (budget.copy (item.source, item.target))
            ++copied;
    }

    return copied;
}

int importIrZip (const juce::File& zip, const juce::File& folder, ImportBudget& budget)
{
    // JUCE's archive reader opens the file, which would block on a FIFO.
    if (files::checkFile (zip, files::FileKind::archive).refusal == files::Refusal::notRegularFile)
    {
        files::reportRefusal (zip, files::Refusal::notRegularFile, files::FileKind::archive);
        return 0;
    }

    juce::ZipFile archive (zip);

    struct Entry
    {
        // The position in the archive is kept because skipped entries make it differ from the
        // position in this list.
        int index;
        juce::StringArray parts;
    };

    std::vector<Entry> entries;

    for (int i = 0; i < archive.getNumEntries(); ++i)
    {
        const auto* entry = archive.getEntry (i);
        // Some archives store backslashes; with one separator the folder test and the split below
        // work for both kinds.
        const auto name = entry->filename.replaceCharacter ('\\', '/');

        if (name.endsWithChar ('/'))
            continue;

        const auto lower = name.toLowerCase();

        if (! (lower.endsWith (".wav") || lower.endsWith (".aif") || lower.endsWith (".aiff")))
            continue;

        juce::StringArray parts;
        parts.addTokens (name, "/", {});
        bool keep = ! parts.isEmpty();

        for (auto& part : parts)
        {
            // Each part is cleaned by itself, and one unusable part drops the entry. That covers
            // "..", hidden files and the empty part that a leading or doubled slash produces.
            part = juce::File::createLegalFileName (part.trim());

            if (part.isEmpty() || part.startsWithChar ('.'))
                keep = false;
        }

        if (keep)
            entries.push_back ({ i, parts });
    }

    if (entries.empty())
        return 0;

    bool common = true;

    // True when every entry lies under the same top folder: "Pack/a.wav" with "Pack/b/c.wav"
    // qualifies, "Pack/a.wav" with "b.wav" does not.
    for (const auto& entry : entries)
        common = common && entry.parts.size() >= 2 && entry.parts[0] == entries.front().parts[0];

    const auto archiveName = zip.getFileName();
    // A shared top folder gives the import its name; otherwise the archive's name does, less its
    // last four characters, as "Pack.zip" gives "Pack". An existing folder is not merged into: the
    // next import becomes "Pack 2".
    const auto target = common ? uniqueChildFile (folder, entries.front().parts[0])
                               : uniqueChildFile (folder, juce::File::createLegalFileName (archiveName.dropLastCharacters (4)));
    int written = 0;

    for (const auto& entry : entries)
    {
        if (budget.isSpent())
            break;

        auto path = target;

        // With a shared top folder, part 0 is already the target and is skipped, or it would
        // appear twice in the path.
        for (int p = common ? 1 : 0; p < entry.parts.size(); ++p)
            path = path.getChildFile (entry.parts[p]);

        std::unique_ptr<juce::InputStream> stream (archive.createStreamForEntry (entry.index));

        if (stream != nullptr && budget.write (*stream, path))
            ++written;
    }

    return written;
}

juce::String cabFileStem (const juce::File& file)
{
    const auto stem = file.getFileNameWithoutExtension();
    int digits = 0;

    while (digits < stem.length() && juce::CharacterFunctions::isDigit (stem[digits]))
        ++digits;

    // A number that runs straight into a letter ("2x12 Room", "4x10") is part
    // of the name, not a track number in front of it.
    if (digits == 0 || digits >= stem.length() || juce::CharacterFunctions::isLetter (stem[digits]))
        return stem;

    return stem.substring (digits).trimCharactersAtStart ("-_. ");
}

juce::String cabDisplayName (const juce::File& file)
{
    // For example, "03_dark-room.wav" gives the stem "dark-room" and is shown as "dark room".
    return cabFileStem (file).replaceCharacter ('-', ' ').replaceCharacter ('_', ' ').trim();
}

} // namespace tamsvik
