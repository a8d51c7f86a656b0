/*
 * Checks where factory, user and art files are looked for, and how art files become images. Folder
 * tests hand temporary roots to ProductFolders or point environment variables at them, then
 * compare whole paths with the ones factoryBelow spells out. Picture tests encode small WebP
 * pictures in memory, change header or data bytes in some of them, and look at what decodeWebp
 * makes of the result. The environment belongs to the whole process, so the two scope classes must
 * outlive the calls that read their variable, and no other thread should read or set it meanwhile.
 */
#include "core/folders/ProductFolders.h"

#include "support/AllocationGuard.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace tamsvik;

namespace
{
/** A lossless WebP of one colour, so decoded pixels are exact. */
juce::MemoryBlock encodeWebp (int width, int height, juce::uint8 r, juce::uint8 g, juce::uint8 b, juce::uint8 a)
{
    std::vector<uint8_t> bgra ((size_t) width * (size_t) height * 4);

    // Blue comes first because the BGRA encoder call reads the bytes of a pixel in that order.
    for (size_t i = 0; i < bgra.size(); i += 4)
    {
        bgra[i] = b;
        bgra[i + 1] = g;
        bgra[i + 2] = r;
        bgra[i + 3] = a;
    }

    uint8_t* output = nullptr;
    // The fourth argument is the length of a row in bytes, without padding. The library allocates
    // the output, so the block has to copy it before WebPFree releases it. A failed encoding gives
    // size 0 and thus an empty block.
    const auto size = WebPEncodeLosslessBGRA (bgra.data(), width, height, width * 4, &output);
    juce::MemoryBlock block (output, size);
    WebPFree (output);
    return block;
}

// Reads the stored, premultiplied bytes. Image::getPixelAt would hand back a colour with the alpha
// divided out again, which hides how the decoder rounded. The cast holds for ARGB images alone, so
// callers check the format first.
juce::PixelARGB rawPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
}

// Sets a variable for one scope and removes it at the end, whatever it held before. That suits a
// name used by these tests alone; for variables such as HOME, ScopedVariableValue puts the old
// value back.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value) : name (variableName)
    {
        setenv (name, value.toRawUTF8(), 1);
    }
    ~ScopedEnvironmentVariable() { unsetenv (name); }

private:
    // The pointer is kept, not the text, so the name must outlive the object. The callers pass
    // string literals.
    const char* name;
};

/** Sets or clears a variable for one scope and puts back what was there. */
class ScopedVariableValue
{
public:
    ScopedVariableValue (const char* variableName, const char* value) : name (variableName)
    {
        // The old value is copied into a string at once, because the pointer from getenv may no
        // longer be valid after the setenv below.
        if (const char* previous = std::getenv (name))
            saved = previous;

        // Null means "not set at all", which differs from an empty string: that one is set as an
        // empty value.
        if (value != nullptr)
            setenv (name, value, 1);
        else
            unsetenv (name);
    }

    ~ScopedVariableValue()
    {
        if (saved)
            setenv (name, saved->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    // Empty when the variable was not set before, so the destructor unsets it. A variable that was
    // set but empty is held as an empty string and put back as such.
    std::optional<std::string> saved;
};

// The path is written out, so a changed folder layout in ProductFolders makes the tests fail.
// Nothing has to exist: getChildFile just joins names.
juce::File factoryBelow (const juce::File& root) { return root.getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory"); }
} // namespace

TEST (ProductFolders, NamesAndFoldersFollowTheBuildName)
{
    EXPECT_EQ (productFolderName ("SorrelwickAmp"), "Sorrelwick Amp");
    EXPECT_EQ (productFolderName ("Other"), "Other");

    test::TemporaryFolder factory, user;
    const ProductFolders folders ("SorrelwickAmp", factory.get(), user.get());
    const auto expectedFactory = factory.get().getChildFile ("Velmora/Amps/Sorrelwick Amp/Factory");

    EXPECT_EQ (folders.userProductFolder(), user.get().getChildFile ("Velmora/Amps/Sorrelwick Amp"));
    // A factory root given to the constructor leaves one candidate, without the user-level
    // fallback of the default folders.
    EXPECT_EQ (folders.factoryFolderCandidates(), juce::StringArray (expectedFactory.getFullPathName()));
    // The expected path even when nothing is installed, and the folder once it is.
    EXPECT_EQ (folders.factoryFolder(), expectedFactory);
    ASSERT_TRUE (expectedFactory.createDirectory());
    EXPECT_EQ (folders.factoryFolder(), expectedFactory);
}

TEST (ProductFolders, DefaultsAreTheUsersAndTheSystemsApplicationDataFolders)
{
    // With no roots given, the folders come from the machine that runs the test. It compares paths
    // and creates nothing, so an installed product does not disturb it.
    const ProductFolders folders ("SorrelwickAmp");
    EXPECT_EQ (folders.userProductFolder(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Velmora/Amps/Sorrelwick Amp"));
    EXPECT_EQ (folders.factoryFolderCandidates(),
               juce::StringArray (factoryBelow (juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory)).getFullPathName(),
                                  factoryBelow (userDataFolder()).getFullPathName()));
}

// The system folder when it exists, else the user-level one, which is also where a
// user install and the run script put the content when neither exists.
TEST (ProductFolders, TheFactoryFolderIsTheSystemOneWhenItExistsElseTheUserLevelOne)
{
    struct Case
    {
        const char* what;
        bool system, userLevel, expectSystem;
    };

    const Case cases[] = {
        { "both", true, true, true },
        { "the system one", true, false, true },
        { "the user-level one", false, true, false },
        { "neither", false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::TemporaryFolder system, userLevel;
        // The || skips createDirectory when the row does not want that folder. For "the user-level
        // one" the first line creates nothing and the second makes the folder.
        ASSERT_TRUE (! c.system || factoryBelow (system.get()).createDirectory());
        ASSERT_TRUE (! c.userLevel || factoryBelow (userLevel.get()).createDirectory());

        const auto folders = ProductFolders::withFactoryRoots ("SorrelwickAmp", system.get(), userLevel.get());
        EXPECT_EQ (folders.factoryFolder(), factoryBelow (c.expectSystem ? system.get() : userLevel.get()));
    }
}

TEST (ProductFolders, AUserDataFolderThatCannotBeReadLeavesTheSystemFolder)
{
    test::TemporaryFolder system, scratch;
    const auto notAFolder = scratch / "data";
    // A file stands where the data folder should be, so no folder can exist below it. The system
    // folder is not created either, yet it is the expected answer, whereas a user-level folder
    // that is merely absent wins in the "neither" row above.
    ASSERT_TRUE (notAFolder.replaceWithText ("a file where the data folder should be"));

    const auto folders = ProductFolders::withFactoryRoots ("SorrelwickAmp", system.get(), notAFolder);
    EXPECT_EQ (folders.factoryFolder(), factoryBelow (system.get()));

    // A user-level factory path that is a file is no folder either.
    ASSERT_TRUE (factoryBelow (scratch / "other").getParentDirectory().createDirectory());
    ASSERT_TRUE (factoryBelow (scratch / "other").replaceWithText ("x"));
    EXPECT_EQ (ProductFolders::withFactoryRoots ("SorrelwickAmp", system.get(), scratch / "other").factoryFolder(),
               factoryBelow (system.get()));
}

// XDG_DATA_HOME counts only when it names an absolute folder: unset, empty and
// relative values all mean ~/.local/share.
TEST (ProductFolders, TheUserDataFolderFollowsXdgDataHome)
{
    test::TemporaryFolder home, data;
    // Kept as named strings because the environment calls and the table below hold pointers into
    // them.
    const auto homePath = home.get().getFullPathName().toStdString(), dataPath = data.get().getFullPathName().toStdString();
    // Moves the home folder into the temporary one, so the expected ~/.local/share does not depend
    // on who runs the test. It has to stay in place for the whole loop.
    const ScopedVariableValue homeVariable ("HOME", homePath.c_str());
    const auto standard = home.get().getChildFile (".local/share");

    struct Case
    {
        const char* what;
        const char* value;
        juce::File expected;
    };

    const Case cases[] = {
        { "set", dataPath.c_str(), data.get() },
        { "unset", nullptr, standard },
        { "empty", "", standard },
        { "relative", "relative/data", standard },
        { "home-relative", "~/data", standard },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Needs a name: an unnamed temporary would be undone before the next line. It goes at the
        // end of each round, so the rows do not affect one another.
        const ScopedVariableValue variable ("XDG_DATA_HOME", c.value);
        EXPECT_EQ (userDataFolder(), c.expected);
        // Candidate 0 is the system folder, candidate 1 the user-level one, which has to follow
        // the same variable.
        EXPECT_EQ (ProductFolders ("SorrelwickAmp").factoryFolderCandidates()[1], factoryBelow (c.expected).getFullPathName());
    }
}

TEST (ProductFolders, ArtOverrideFolderWinsOnlyWhenItHoldsTheFile)
{
    test::TemporaryFolder factory, user, art;
    const ProductFolders folders ("SorrelwickAmp", factory.get(), user.get());
    // The folder below Faces is the build name without a space, unlike the "Sorrelwick Amp" folder
    // above it. The file is never created, so findArtFile names the factory path even when nothing
    // is there.
    const auto factoryArt = folders.factoryFolder().getChildFile ("Faces/SorrelwickAmp/midi.txt");

    EXPECT_EQ (findArtFile (folders, "midi.txt", "SORRELWICK_ART_DIR_TEST"), factoryArt);

    const ScopedEnvironmentVariable variable ("SORRELWICK_ART_DIR_TEST", art.get().getFullPathName());
    // The variable now names a folder, but an empty one, so the answer stays the same until the
    // file is put there.
    EXPECT_EQ (findArtFile (folders, "midi.txt", "SORRELWICK_ART_DIR_TEST"), factoryArt);

    ASSERT_TRUE ((art / "midi.txt").replaceWithText ("x"));
    EXPECT_EQ (findArtFile (folders, "midi.txt", "SORRELWICK_ART_DIR_TEST"), art / "midi.txt");
}

TEST (ProductFolders, LoadsWebpAndPngArt)
{
    test::TemporaryFolder factory, user, art;
    const ProductFolders folders ("SorrelwickAmp", factory.get(), user.get());
    const ScopedEnvironmentVariable variable ("SORRELWICK_ART_DIR_TEST", art.get().getFullPathName());

    // Width and height differ, so swapped sides would show.
    const auto webp = encodeWebp (3, 2, 10, 20, 30, 255);
    // The extension is in capitals, and the picture has to load all the same.
    ASSERT_TRUE ((art / "dashboard.WEBP").replaceWithData (webp.getData(), webp.getSize()));

    juce::Image png (juce::Image::ARGB, 4, 5, true);
    juce::MemoryOutputStream pngBytes;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (png, pngBytes));
    ASSERT_TRUE ((art / "knob.png").replaceWithData (pngBytes.getData(), pngBytes.getDataSize()));
    // Starts with the four letters of a real WebP file, so looking at those alone is not enough to
    // accept it.
    ASSERT_TRUE ((art / "broken.webp").replaceWithText ("RIFF not really"));

    const auto dashboard = loadArtImage (folders, "dashboard.WEBP", "SORRELWICK_ART_DIR_TEST");
    ASSERT_TRUE (dashboard.isValid());
    EXPECT_EQ (dashboard.getWidth(), 3);
    EXPECT_EQ (dashboard.getHeight(), 2);
    // The last pixel of a 3 by 2 picture. It is opaque, so premultiplying leaves its colour exact.
    EXPECT_EQ (dashboard.getPixelAt (2, 1), juce::Colour (10, 20, 30));

    EXPECT_EQ (loadArtImage (folders, "knob.png", "SORRELWICK_ART_DIR_TEST").getWidth(), 4);
    EXPECT_FALSE (loadArtImage (folders, "broken.webp", "SORRELWICK_ART_DIR_TEST").isValid());
    EXPECT_FALSE (loadArtImage (folders, "missing.png", "SORRELWICK_ART_DIR_TEST").isValid());
}

TEST (WebpDecoder, PremultipliesTranslucentPixelsAndKeepsOpaqueOnes)
{
    struct Case
    {
        juce::uint8 r, g, b, a, expectedR, expectedG, expectedB;
    };

    // Expected values are colour * alpha / 255. Full red at alpha 128 is stored as 128, and white
    // at alpha 1 as 1. At alpha 255 nothing changes, and at alpha 0 the colour is gone.
    const Case cases[] = {
        { 255, 0, 0, 128, 128, 0, 0 },
        { 200, 100, 50, 255, 200, 100, 50 },
        { 255, 255, 255, 1, 1, 1, 1 },
        { 90, 180, 255, 0, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto bytes = encodeWebp (2, 2, c.r, c.g, c.b, c.a);
        const auto image = decodeWebp (bytes.getData(), bytes.getSize());
        ASSERT_TRUE (image.isValid());
        ASSERT_EQ (image.getFormat(), juce::Image::ARGB);

        const auto pixel = rawPixel (image, 1, 1);
        EXPECT_EQ (pixel.getAlpha(), c.a);
        // The cast makes the message show a number; a uint8 would be printed as a character.
        EXPECT_EQ (pixel.getRed(), c.expectedR) << "alpha " << (int) c.a;
        EXPECT_EQ (pixel.getGreen(), c.expectedG);
        EXPECT_EQ (pixel.getBlue(), c.expectedB);
    }
}

TEST (WebpDecoder, RefusesEmptyCorruptAndOversizedPictures)
{
    // A null pointer is refused even though the size claims ten bytes.
    EXPECT_FALSE (decodeWebp (nullptr, 10).isValid());

    // 16383 is the longest side WebP allows, so this picture must pass and the one made from it
    // below, a pixel wider, must not.
    const auto widest = encodeWebp (16383, 1, 1, 2, 3, 255);
    EXPECT_EQ (decodeWebp (widest.getData(), widest.getSize()).getWidth(), 16383);
    EXPECT_FALSE (decodeWebp (widest.getData(), 0).isValid());

    // The lossless header keeps width - 1 in the low 14 bits after its signature byte.
    auto tooWide = widest;
    // The 12 bytes of the RIFF header and the 8 of the chunk header come first, so the lossless
    // data starts at byte 20. The check of the signature byte fails the test if the layout is ever
    // different.
    auto* header = static_cast<juce::uint8*> (tooWide.getData()) + 20;
    ASSERT_EQ (header[0], 0x2f);
    header[1] = 0xff;
    // Together with the byte before, this sets all 14 width bits: 16383 stored means 16384 wide.
    // The OR leaves the top two bits alone, as they already belong to the height.
    header[2] |= 0x3f;
    EXPECT_FALSE (decodeWebp (tooWide.getData(), tooWide.getSize()).isValid());

    // A fixed seed, so a failing round comes back on the next run.
    juce::Random random (12);
    for (int round = 0; round < 200; ++round)
    {
        auto mutated = encodeWebp (8, 8, 1, 2, 3, 200);
        auto* data = static_cast<juce::uint8*> (mutated.getData());

        for (int flips = 0; flips < 4; ++flips)
            data[random.nextInt ((int) mutated.getSize())] = (juce::uint8) random.nextInt (256);

        // The length runs from 0 to the full size, so pictures are cut short as well as altered.
        // Some may still decode, so the test asks for no particular outcome beyond the width limit
        // and getting through every round.
        const auto image = decodeWebp (mutated.getData(), (size_t) random.nextInt ((int) mutated.getSize() + 1));
        if (image.isValid())
        {
            EXPECT_LE (image.getWidth(), 16383);
        }
    }
}

TEST (WebpDecoder, RefusesTooManyPixelsBeforeAllocating)
{
    // Rewrites the size in the header and nothing else; the picture data is still that of a single
    // pixel.
    auto withSize = [] (int width, int height)
    {
        // A lossless header: signature byte, then width - 1 and height - 1 in 14 bits each.
        auto bytes = encodeWebp (1, 1, 1, 2, 3, 255);
        auto* header = static_cast<juce::uint8*> (bytes.getData()) + 20;
        // For 4097 x 4096 this is 0x1000 | (0xfff << 14) = 0x3ffd000, written low byte first as 00
        // d0 ff and then 3 in the low half of the next byte.
        const auto bits = (uint32_t) (width - 1) | ((uint32_t) (height - 1) << 14);
        header[1] = (juce::uint8) bits;
        header[2] = (juce::uint8) (bits >> 8);
        header[3] = (juce::uint8) ((bits >> 16) & 0xff);
        // The size takes 28 bits, so the upper half of this byte, with the alpha flag and the
        // version, has to be kept.
        header[4] = (juce::uint8) ((header[4] & 0xf0) | ((bits >> 24) & 0x0f));
        return bytes;
    };

    struct Case
    {
        int width, height;
        // The limit is 16,777,216 pixels. 16383 x 1025 makes 16,792,575, just above it, with both
        // sides still allowed by the format, so the product has to be checked and not each side
        // alone.
        bool allocates;
    };

    // 4096 x 4096 is the most a picture may hold; the allocation shows whether
    // decoding began.
    for (const auto& c : { Case { 16383, 16383, false }, Case { 4097, 4096, false }, Case { 16383, 1025, false },
                           Case { 4096, 4096, true } })
    {
        const auto bytes = withSize (c.width, c.height);
        WebPBitstreamFeatures features {};
        // WebP itself accepts the rewritten header and reads the wanted size from it, so a refusal
        // below is down to decodeWebp.
        ASSERT_EQ (WebPGetFeatures (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), &features), VP8_STATUS_OK);
        ASSERT_EQ (features.width, c.width);
        ASSERT_EQ (features.height, c.height);

        // Counting starts after the picture is built and its header read, so decodeWebp is what
        // gets measured.
        const test::ScopedAllocationCount allocations;
        const auto decoded = decodeWebp (bytes.getData(), bytes.getSize()).isValid();
        EXPECT_EQ (allocations.count() > 0, c.allocates) << c.width << " x " << c.height;

        // The largest allowed size has data for one pixel only, so the test makes no claim on
        // whether it decodes.
        if (! c.allocates)
        {
            EXPECT_FALSE (decoded) << c.width << " x " << c.height;
        }
    }
}

TEST (ParameterIdHelpers, FormOneBasedIds)
{
    // The functions take an index from 0 and write it counted from 1: index 5 gives "meas6", and
    // band 2 gives "b3".
    EXPECT_EQ (measureParamId (0), "preamp_meas1");
    EXPECT_EQ (measureParamId (5), "preamp_meas6");
    EXPECT_EQ (eqParamId ("lo_db"), "preamp_eq_lo_db");
    EXPECT_EQ (eqBandGainId (2), "preamp_eq_b3_db");
}
