/*
 * Draws the dashboard into images and judges it by comparing pixels before and after a single
 * change of state. Each test loads the build's art first, then takes one shot, changes the history
 * marks or the face, takes another and compares a small area of the two. The caption squeeze is a
 * plain calculation and is checked without drawing.
 */
#include "core/FaceLayout.h"
#include "core/SorrelwickProduct.h"
#include "panel/Dashboard.h"
#include "panel/PanelTestArt.h"

#include <gtest/gtest.h>

namespace tamsvik::test
{
namespace
{
// Sets the same bounds for each shot at scale 1, so a pixel of the image has the dashboard's own
// coordinates and two shots can be compared point by point.
juce::Image shoot (lanternfell::Dashboard& dashboard)
{
    dashboard.setBounds (0, 0, 1672, 941);
    return dashboard.createComponentSnapshot (dashboard.getLocalBounds(), true, 1.0f);
}

/** The summed difference of two images over an area. */
double differenceIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    // Each term added is a whole number, so equal areas give exactly 0.0 and a test may compare
    // the result with EXPECT_EQ.
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs ((int) p.getBrightness() * 255 - (int) q.getBrightness() * 255)
                   + std::abs ((int) p.getRed() - (int) q.getRed()) + std::abs ((int) p.getGreen() - (int) q.getGreen());
        }

    return sum;
}
} // namespace

TEST (Dashboard, PrintsTheArtAndTheRecallStateLive)
{
    useBuildArt();
    const auto& skin = panelSkin();
    lanternfell::Dashboard dashboard (skin);

    const auto band = dashboard.historyArea();
    EXPECT_EQ (band.getX(), 638);
    EXPECT_EQ (band.getY(), 0);
    EXPECT_EQ (band.getHeight(), 47);

    const auto nothing = shoot (dashboard);
    EXPECT_GT (nothing.getPixelAt (836, 700).getBrightness(), 0.0f) << "the dashboard art is drawn";

    dashboard.setHistoryMarks ({ true, false, 2 });
    const auto undo = shoot (dashboard);

    const auto& keys = skin.faceGeometry().recallKeys;
    const auto markOffset = skin.faceGeometry().recallMarkOffset;
    const auto undoArrow = juce::Rectangle<float> (20.0f, 20.0f)
                               .withCentre ({ keys[0].x - markOffset, keys[0].y })
                               .getSmallestIntegerContainer();
    // Reuses the row and size of the undo box; taking off 10, half its 20 px width, centres it on
    // the redo mark.
    const auto redoArrow = undoArrow.withX (juce::roundToInt (keys[1].x - markOffset) - 10);
    EXPECT_GT (differenceIn (nothing, undo, undoArrow), 0.0) << "the undo arrow brightens";
    EXPECT_EQ (differenceIn (nothing, undo, redoArrow), 0.0) << "the redo arrow stays dim";
}

TEST (Dashboard, ALongCaptionIsSqueezedAndAHiddenKeyGetsNone)
{
    EXPECT_FLOAT_EQ (lanternfell::Dashboard::squeezeFor ("GAIN", 21.2265625f, 0.08f, 200.0f), 1.0f);
    const auto squeeze = lanternfell::Dashboard::squeezeFor ("A CAPTION FAR TOO LONG FOR ITS BOX", 21.2265625f, 0.08f, 52.0f);
    EXPECT_GT (squeeze, 0.0f);
    EXPECT_LT (squeeze, 1.0f);
    // A limit of 0 means no limit rather than no room, so the factor stays 1.
    EXPECT_FLOAT_EQ (lanternfell::Dashboard::squeezeFor ("ANY", 21.2265625f, 0.08f, 0.0f), 1.0f) << "no limit";

    useBuildArt();
    lanternfell::Dashboard dashboard (panelSkin());
    const juce::Rectangle<float> label { 600.0f, 860.0f, 100.0f, 20.0f };

    face::ChannelLayout face;
    face.keys.push_back ({ label, label, "HIDDEN", true, true });
    dashboard.setFace (face);
    const auto hidden = shoot (dashboard);

    // Only the compact flag differs between the two shots, so a difference inside the label comes
    // from the caption being drawn.
    face.keys[0].compact = false;
    dashboard.setFace (face);
    const auto shown = shoot (dashboard);

    EXPECT_GT (differenceIn (hidden, shown, label.getSmallestIntegerContainer()), 0.0);
}
} // namespace tamsvik::test
