/*
 * Examines the art that the build has already drawn into its factory folder, so that step has to
 * run before these tests. Pictures are loaded through the same loader with a skin set up here,
 * while the text files and the still are read straight from the folder. Sizes are checked against
 * the product's layout at two pixels a unit. The last test runs the drawing tool again into a
 * temporary folder and compares the files byte for byte.
 */
#include "core/FaceLayout.h"
#include "face/SkinArt.h"
#include "face/LabelFont.h"
#include "face/Opaque.h"

#include "support/FactoryFolder.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using lanternfell::Sprite;
using face::opaqueBounds;

namespace
{
/** The art set the build draws into its factory folder. */
lanternfell::SkinArt builtArt()
{
    lanternfell::Skin skin;
    skin.name = "SorrelwickAmp";
    // Names a variable that no one is expected to set, so the machine's environment does not
    // decide which art is loaded.
    skin.artEnvironmentVariable = "FACEKIT_NO_SUCH_VARIABLE";
    // Both roots are the build's own, so files installed on the machine cannot stand in for ones
    // the build failed to draw.
    return lanternfell::loadSkinArt (skin, ProductFolders ("SorrelwickAmp", test::buildFactoryRoot(), test::buildFactoryRoot()));
}

juce::File builtArtFolder()
{
    return ProductFolders ("SorrelwickAmp", test::buildFactoryRoot()).factoryFolder().getChildFile ("Faces/SorrelwickAmp");
}
} // namespace

TEST (FactoryArt, EveryFileTheFaceLoadsIsDrawn)
{
    const auto art = builtArt();
    ASSERT_TRUE (art.dashboard.isValid()) << builtArtFolder().getFullPathName();
    EXPECT_EQ (art.dashboard.getWidth(), 3344);
    EXPECT_EQ (art.dashboard.getHeight(), 1882);

    for (int i = 0; i < lanternfell::spriteCount; ++i)
    {
        const auto& sprite = art.sprites[(size_t) i];
        ASSERT_TRUE (sprite.isValid()) << lanternfell::spriteName ((Sprite) i);
        // A picture can load and still be blank, so each sprite also needs at least one pixel
        // above half alpha.
        EXPECT_FALSE (opaqueBounds (sprite).isEmpty()) << lanternfell::spriteName ((Sprite) i);
    }

    for (const auto& lamp : art.lamps)
        ASSERT_TRUE (lamp.isValid());

    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (builtArtFolder().getChildFile ("still.jpg")).isValid());
}

TEST (FactoryArt, WindscreenBandIsClearAndTheDashIsSolid)
{
    const auto art = builtArt();
    ASSERT_TRUE (art.dashboard.isValid());
    // The layout is in units and the picture has two pixels a unit, hence the doubling before
    // rounding to a row.
    const auto band = juce::roundToInt (FaceLayout::product().geometry().windscreen.getBottom() * 2.0f);
    // Opened once for both loops; Image::getPixelAt would set up its own access for each of the
    // many pixels.
    const juce::Image::BitmapData pixels (art.dashboard, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < band; ++y)
        for (int x = 0; x < pixels.width; ++x)
            ASSERT_EQ (pixels.getPixelColour (x, y).getAlpha(), 0) << x << ", " << y;

    // Samples every seventh row and column, about one pixel in 49, while the clear band above is
    // checked in full.
    for (int y = band; y < pixels.height; y += 7)
        for (int x = 0; x < pixels.width; x += 7)
            ASSERT_EQ (pixels.getPixelColour (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (FactoryArt, SpritesAreDrawnAtTwiceTheirPlaces)
{
    const auto art = builtArt();
    const auto& geometry = FaceLayout::product().geometry();
    // The knobs' opaque discs fill their boxes at two pixels a unit.
    EXPECT_NEAR (opaqueBounds (art[Sprite::knobDrive]).getWidth(), 2.0f * geometry.driveKnob.size, 3.0f);
    EXPECT_NEAR (opaqueBounds (art[Sprite::knobTone]).getWidth(), 2.0f * geometry.toneKnobs[0].size, 3.0f);
    EXPECT_NEAR (art[Sprite::keyFrameCell].getHeight(), 2.0f * geometry.keyFrameHeight, 1.0f);
    // The glow has 26 pixels of room around the lever on each side.
    EXPECT_EQ (art[Sprite::leverGlow].getWidth(), art[Sprite::lever].getWidth() + 52);
    // 26 pixels on both sides add up to 52, exact here because both pictures are whole pixels in
    // size.
    EXPECT_EQ (art[Sprite::leverGlow].getHeight(), art[Sprite::lever].getHeight() + 52);
}

TEST (FactoryArt, MarkAndMidiTextAreInTheirFormats)
{
    const auto mark = juce::parseXML (builtArtFolder().getChildFile ("mark.svg"));
    ASSERT_NE (mark, nullptr);
    EXPECT_EQ (mark->getStringAttribute ("id"), "velmora-logo");

    juce::StringArray lines;
    lines.addLines (builtArtFolder().getChildFile ("midi.txt").loadFileAsString());
    ASSERT_GT (lines.size(), 10);
    EXPECT_TRUE (lines.contains ("PC 0\tClean"));
    EXPECT_TRUE (lines.contains ("23\tGain"));

    int headings = 0, paragraphs = 0, rows = 0;

    // The tab is tested first, so a row whose text ends in a full stop still counts as a row.
    // Other lines are paragraphs if they end in one, headings if not, and blank lines count as
    // nothing.
    for (const auto& line : lines)
    {
        if (line.containsChar ('\t'))
        {
            ++rows;
            // The MIDI sheet gives a row's key a column of 44 px in the 13 px label font.
            const auto key = line.upToFirstOccurrenceOf ("\t", false, false).trim();
            // Measured with the sheet's font and letter spacing; under 40 leaves at least 4 px of
            // the 44 before the text.
            EXPECT_LT (face::labelFont (13.0f).withExtraKerningFactor (0.08f).getStringWidthFloat (key), 40.0f) << key;
        }
        else if (line.endsWithChar ('.'))
            ++paragraphs;
        else if (line.isNotEmpty())
            ++headings;
    }

    EXPECT_EQ (headings, 2);
    EXPECT_GE (paragraphs, 2);
    EXPECT_EQ (rows, 13);
}

TEST (FactoryArt, DrawingAgainWritesTheSameFiles)
{
    test::TemporaryFolder again;
    juce::ChildProcess tool;
    // The tool takes the target folder as its only argument, so the built art is not overwritten.
    ASSERT_TRUE (tool.start (juce::StringArray { SORRELWICK_ART_TOOL, again.get().getFullPathName() }));
    ASSERT_TRUE (tool.waitForProcessToFinish (120000));
    ASSERT_EQ (tool.getExitCode(), 0u) << tool.readAllProcessOutput();

    const auto built = builtArtFolder().findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (built.size(), 26);
    // The loop below only visits names from the build, so equal counts are what reveals an extra
    // file. Identical bytes also mean that the tool may write no time of day or unseeded random
    // values.
    EXPECT_EQ (again.get().getNumberOfChildFiles (juce::File::findFiles), built.size());

    for (const auto& file : built)
        EXPECT_TRUE (file.hasIdenticalContentTo (again / file.getFileName())) << file.getFileName();
}
