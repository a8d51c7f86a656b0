/*
 * Loads skin pictures from a temporary folder and checks which come back valid, under which names,
 * and how a round flaw in a picture is mended. A ScopedArtFolder publishes the folder through an
 * environment variable that testSkin() names in the skin, so it must be alive before the art is
 * loaded. Small squares of different sizes stand for real art, which lets a test recognise a
 * loaded picture by its width.
 */
#include "face/SkinArt.h"
#include "face/WebpWriter.h"

#include "support/FactoryFolder.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tamsvik;
using lanternfell::Sprite;

namespace
{
// The variable belongs to the whole process. The destructor removes it rather than restoring an
// earlier value, so two of these must not overlap.
class ScopedArtFolder
{
public:
    explicit ScopedArtFolder (const juce::File& folder) { setenv (variable, folder.getFullPathName().toRawUTF8(), 1); }
    ~ScopedArtFolder() { unsetenv (variable); }

    static constexpr const char* variable = "FACEKIT_TEST_ART_DIR";
};

// skinArt() keeps the set it has loaded for a skin, so each test passes a name of its own and does
// not meet another test's pictures.
lanternfell::Skin testSkin (const char* name)
{
    lanternfell::Skin skin;
    skin.name = name;
    skin.artEnvironmentVariable = ScopedArtFolder::variable;
    return skin;
}

juce::Image square (int side)
{
    juce::Image image (juce::Image::ARGB, side, side, true);
    image.clear (image.getBounds(), juce::Colours::orange);
    return image;
}
} // namespace

TEST (SkinArt, NamesFollowTheArtSet)
{
    EXPECT_STREQ (lanternfell::spriteName (Sprite::knobDrive), "knob-drive");
    EXPECT_STREQ (lanternfell::spriteName (Sprite::keyFrameRight), "key-frame-right");
    EXPECT_STREQ (lanternfell::spriteName (Sprite::faderCapLight), "fader-cap-light");
    EXPECT_STREQ (lanternfell::spriteName (Sprite::emblem), "emblem");
    EXPECT_EQ (lanternfell::lampFileName (3), "lamp-3.webp");
}

TEST (SkinArt, BadFilesCountAsMissing)
{
    test::TemporaryFolder factory, art;
    const ScopedArtFolder folder (art.get());
    // Both folder arguments point at a folder the test writes nothing into, which leaves the art
    // folder as the source of the pictures.
    const ProductFolders folders ("FacekitSkinA", factory.get(), factory.get());

    // One good file among the bad ones proves that the folder is really read; without it, every
    // "not valid" check below would also pass for a wrong path.
    ASSERT_TRUE (face::writeWebp (art / "knob-tone.webp", square (8), 90));
    ASSERT_TRUE ((art / "knob-drive.webp").replaceWithText ("not a picture at all"));
    // create() leaves a file of zero bytes, the empty case beside the garbage and truncated ones.
    ASSERT_TRUE ((art / "socket.webp").create());

    juce::MemoryBlock good;
    ASSERT_TRUE ((art / "knob-tone.webp").loadFileAsData (good));
    // The first half of a real picture still begins like a proper WebP file, so the damage lies in
    // its missing end.
    ASSERT_TRUE ((art / "lever.webp").replaceWithData (good.getData(), good.getSize() / 2)); // truncated

    const auto set = lanternfell::loadSkinArt (testSkin ("FacekitSkinA"), folders);
    EXPECT_TRUE (set[Sprite::knobTone].isValid());
    EXPECT_FALSE (set[Sprite::knobDrive].isValid());
    EXPECT_FALSE (set[Sprite::socket].isValid());
    EXPECT_FALSE (set[Sprite::lever].isValid());
    EXPECT_FALSE (set.dashboard.isValid());
    EXPECT_FALSE (set.lamps[0].isValid());
}

TEST (SkinArt, MissingFolderGivesNullImagesAndNoMark)
{
    const ScopedArtFolder folder (juce::File ("/nonexistent/facekit/art"));
    const auto skin = testSkin ("FacekitSkinB");
    // Held by reference, because the last check compares addresses and a copy would always differ.
    const auto& set = lanternfell::skinArt (skin);

    EXPECT_FALSE (set.dashboard.isValid());
    for (const auto& sprite : set.sprites)
        EXPECT_FALSE (sprite.isValid());
    EXPECT_TRUE (lanternfell::markSvgText (skin).isEmpty());

    // Loaded once per skin: the same set comes back.
    EXPECT_EQ (&lanternfell::skinArt (skin), &set);
}

TEST (SkinArt, ArtFolderSuppliesTheSetAndTheMark)
{
    test::TemporaryFolder art;
    const ScopedArtFolder folder (art.get());
    ASSERT_TRUE (face::writeWebp (art / "dashboard.webp", square (12), 90));
    ASSERT_TRUE (face::writeWebp (art / "lamp-2.webp", square (6), 90));
    ASSERT_TRUE ((art / "mark.svg").replaceWithText ("<svg/>"));

    const auto skin = testSkin ("FacekitSkinC");
    const auto& set = lanternfell::skinArt (skin);
    EXPECT_EQ (set.dashboard.getWidth(), 12);
    // The index in the file name is the array index, without an offset: lamp-2.webp fills
    // lamps[2], and its neighbour without a file stays null.
    EXPECT_EQ (set.lamps[2].getWidth(), 6);
    EXPECT_FALSE (set.lamps[1].isValid());
    EXPECT_EQ (lanternfell::markSvgText (skin), "<svg/>");
}

TEST (SkinArt, TheRoundPatchIsMendedFromItsMirroredSource)
{
    // A 1672-wide picture: V = 1, so design units are pixels. Left half red, a
    // green source band to the right with a blue lower half.
    juce::Image picture (juce::Image::ARGB, 1672, 40, true);
    {
        juce::Graphics g (picture);
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colours::lime);
        g.fillRect (100, 0, 20, 10);
        g.setColour (juce::Colours::blue);
        g.fillRect (100, 10, 20, 10);
    }

    // These values describe a circle of radius 8 around (20, 10), so x from 12 to 28 and y from 2
    // to 18. Its source starts at (100, 0), 20 wide with 10 rows to each half.
    lanternfell::RoundPatch patch;
    patch.centreX = 20.0f;
    patch.centreY = 10.0f;
    patch.sourceX = 100.0f;
    patch.sourceY = 0.0f;
    patch.width = 20.0f;
    patch.halfHeight = 10.0f;
    patch.diameter = 16.0f;

    const auto mended = lanternfell::repairRoundPatch (picture, patch);
    ASSERT_EQ (mended.getWidth(), 1672);
    // The middle of the patch takes the source; the rows are mirrored, so the
    // upper half of the patch reads the source's upper rows too.
    EXPECT_EQ (mended.getPixelAt (20, 5), juce::Colours::lime);
    // Row 14 lies below the centre. A straight copy would read source row 14, which is blue, so
    // lime here proves the mirroring.
    EXPECT_EQ (mended.getPixelAt (20, 14), juce::Colours::lime);
    // Outside the circle nothing changes; on its rim the colours blend.
    EXPECT_EQ (mended.getPixelAt (11, 1), juce::Colours::red);
    // Exactly 8 from the centre. Pure red has no green and lime has no red, so finding both means
    // the two were mixed.
    const auto rim = mended.getPixelAt (12, 10);
    EXPECT_GT (rim.getRed(), 0);
    EXPECT_GT (rim.getGreen(), 0);
    // The original is left alone.
    EXPECT_EQ (picture.getPixelAt (20, 5), juce::Colours::red);

    // Without patch values the picture comes back as it was.
    EXPECT_EQ (lanternfell::repairRoundPatch (picture, lanternfell::RoundPatch {}).getPixelAt (20, 5), juce::Colours::red);
}
