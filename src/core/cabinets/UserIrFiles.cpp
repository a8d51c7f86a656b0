#include "core/cabinets/UserIrFiles.h"

#include <algorithm>
#include <filesystem>

namespace tamsvik
{
namespace
{
bool nameLess (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), false) < 0;
}

void scanInto (IrFolderNode& node, juce::StringArray& openFolders)
{
    for (const auto& child : visibleChildren (node.path, openFolders))
    {
        if (child.isFolder())
        {
            IrFolderNode sub { child.file, true, {} };
            openFolders.add (child.resolvedFolder);
            scanInto (sub, openFolders);
            openFolders.removeString (child.resolvedFolder);
            node.children.push_back (std::move (sub));
        }
        else if (isAudioFile (child.file))
        {
            node.children.push_back ({ child.file, false, {} });
        }
    }

    std::sort (node.children.begin(), node.children.end(), [] (const IrFolderNode& a, const IrFolderNode& b)
    {
        if (a.isFolder != b.isFolder)
            return a.isFolder;

        return nameLess (a.path, b.path);
    });
}

void appendFiles (const IrFolderNode& node, juce::StringArray& paths)
{
    for (const auto& child : node.children)
    {
        if (child.isFolder)
            appendFiles (child, paths);
        else
            paths.add (child.path.getFullPathName());
    }
}
} // namespace

juce::File userIrFolder (const ProductFolders& folders)
{
    const auto folder = folders.userProductFolder().getChildFile ("IRs");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

bool isAudioFile (const juce::File& file)
{
    return file.existsAsFile() && file.hasFileExtension ("wav;aif;aiff") && ! file.getFileName().startsWithChar ('.');
}

std::vector<IrTreeChild> visibleChildren (const juce::File& folder, const juce::StringArray& openFolders)
{
    std::vector<IrTreeChild> children;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        auto file = entry.getFile();

        if (entry.isHidden() || file.getFileName().startsWithChar ('.'))
            continue;

        if (! file.isDirectory())
        {
            children.push_back ({ std::move (file), {} });
            continue;
        }

        auto identity = resolvedFolderPath (file);

        if (identity.isNotEmpty() && ! openFolders.contains (identity))
            children.push_back ({ std::move (file), std::move (identity) });
    }

    return children;
}

juce::String resolvedFolderPath (const juce::File& folder)
{
    std::error_code error;
    const auto resolved = std::filesystem::canonical (folder.getFullPathName().toStdString(), error);
    return error ? juce::String() : juce::String (resolved.string());
}

IrFolderNode scanIrFolder (const juce::File& folder)
{
    IrFolderNode root { folder, true, {} };

    if (! folder.isDirectory())
        return root;

    juce::StringArray openFolders { resolvedFolderPath (folder) };
    scanInto (root, openFolders);
    return root;
}

juce::StringArray listIrFiles (const juce::File& folder)
{
    juce::StringArray paths;
    appendFiles (scanIrFolder (folder), paths);
    return paths;
}

bool CabFileOrder::operator() (const juce::File& a, const juce::File& b) const
{
    if (base != juce::File())
    {
        const auto folderA = a.getParentDirectory().getRelativePathFrom (base);
        const auto folderB = b.getParentDirectory().getRelativePathFrom (base);
        const auto order = folderA.compareNatural (folderB, false);

        if (order != 0)
            return order < 0;
    }

    return nameLess (a, b);
}

juce::Array<juce::File> audioFilesIn (const juce::Array<juce::File>& files, const juce::File& base)
{
    std::vector<juce::File> kept;

    for (const auto& file : files)
        if (isAudioFile (file) && file.getSize() <= largestIrFileBytes)
            kept.push_back (file);

    std::sort (kept.begin(), kept.end(), CabFileOrder (base));

    juce::Array<juce::File> result;
    for (auto& file : kept)
        result.add (file);

    return result;
}

} // namespace tamsvik
