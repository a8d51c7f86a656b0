#pragma once

#include "files/FileKinds.h"
#include "core/Product.h"
#include "core/folders/ProductFolders.h"

#include <vector>

namespace tamsvik
{

/** The largest impulse-response file that is listed, chosen or read: 8 MiB. */
constexpr juce::int64 largestIrFileBytes = (juce::int64) files::maxBytesOf (files::FileKind::impulseResponse);

/** One folder or file of a scanned impulse-response tree. */
struct IrFolderNode
{
    juce::File path;
    bool isFolder = false;
    std::vector<IrFolderNode> children;
};

/** The product's user "IRs" folder, created when missing. */
juce::File userIrFolder (const ProductFolders& folders);
inline juce::File userIrFolder (const Product& product) { return userIrFolder (ProductFolders (product.name)); }

/** A WAV or AIFF file (any letter case) whose name does not begin with ".". */
bool isAudioFile (const juce::File& file);

/** The folder's tree: folders first, then files, each by natural name order
    ignoring case. Linked folders are entered, but never one that is already
    being scanned further up, so a link back into the tree cannot loop. */
IrFolderNode scanIrFolder (const juce::File& folder);

/** The full paths of every accepted file under the folder, in scan order. */
juce::StringArray listIrFiles (const juce::File& folder);

/** Orders user cabinet files: by parent folder relative to a base (when one
    is given), then by file name, both in natural order ignoring case. */
struct CabFileOrder
{
    explicit CabFileOrder (juce::File baseFolder = {}) : base (std::move (baseFolder)) {}
    bool operator() (const juce::File& a, const juce::File& b) const;

    juce::File base;
};

/** The audio files among `files` that are at most 8 MiB, sorted by CabFileOrder (base). */
juce::Array<juce::File> audioFilesIn (const juce::Array<juce::File>& files, const juce::File& base);

/** A visible entry of a folder; a folder carries its path with links resolved. */
struct IrTreeChild
{
    juce::File file;
    juce::String resolvedFolder;

    bool isFolder() const noexcept { return resolvedFolder.isNotEmpty(); }
};

/** The folder's entries without hidden ones and without sub-folders that
    resolve to one of `openFolders` (the folders being walked further up), so
    that a walk never loops on a link back into its own tree. */
std::vector<IrTreeChild> visibleChildren (const juce::File& folder, const juce::StringArray& openFolders);

/** Identity of a folder on disk with links resolved; empty when it cannot be resolved. */
juce::String resolvedFolderPath (const juce::File& folder);

} // namespace tamsvik
