/*
 * Checks that FaceSprites writes images as WebP files under "sprites", returns their relative
 * paths and remembers the opaque box of each. A pixel counts as opaque when its alpha is above
 * 128. The records feed fileOf and describeBounds, so a failed write must leave none behind.
 */
#include "panel/web/FaceSprites.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

using namespace tamsvik;

namespace
{
// The solid rectangle excludes its right and bottom edges: { 3, 2, 5, 4 } fills x 3 to 7 and y 2
// to 5.
juce::Image spriteWithAlpha (int width, int height, juce::Rectangle<int> solid, juce::uint8 solidAlpha,
                             juce::uint8 restAlpha)
{
    juce::Image image (juce::Image::ARGB, width, height, true);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) 200, 100, 50, solid.contains (x, y) ? solidAlpha : restAlpha));

    return image;
}
} // namespace

TEST (WebFaceSprites, RecordsTheOpaqueBoxOfEachWrittenSprite)
{
    test::TemporaryFolder folder;
    face::FaceSprites sprites;

    const struct { const char* name; juce::uint8 solid, rest; juce::Rectangle<float> box; } cases[] = {
        { "knob", 255, 0, { 3, 2, 5, 4 } },
        { "edge", 129, 128, { 3, 2, 5, 4 } },       // 129 is opaque, 128 is not
        { "faint", 128, 40, { 0, 0, 0, 0 } },       // nothing above 128: an empty box
        { "full", 255, 255, { 0, 0, 12, 10 } },
    };

    for (const auto& c : cases)
    {
        const auto path = sprites.write (folder.get(), c.name, spriteWithAlpha (12, 10, { 3, 2, 5, 4 }, c.solid, c.rest));
        EXPECT_EQ (path.toString(), "sprites/" + juce::String (c.name) + ".webp");
        EXPECT_TRUE ((folder / path.toString()).existsAsFile());
    }

    // Stops the test before the loop indexes past the end. Records keep the order of writing, and
    // "faint" has one too, with an empty box.
    ASSERT_EQ (sprites.opaqueBoxes().size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (sprites.opaqueBoxes()[i].first, cases[i].name);
        EXPECT_EQ (sprites.opaqueBoxes()[i].second, cases[i].box) << cases[i].name;
    }

    EXPECT_EQ (sprites.fileOf ("edge").toString(), "sprites/edge.webp");
    EXPECT_EQ ((double) sprites.describeBounds()["knob"]["w"], 5.0);
}

// Fails once through a null image and once through the folder; the second image is valid, so only
// the blocked path can be the cause.
TEST (WebFaceSprites, AFailedWriteGivesNullAndNoRecord)
{
    test::TemporaryFolder folder;
    face::FaceSprites sprites;

    EXPECT_TRUE (sprites.write (folder.get(), "none", {}).isVoid());

    // "sprites" taken by a file: the folder cannot be made.
    ASSERT_TRUE ((folder / "sprites").replaceWithText ("in the way"));
    EXPECT_TRUE (sprites.write (folder.get(), "knob", spriteWithAlpha (4, 4, { 0, 0, 4, 4 }, 255, 255)).isVoid());

    EXPECT_TRUE (sprites.opaqueBoxes().empty());
    EXPECT_TRUE (sprites.fileOf ("knob").isVoid());
}
