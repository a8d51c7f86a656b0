/*
 * Checks the input list's layout, hit testing, meter scale, painting and clicks. A table of
 * channel counts drives the layout test, while the painting test compares pixels of a snapshot and
 * hands a made-up mouse press straight to the list, so no window has to open.
 */
#include "appkit/InputList.h"

#include <gtest/gtest.h>

namespace quorvane::appkit
{
namespace
{
// A channel count and the columns and rows expected for it.
struct Geometry
{
    int channels, columns, rows;
};

class InputListGeometry : public ::testing::TestWithParam<Geometry> {};

TEST_P (InputListGeometry, FillsColumnsOfAtMostEight)
{
    const auto g = GetParam();
    InputList list ("Card", g.channels, {}, {});
    // Columns are evened out: 9 inputs give 2 columns of 5 rows, not a full 8 and a single one.
    EXPECT_EQ (list.columns(), g.columns);
    EXPECT_EQ (list.rows(), g.rows);
    EXPECT_EQ (list.getWidth(), g.columns * InputList::cellWidth + 20);
    EXPECT_EQ (list.getHeight(), g.rows * InputList::cellHeight + 48);

    // Column-major cells that tile the area below the title, each found by its centre.
    const auto last = list.cellBounds (list.getChannelCount() - 1);
    // The 20 spare pixels are split between the sides when no title widens the list, so the first
    // cell starts at x 10, below the title at y 38.
    EXPECT_EQ (list.cellBounds (0).getPosition(), juce::Point<int> ((list.getWidth() - g.columns * InputList::cellWidth) / 2, 38));
    EXPECT_LE (last.getRight(), list.getWidth());
    EXPECT_LE (last.getBottom(), list.getHeight());
    for (int i = 0; i < list.getChannelCount(); ++i)
        EXPECT_EQ (list.inputAt (list.cellBounds (i).getCentre()), i);
    // This point lies above and to the left of the first cell, so it belongs to no input.
    EXPECT_EQ (list.inputAt ({ 1, 1 }), -1);
}

// The last two cases are the limits: 0 channels still lay out one cell, and 100 are laid out like
// 64.
INSTANTIATE_TEST_SUITE_P (Table, InputListGeometry, ::testing::Values (
    Geometry { 1, 1, 1 }, Geometry { 8, 1, 8 }, Geometry { 9, 2, 5 }, Geometry { 18, 3, 6 }, Geometry { 64, 8, 8 },
    Geometry { 0, 1, 1 }, Geometry { 100, 8, 8 }));

TEST (InputList, ALongTitleWidensTheList)
{
    // Two inputs fit in one column, so any width beyond one cell and the margin comes from the
    // title.
    InputList list (juce::String::repeatedString ("W", 40), 2, {}, {});
    EXPECT_GT (list.getWidth(), InputList::cellWidth + 20);
}

TEST (InputList, MeterFractionRunsFromTheFloorToFullScale)
{
    // The scale is linear in decibels: 0.001 is -60 dB and gives 0, 0.0316228 is -30 dB and gives
    // one half. Levels below the floor, such as 0.0005, and above full scale, such as 2, are
    // clamped.
    EXPECT_EQ (InputList::meterFraction (0.0f, -60.0f), 0.0f);
    EXPECT_EQ (InputList::meterFraction (0.0005f, -60.0f), 0.0f);
    EXPECT_NEAR (InputList::meterFraction (0.001f, -60.0f), 0.0f, 1e-5f);
    EXPECT_NEAR (InputList::meterFraction (0.0316228f, -60.0f), 0.5f, 1e-4f);
    EXPECT_EQ (InputList::meterFraction (2.0f, -60.0f), 1.0f);
}

TEST (InputList, PaintsPickedInputsAndReportsClicks)
{
    // Neither starting value matches what the press should report, so a callback that never runs
    // fails the test.
    int clicked = -1;
    bool shifted = false;
    InputList::Callbacks callbacks;
    callbacks.picked = [] (int i) { return i == 1; };
    callbacks.badge = [] (int i) { return i == 1 ? juce::String ("L") : juce::String(); };
    callbacks.level = [] (int i) { return i == 1 ? 0.9f : 0.01f; };
    callbacks.click = [&] (int i, const juce::ModifierKeys& mods) { clicked = i; shifted = mods.isShiftDown(); };

    InputList list ("Card", 4, {}, callbacks);
    const auto image = list.createComponentSnapshot (list.getLocalBounds());
    const auto picked = list.cellBounds (1);
    // The picked cell is filled; the others show the background.
    const auto other = list.cellBounds (2);
    // The list was given a default style, so the expected colours come from one too.
    EXPECT_EQ (image.getPixelAt (picked.getX() + 5, picked.getY() + 14), InputListStyle {}.pickedFill);
    EXPECT_EQ (image.getPixelAt (other.getX() + 5, other.getY() + 14), InputListStyle {}.background);

    const auto centre = list.cellBounds (2).getCentre().toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                  juce::ModifierKeys::shiftModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &list, &list,
                                  juce::Time::getCurrentTime(), centre, juce::Time::getCurrentTime(), 1, false);
    list.mouseDown (press);
    EXPECT_EQ (clicked, 2);
    EXPECT_TRUE (shifted);
}
} // namespace
} // namespace quorvane::appkit
