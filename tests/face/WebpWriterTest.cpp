/*
 * Draws small images, writes them with face::writeWebp and face::writeSprite into a temporary
 * folder and judges the files on disk. featuresOf takes size and alpha flag from libwebp's own
 * parser, while readBack decodes the pixels through decodeWebp. Refused images are checked twice,
 * by the returned value and by the absence of a file or folder.
 */
#include "core/folders/ProductFolders.h"
#include "face/WebpWriter.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>
#include <webp/decode.h>

using namespace tamsvik;

namespace
{
// Red is x * 4 and green is y * 4, so a colour tells where its pixel lies; sides above 64 would
// wrap in the eight-bit cast. When translucent, the left half is fully clear: at width 40, x from
// 0 to 19 has alpha 0 and the rest 255.
juce::Image gradientSprite (int width, int height, bool translucent)
{
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto alpha = translucent ? (juce::uint8) (x < width / 2 ? 0 : 255) : (juce::uint8) 255;
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 4), (juce::uint8) (y * 4), 90, alpha));
        }

    return image;
}

WebPBitstreamFeatures featuresOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    WebPBitstreamFeatures features {};
    EXPECT_EQ (WebPGetFeatures (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize(), &features), VP8_STATUS_OK);
    return features;
}

juce::Image readBack (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return decodeWebp (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (WebpWriter, RoundTripKeepsSizeAndAlpha)
{
    test::TemporaryFolder folder;
    const auto file = folder / "nested/sprite.webp";
    ASSERT_TRUE (face::writeWebp (file, gradientSprite (40, 24, true), 90));

    EXPECT_TRUE (featuresOf (file).has_alpha);
    const auto image = readBack (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getHeight(), 24);
    // Column 3 lies in the clear half and column 30 in the opaque one. Red there was drawn as 30 *
    // 4 = 120, and the tolerance of 12 leaves room for encoding loss.
    EXPECT_EQ (image.getPixelAt (3, 5).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 5).getAlpha(), 255);
    EXPECT_NEAR (image.getPixelAt (30, 5).getRed(), 120, 12);

    // This image is ARGB too, with alpha 255 throughout, so the missing alpha flag has to follow
    // from the pixels and not from the image format.
    const auto opaque = folder / "opaque.webp";
    ASSERT_TRUE (face::writeWebp (opaque, gradientSprite (16, 16, false), 70));
    EXPECT_FALSE (featuresOf (opaque).has_alpha);
}

TEST (WebpWriter, RefusesNullAndOversizedImagesWithoutWriting)
{
    test::TemporaryFolder folder;
    EXPECT_FALSE (face::writeWebp (folder / "null.webp", juce::Image(), 70));
    EXPECT_FALSE ((folder / "null.webp").exists());

    // WebP allows at most 16383 pixels a side, so these two widths test both sides of the limit.
    const juce::Image tooWide (juce::Image::RGB, 16384, 1, true);
    EXPECT_FALSE (face::writeWebp (folder / "wide.webp", tooWide, 70));
    EXPECT_FALSE ((folder / "wide.webp").exists());

    const juce::Image widest (juce::Image::RGB, 16383, 1, true);
    EXPECT_TRUE (face::writeWebp (folder / "widest.webp", widest, 70));
}

TEST (WebpWriter, SpriteComesAtFullHalfAndQuarterSize)
{
    test::TemporaryFolder folder;
    const auto entry = face::writeSprite (folder.get(), "knob", gradientSprite (40, 6, true), 80);

    EXPECT_EQ (entry["knob"].toString(), "knob.webp");
    EXPECT_EQ (entry["knob1x"].toString(), "knob@1x.webp");
    EXPECT_EQ (entry["knobHalf"].toString(), "knob@half.webp");

    // Half of 40 by 6 is 20 by 3; a quarter is 10 by 1.5, whose height ends as 1.
    struct Case
    {
        const char* file;
        int width, height;
    };

    // A side whose share falls below 2 pixels becomes 1.
    for (const auto& c : { Case { "knob.webp", 40, 6 }, Case { "knob@1x.webp", 20, 3 }, Case { "knob@half.webp", 10, 1 } })
    {
        const auto features = featuresOf (folder / c.file);
        EXPECT_EQ (features.width, c.width) << c.file;
        EXPECT_EQ (features.height, c.height) << c.file;
    }

    EXPECT_TRUE (face::writeSprite (folder / "none", "empty", juce::Image()).isVoid());
    EXPECT_FALSE ((folder / "none").exists());
}

TEST (WebpWriter, SpriteEntryNamesTheThreeFiles)
{
    // No image is written here: the entry follows from path and key alone.
    const auto entry = face::spriteEntry ("caps/fader", "cap");
    EXPECT_EQ (entry["cap"].toString(), "caps/fader.webp");
    EXPECT_EQ (entry["cap1x"].toString(), "caps/fader@1x.webp");
    EXPECT_EQ (entry["capHalf"].toString(), "caps/fader@half.webp");
    EXPECT_EQ (entry.getDynamicObject()->getProperties().size(), 3);
}
