/*
 * Checks that a text gets the label typeface only when that face covers all its letters, and
 * another typeface of the same height otherwise.
 */
#include "appkit/VersionBadge.h"
#include "face/LabelFont.h"

#include <gtest/gtest.h>

namespace tamsvik::face
{
namespace
{
TEST (KitFont, TheLabelFaceServesOnlyTextsItCovers)
{
    ASSERT_NE (labelTypeface(), nullptr);
    // The texts are UTF-8 bytes. One literal is split before "fung" because f is a hex digit and
    // would be read into the escape. A single uncovered letter, as at the end of the Czech text,
    // turns down the whole text; an empty one counts as covered.
    const struct
    {
        const char* text;
        bool labelFace;
    } cases[] = {
        { "Check for updates", true },
        { "Pr\xc3\xbc" "fung fehlgeschlagen (offline?)", true },
        { "\xc3\x80 jour", true },
        { "\xd0\x9f\xd0\xb5\xd1\x80\xd0\xb5\xd0\xb2\xd1\x96\xd1\x80\xd0\xb8\xd1\x82\xd0\xb8", false },
        { "Zkontrolovat, jednou denn\xc4\x9b", false },
        { "", true },
    };

    for (const auto& c : cases)
    {
        const auto font = quorvane::appkit::fontFor (labelFont, juce::String (juce::CharPointer_UTF8 (c.text)), 13.0f);
        EXPECT_EQ (font.getTypefacePtr() == labelTypeface(), c.labelFace) << c.text;
        EXPECT_FLOAT_EQ (font.getHeight(), 13.0f);
    }
}
} // namespace
} // namespace tamsvik::face
