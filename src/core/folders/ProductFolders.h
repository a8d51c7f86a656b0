#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tamsvik
{

/** The display name of a product build ("SorrelwickAmp" -> "Sorrelwick Amp");
    the build name itself when the product is unknown. */
juce::String productFolderName (const juce::String& buildName);

/** The product's title, maker and display name ("Velmora Sorrelwick Amp"),
    ASCII apostrophes made typographic; the build name alone when unknown. */
juce::String productTitle (const juce::String& buildName);

/** Where one product keeps its files: the factory folder that the installer
    fills and the user folder that the program fills.

    Both lie under "Velmora/Amps/<display name>" of a root folder. The user
    root defaults to the user's application-data folder. With no factory root
    given, the factory folder is the system one (below the common
    application-data folder) when it exists, else the user-level one below the
    user's data folder (XDG_DATA_HOME, else ~/.local/share), where an install
    without root puts it. Tests hand in their own roots, which are then the only
    candidates. */
class ProductFolders
{
public:
    explicit ProductFolders (juce::String buildName, juce::File factoryRoot = {}, juce::File userRoot = {});

    /** The factory rule over a system root and a user-level root of the caller's. */
    static ProductFolders withFactoryRoots (juce::String buildName, juce::File systemRoot, juce::File userLevelRoot,
                                            juce::File userRoot = {});

    const juce::String& buildName() const noexcept { return name; }
    juce::String displayName() const { return productFolderName (name); }

    /** Candidate factory folders, most preferred first. */
    juce::StringArray factoryFolderCandidates() const;

    /** The system folder when it exists; else the user-level one, unless the
        user's data folder is there but cannot be read, which leaves the system
        folder. With a factory root handed in: the folder below it. */
    juce::File factoryFolder() const;

    /** The user's product folder (not created here). */
    juce::File userProductFolder() const;

    const juce::File& factoryRoot() const noexcept { return factoryBase; }
    const juce::File& userRoot() const noexcept { return userBase; }

private:
    ProductFolders (juce::String buildName, juce::File systemRoot, juce::File userLevelRoot, juce::File userRoot);

    juce::String name;
    juce::File factoryBase, userFactoryBase, userBase;
};

/** The user's data folder of the XDG rule: XDG_DATA_HOME when it names an
    absolute path, else ~/.local/share. */
juce::File userDataFolder();

/** "Velmora" / "Amps/<display name>" below a root folder. */
juce::File productFolderBelow (const juce::File& root, const juce::String& buildName);

juce::StringArray factoryFolderCandidates (const juce::String& buildName);
juce::File factoryFolder (const juce::String& buildName);
juce::File userProductFolder (const juce::String& buildName);

/** The art file to use: the file of that name in the folder named by the
    environment variable when it exists there, else the product's factory art. */
juce::File findArtFile (const ProductFolders& folders, const juce::String& file, const juce::String& variable);
juce::File findArtFile (const juce::String& buildName, const juce::String& file, const juce::String& variable);

/** Loads an art file (WebP or any format JUCE detects); invalid on failure. */
juce::Image loadArtImage (const ProductFolders& folders, const juce::String& file, const juce::String& variable);
juce::Image loadArtImage (const juce::String& buildName, const juce::String& file, const juce::String& variable);

/** Decodes a still WebP picture into a premultiplied ARGB image; invalid for
    empty, corrupt or animated input, for sides outside 1 .. 16383 and for
    more than 16,777,216 pixels (checked before anything is allocated). */
juce::Image decodeWebp (const void* bytes, size_t size);

juce::String measureParamId (int index);
juce::String eqParamId (const juce::String& suffix);
juce::String eqBandGainId (int band);

struct DemoLoop
{
    juce::String title, fileName;
};

struct DemoLoopList
{
    juce::String folder; ///< relative to the product's factory folder
    std::vector<DemoLoop> loops;
};

/** The demo clips the editor offers for a bass or a guitar product. */
const DemoLoopList& demoLoops (bool bass);

} // namespace tamsvik
