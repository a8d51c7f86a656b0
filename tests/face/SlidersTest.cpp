/*
 * Drives the plate slider and the column fader with presses, drags and double-clicks, and checks
 * the values and callbacks that result. Tables hold the pointer moves with the values they should
 * give, and CountedSlider records each callback of a plate slider. The positions rest on one
 * geometry: 252 pixels of length leave 200 of travel between margins of 26, so a plate slider's
 * value v sits at x = 26 + 200 v.
 */
#include "face/Sliders.h"

#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using face::ColumnFader;
using face::PlateSlider;

namespace
{
struct CountedSlider
{
    PlateSlider slider;
    int starts = 0;
    int ends = 0;
    std::vector<float> values;
    std::vector<int> steps;

    // A stepCount of 0 makes the slider continuous, reporting through onValueChange; a positive
    // count makes it report through onStep.
    explicit CountedSlider (int stepCount = 0, int width = 252)
    {
        slider.stepCount = stepCount;
        slider.setBounds (0, 0, width, 30); // 200 px of travel at 252
        slider.onDragStart = [this] (const juce::MouseEvent&) { ++starts; };
        slider.onDragEnd = [this] (const juce::MouseEvent&) { ++ends; };
        slider.onValueChange = [this] (float v) { values.push_back (v); };
        slider.onStep = [this] (int i) { steps.push_back (i); };
    }
};

// pressX is a position on the slider, while dragBy is a distance from that press.
struct PressCase
{
    const char* name;
    float start;
    float pressX;
    float dragBy;
    float expected;
};

// In the third case the thumb stands at 126 and is gripped at 120; 40 pixels add 0.2 to 0.5.
// Following the pointer itself would give (160 - 26) / 200 = 0.67 instead. In the fourth, the
// press at 126 first jumps from 0 to 0.5, then -50 pixels take off 0.25.
const PressCase pressCases[] = {
    { "a press on the thumb does not move it", 0.5f, 126.0f + 15.0f, 0.0f, 0.5f },
    { "a press beside the thumb jumps there", 0.5f, 176.0f, 0.0f, 0.75f },
    { "a drag from the thumb moves relatively", 0.5f, 120.0f, 40.0f, 0.7f },
    { "a jump then a drag", 0.0f, 126.0f, -50.0f, 0.25f },
    { "the ends clamp", 0.9f, 206.0f, 400.0f, 1.0f },
};
} // namespace

TEST (PlateSlider, PressAndDrag)
{
    for (const auto& c : pressCases)
    {
        SCOPED_TRACE (c.name);
        CountedSlider counted;
        counted.slider.setValue (c.start);
        test::Mouse mouse { counted.slider };
        mouse.down ({ c.pressX, 15.0f });
        // The drag is sent even when its distance is 0, so the press on the thumb also shows that
        // an idle drag keeps the value.
        mouse.drag ({ c.pressX + c.dragBy, 15.0f });
        mouse.up ({ c.pressX + c.dragBy, 15.0f });
        EXPECT_NEAR (counted.slider.getValue(), c.expected, 1.0e-5f);
        EXPECT_EQ (counted.starts, 1);
        EXPECT_EQ (counted.ends, 1);
        EXPECT_TRUE (counted.steps.empty());
    }
}

TEST (PlateSlider, NarrowSliderHasNoTravel)
{
    // The margins need 52 pixels, so a width of 50 would leave -2. Travel is held at 0 instead,
    // and pointer moves then report no value.
    CountedSlider counted (0, 50);
    EXPECT_FLOAT_EQ (counted.slider.travel(), 0.0f);
    test::Mouse mouse { counted.slider };
    mouse.down ({ 45.0f, 15.0f });
    mouse.drag ({ 49.0f, 15.0f });
    mouse.up ({ 49.0f, 15.0f });
    EXPECT_TRUE (counted.values.empty());
}

TEST (PlateSlider, SteppedSliderSettlesPastHalfwayAndReportsEachStepOnce)
{
    // Three steps rest at 0, 0.5 and 1, which is x = 26, 126 and 226. The border between the last
    // two lies at 75 %, x = 176, so 174 keeps step 1 and 178 moves on to step 2.
    CountedSlider counted (3);
    counted.slider.setStep (1, false);
    EXPECT_TRUE (counted.steps.empty());
    test::Mouse mouse { counted.slider };
    mouse.down ({ 126.0f, 15.0f });
    mouse.drag ({ 166.0f, 15.0f }); // 70 %
    EXPECT_EQ (counted.slider.stepIndex(), 1);
    mouse.drag ({ 174.0f, 15.0f }); // 74 %
    EXPECT_TRUE (counted.steps.empty());
    mouse.drag ({ 178.0f, 15.0f }); // 76 %
    mouse.drag ({ 226.0f, 15.0f });
    // Beyond the end of the travel the slider stays on step 2, so the later moves add no further
    // report.
    mouse.drag ({ 300.0f, 15.0f });
    mouse.up ({ 300.0f, 15.0f });
    EXPECT_EQ (counted.steps, std::vector<int> { 2 });
    EXPECT_FLOAT_EQ (counted.slider.getValue(), 1.0f);
    EXPECT_TRUE (counted.values.empty()) << "a stepped slider reports steps, not values";

    // Notification is asked for, but 7 is clamped to 2 and nothing changes, so the count stays at
    // one.
    counted.slider.setStep (7, true);
    EXPECT_EQ (counted.steps.size(), 1u) << "clamped to the last step, which it is on";
    counted.slider.setStep (0, true);
    EXPECT_EQ (counted.steps.back(), 0);
}

TEST (PlateSlider, DoubleClickResetsOnlyAContinuousSlider)
{
    CountedSlider continuous;
    continuous.slider.defaultValue = 0.3f;
    continuous.slider.setValue (0.9f);
    test::Mouse { continuous.slider }.doubleClick ({ 206.0f, 15.0f });
    EXPECT_FLOAT_EQ (continuous.slider.getValue(), 0.3f);
    // The reset counts as one complete gesture, with a start and an end around it.
    EXPECT_EQ (continuous.starts, 1);
    EXPECT_EQ (continuous.ends, 1);

    CountedSlider stepped (4);
    stepped.slider.defaultValue = 0.0f;
    // Step 3 of 4 is the value 1, far from the default of 0, so an unwanted reset would show.
    stepped.slider.setStep (3, false);
    test::Mouse { stepped.slider }.doubleClick ({ 226.0f, 15.0f });
    EXPECT_FLOAT_EQ (stepped.slider.getValue(), 1.0f);
    EXPECT_EQ (stepped.starts, 0);
}

TEST (PlateSlider, RightButtonWithPopupStartsNoDrag)
{
    CountedSlider counted;
    int popups = 0;
    counted.slider.onPopup = [&] (const juce::MouseEvent&) { ++popups; };
    test::Mouse mouse { counted.slider };
    // The press is well away from the thumb at 0. Had it begun a drag, the value would have jumped
    // to (200 - 26) / 200 = 0.87.
    mouse.down ({ 200.0f, 15.0f }, test::rightButton);
    mouse.drag ({ 240.0f, 15.0f }, test::rightButton);
    mouse.up ({ 240.0f, 15.0f });
    EXPECT_EQ (popups, 1);
    EXPECT_EQ (counted.starts, 0);
    EXPECT_EQ (counted.ends, 0);
    EXPECT_FLOAT_EQ (counted.slider.getValue(), 0.0f);
}

TEST (PlateSlider, WithoutASpriteDrawsAGreyThumb)
{
    CountedSlider counted;
    counted.slider.setValue (0.5f);
    const auto image = test::paintOf (counted.slider);
    EXPECT_EQ (image.getPixelAt (126, 15).getARGB(), 0xff808080u);
}

namespace
{
// The by field is a distance from the press point, with y growing downwards as on screen, so a
// negative y raises an upright fader.
struct FaderCase
{
    const char* name;
    bool horizontal;
    juce::Point<float> by;
    float expected;
};

// 40 x 252 upright (or 252 x 40 turned): 200 px from the low end at 226 to the top at 26.
const FaderCase faderCases[] = {
    { "upright: up raises", false, { 0.0f, -50.0f }, 0.75f },
    { "upright: down lowers", false, { 0.0f, 50.0f }, 0.25f },
    { "upright: sideways does nothing", false, { 60.0f, 0.0f }, 0.5f },
    { "turned: right raises", true, { 50.0f, 0.0f }, 0.75f },
    { "turned: left lowers", true, { -100.0f, 0.0f }, 0.0f },
    { "turned: up and down do nothing", true, { 0.0f, -60.0f }, 0.5f },
};
} // namespace

TEST (ColumnFader, DragsAlongItsOwnDirection)
{
    for (const auto& c : faderCases)
    {
        SCOPED_TRACE (c.name);
        ColumnFader fader ({});
        fader.horizontal = c.horizontal;
        fader.setBounds (c.horizontal ? juce::Rectangle<int> (0, 0, 252, 40) : juce::Rectangle<int> (0, 0, 40, 252));
        int starts = 0;
        fader.onDragStart = [&] { ++starts; };
        // capPosition() counts from the high end. Upright that is y itself; turned, the high end
        // is on the right, so x is 252 minus it.
        const auto capAlong = fader.capPosition();
        const juce::Point<float> onCap = c.horizontal ? juce::Point<float> (252.0f - capAlong, 20.0f)
                                                      : juce::Point<float> (20.0f, capAlong);
        test::Mouse mouse { fader };
        // The press lands 10 pixels off the cap's centre along the travel. A jump to the pointer
        // would shift the value by 0.05 and fail the next check.
        mouse.down (onCap + juce::Point<float> (c.horizontal ? 10.0f : 0.0f, c.horizontal ? 0.0f : 10.0f));
        EXPECT_FLOAT_EQ (fader.getValue(), 0.5f) << "a press near the cap does not move it";
        // Moving relative to the press point cancels the 10 pixel offset: 50 pixels change the
        // value by exactly 0.25.
        mouse.drag (mouse.pressAt + c.by);
        mouse.up (mouse.pressAt + c.by);
        EXPECT_NEAR (fader.getValue(), c.expected, 1.0e-5f);
        EXPECT_EQ (starts, 1);
    }
}

TEST (ColumnFader, PressAwayFromTheCapJumpsAndDoubleClickResets)
{
    ColumnFader fader ({});
    fader.setBounds (0, 0, 40, 252);
    fader.defaultValue = 0.25f;
    std::vector<float> values;
    fader.onValueChange = [&] (float v) { values.push_back (v); };
    test::Mouse mouse { fader };
    // y = 76 gives (226 - 76) / 200 = 0.75.
    mouse.down ({ 20.0f, 76.0f });
    mouse.up ({ 20.0f, 76.0f });
    EXPECT_NEAR (fader.getValue(), 0.75f, 1.0e-5f);
    mouse.doubleClick ({ 20.0f, 76.0f });
    EXPECT_FLOAT_EQ (fader.getValue(), 0.25f);
    // One report for the jump and one for the reset; the releases add none.
    EXPECT_EQ (values.size(), 2u);

    fader.setValue (2.0f);
    EXPECT_FLOAT_EQ (fader.getValue(), 1.0f);
    // At the clamped value 1 the cap's centre is at y = 26, where the pixel is read.
    EXPECT_EQ (test::paintOf (fader).getPixelAt (20, 26).getARGB(), 0xff808080u) << "a grey cap without a sprite";
}
