/*
 * Works out where a product's files lie on disk and loads its pictures from there. A build name
 * becomes a folder name through the product table, and that folder lies below one of three roots:
 * system, user-level or user. ProductFolders fixes its roots when it is made but looks at the disk
 * again whenever it chooses the factory folder. Art loading builds on that choice: findArtFile
 * names a file, loadArtImage reads it, and decodeWebp or JUCE turns the bytes into an image. The
 * functions that take a build name go through a temporary ProductFolders with default roots.
 */
#include "core/folders/ProductFolders.h"

#include "core/ParameterIds.h"
#include "core/identity/ProductIdentity.h"
#include "files/JuceFileReading.h"

#include <webp/decode.h>

namespace tamsvik
{
namespace
{
const juce::String makerFolderName { "Velmora" };
const juce::String ampsFolderName { "Amps" };
// Also bounds the row size in decodeWebp: 16383 pixels of four bytes are 65532 bytes, so the
// stride's cast to int cannot overflow.
constexpr int largestWebpSide = 16383;
// Art comes from a folder anyone can point the product at: refuse a picture
// whose header asks for more pixels than any face needs before allocating it.
constexpr size_t largestWebpPixelCount = 16777216;

juce::File systemFolder (juce::File::SpecialLocationType type)
{
    return juce::File::getSpecialLocation (type);
}

/** A folder the product may use: readable where it exists, else below a
    readable folder (where an install would create it). */
bool isReadableOrCanBeMade (const juce::File& folder)
{
    auto existing = folder;

    // The file system root is its own parent, which ends the climb when nothing on the way exists.
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    // A plain file in the path's way fails the directory test, since no folder can be made below
    // it.
    return existing.isDirectory() && existing.hasReadAccess();
}
} // namespace

juce::File userDataFolder()
{
    // A relative or empty value is not a valid XDG folder and is ignored.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // juce::File wants an absolute path, and the leading slash guarantees one: "/data" is taken,
    // while "data" and an unset variable go on to the home folder.
    if (configured.startsWithChar ('/'))
        return juce::File (configured);

    return systemFolder (juce::File::userHomeDirectory).getChildFile (".local/share");
}

juce::String productFolderName (const juce::String& buildName)
{
    // A row with an empty display name counts as unknown, so the build name still gives the folder
    // a name.
    if (const auto* row = findProductRow (buildName); row != nullptr && *row->displayName != 0)
        return juce::String (juce::CharPointer_UTF8 (row->displayName));

    return buildName;
}

// For display only: the added maker and the changed apostrophes mean that it need not match the
// folder name on disk.
juce::String productTitle (const juce::String& buildName)
{
    if (const auto* row = findProductRow (buildName))
        return row->title();

    return productFolderName (buildName);
}

// The path ends in the display name, not the build name, so a new display name in the product
// table moves both the factory and the user folder.
juce::File productFolderBelow (const juce::File& root, const juce::String& buildName)
{
    return root.getChildFile (makerFolderName).getChildFile (ampsFolderName).getChildFile (productFolderName (buildName));
}

// A given factory root leaves the user-level root empty, which makes it the single candidate. It
// is copied rather than moved because the arguments may be evaluated in any order, and a move in
// one could empty it before the other compares it.
ProductFolders::ProductFolders (juce::String buildName, juce::File factoryRoot, juce::File userRoot)
    : ProductFolders (std::move (buildName),
                      factoryRoot == juce::File() ? systemFolder (juce::File::commonApplicationDataDirectory) : factoryRoot,
                      factoryRoot == juce::File() ? userDataFolder() : juce::File(),
                      std::move (userRoot))
{
}

ProductFolders::ProductFolders (juce::String buildName, juce::File systemRoot, juce::File userLevelRoot, juce::File userRoot)
    : name (std::move (buildName)),
      factoryBase (std::move (systemRoot)),
      userFactoryBase (std::move (userLevelRoot)),
      userBase (userRoot == juce::File() ? systemFolder (juce::File::userApplicationDataDirectory) : userRoot)
{
}

// Unlike the public constructor, this puts no default in place of an empty system or user-level
// root; such a root simply yields no candidate. An empty user root still gets its default.
ProductFolders ProductFolders::withFactoryRoots (juce::String buildName, juce::File systemRoot, juce::File userLevelRoot,
                                                 juce::File userRoot)
{
    return ProductFolders (std::move (buildName), std::move (systemRoot), std::move (userLevelRoot), std::move (userRoot));
}

juce::StringArray ProductFolders::factoryFolderCandidates() const
{
    juce::StringArray candidates;

    // The order matters to factoryFolder, which reads entry 0 as the system folder and entry 1 as
    // the user-level one. With the system root empty, the user-level folder moves up to entry 0.
    for (const auto& root : { factoryBase, userFactoryBase })
        if (root != juce::File())
            candidates.add (productFolderBelow (root, name).getChildFile ("Factory").getFullPathName());

    return candidates;
}

juce::File ProductFolders::factoryFolder() const
{
    const auto candidates = factoryFolderCandidates();

    if (candidates.isEmpty())
        return {};

    const juce::File system (candidates[0]);

    // A lone candidate is returned without a look at the disk, so the result may name a folder
    // that does not exist yet.
    if (candidates.size() == 1 || system.isDirectory())
        return system;

    const juce::File userLevel (candidates[1]);
    // With neither folder installed but the home folder readable, the user-level path wins.
    return isReadableOrCanBeMade (userLevel) ? userLevel : system;
}

juce::File ProductFolders::userProductFolder() const
{
    return productFolderBelow (userBase, name);
}

juce::StringArray factoryFolderCandidates (const juce::String& buildName)
{
    return ProductFolders (buildName).factoryFolderCandidates();
}

juce::File factoryFolder (const juce::String& buildName)
{
    return ProductFolders (buildName).factoryFolder();
}

juce::File userProductFolder (const juce::String& buildName)
{
    return ProductFolders (buildName).userProductFolder();
}

juce::File findArtFile (const ProductFolders& folders, const juce::String& file, const juce::String& variable)
{
    const auto overrideFolder = juce::SystemStats::getEnvironmentVariable (variable, {});

    if (overrideFolder.isNotEmpty())
    {
        // getChildFile keeps an absolute folder as it is and resolves a relative one.
        const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (overrideFolder).getChildFile (file);

        // A file missing from the override folder falls through to the factory art, so that folder
        // need hold only the pictures it replaces.
        if (candidate.existsAsFile())
            return candidate;
    }

    // Faces are filed under the build name, not the display name. The path is returned unchecked;
    // a missing file shows up when it is read.
    return folders.factoryFolder().getChildFile ("Faces").getChildFile (folders.buildName()).getChildFile (file);
}

juce::File findArtFile (const juce::String& buildName, const juce::String& file, const juce::String& variable)
{
    return findArtFile (ProductFolders (buildName), file, variable);
}

juce::Image loadArtImage (const ProductFolders& folders, const juce::String& file, const juce::String& variable)
{
    const auto art = findArtFile (folders, file, variable);
    juce::MemoryBlock bytes;

    if (! files::readReportingRefusal (art, files::FileKind::artImage, bytes))
        return {};

    // The file's extension picks the WebP path; JUCE tells the other formats apart by their
    // content.
    if (art.getFileName().endsWithIgnoreCase (".webp"))
        return decodeWebp (bytes.getData(), bytes.getSize());

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

juce::Image loadArtImage (const juce::String& buildName, const juce::String& file, const juce::String& variable)
{
    return loadArtImage (ProductFolders (buildName), file, variable);
}

juce::Image decodeWebp (const void* bytes, size_t size)
{
    if (bytes == nullptr || size == 0)
        return {};

    const auto* data = static_cast<const uint8_t*> (bytes);
    WebPBitstreamFeatures features;

    // The features are filled in by this call, so its status has to be tested before has_animation
    // is read.
    if (WebPGetFeatures (data, size, &features) != VP8_STATUS_OK || features.has_animation != 0)
        return {};

    const int width = features.width, height = features.height;

    // The sides are checked first, so the product stays at 268,402,689 or less and fits size_t.
    // 4096 x 4096 is exactly the pixel limit and passes; 4097 x 4096 is refused.
    if (width < 1 || width > largestWebpSide || height < 1 || height > largestWebpSide
        || (size_t) width * (size_t) height > largestWebpPixelCount)
        return {};

    const auto stride = (size_t) width * 4;
    std::vector<uint8_t> bgra (stride * (size_t) height);

    if (WebPDecodeBGRAInto (data, size, bgra.data(), bgra.size(), (int) stride) == nullptr)
        return {};

    // The image is not cleared, so the loops below have to write every pixel.
    juce::Image image (juce::Image::ARGB, width, height, false);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        // Decoded rows lie stride bytes apart without padding; the image may space its rows
        // differently, hence getPixelPointer for the target.
        const auto* source = bgra.data() + stride * (size_t) y;

        for (int x = 0; x < width; ++x, source += 4)
        {
            const uint32_t alpha = source[3];
            auto channel = [alpha] (uint8_t value) -> uint8_t
            {
                // WebP delivers straight alpha while JUCE's ARGB pixels are premultiplied. Adding
                // 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. The
                // result never exceeds alpha, as a premultiplied pixel requires.
                return alpha == 255 ? value : (uint8_t) ((value * alpha + 127) / 255);
            };

            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            // The source bytes run blue, green, red, alpha, so red is source[2]. setARGB stores
            // the channels as given and does not premultiply.
            pixel->setARGB ((uint8_t) alpha, channel (source[2]), channel (source[1]), channel (source[0]));
        }
    }

    return image;
}

// Callers count from 0 and the ids from 1: index 0 gives the suffix "_meas1".
juce::String measureParamId (int index)
{
    return juce::String (ids::ampPrefix) + "_meas" + juce::String (index + 1);
}

juce::String eqParamId (const juce::String& suffix)
{
    return juce::String (ids::ampPrefix) + "_eq_" + suffix;
}

// Band 0 gives the suffix "_eq_b1_db", with the same step from 0 to 1.
juce::String eqBandGainId (int band)
{
    return eqParamId ("b" + juce::String (band + 1) + "_db");
}

// Both lists are built on the first call and live until the program ends, so callers may keep the
// reference.
const DemoLoopList& demoLoops (bool bass)
{
    static const DemoLoopList guitar { "Demo/Guitar",
                                       { { "Clean Arpeggio", "clean-arpeggio.wav" },
                                         { "Funk Chords", "funk-chords.wav" },
                                         { "Blues Lead", "blues-lead.wav" },
                                         { "Crunch Rhythm", "crunch-rhythm.wav" },
                                         { "Power Chords", "power-chords.wav" },
                                         { "Palm Mutes", "palm-mutes.wav" },
                                         { "Metal Riff", "metal-riff.wav" },
                                         { "Solo Bends", "solo-bends.wav" },
                                         { "Ambient Swell", "ambient-swell.wav" } } };
    static const DemoLoopList bassLoops { "Demo/Bass",
                                          { { "Fingered Groove", "fingered-groove.wav" },
                                            { "Pick Eighths", "pick-eighths.wav" },
                                            { "Slap Line", "slap-line.wav" },
                                            { "Walking Line", "walking-line.wav" },
                                            { "Fuzz Riff", "fuzz-riff.wav" } } };
    return bass ? bassLoops : guitar;
}

} // namespace tamsvik
