/*
 * Checks the text legend and the round emblem through made-up mouse events and direct calls, with
 * counters on their callbacks. The legend must tell a click from a drag and treat each wheel step
 * as a complete gesture. The emblem must react only inside its shape, raise its glow on hover and
 * keep its drawn badge for the current scale. Animation frames are stepped by the tests, and only
 * the flash test runs the message loop.
 */
#include "face/Emblem.h"
#include "face/LabelFont.h"
#include "face/Legend.h"

#include "face/WidgetEvents.h"

#include <gtest/gtest.h>

using namespace tamsvik;
using face::Emblem;
using face::Legend;

namespace
{
constexpr float legendHeight = 21.226563f;

float widthOf (const juce::String& text, float kerning)
{
    // Measures with the face's own font, so expected widths follow the typeface instead of being
    // fixed numbers.
    return face::labelFont (legendHeight).withExtraKerningFactor (kerning).getStringWidthFloat (text);
}

// A legend with all its callbacks counted. They capture this, so it must not be copied or moved.
struct CountedLegend
{
    Legend legend { legendHeight };
    int clicks = 0;
    int starts = 0;
    int ends = 0;
    std::vector<float> deltas;

    CountedLegend()
    {
        legend.setBounds (0, 0, 200, 40);
        legend.onClick = [this] (const juce::MouseEvent&) { ++clicks; };
        legend.onDragStart = [this] { ++starts; };
        legend.onDragEnd = [this] (const juce::MouseEvent&) { ++ends; };
        legend.onDelta = [this] (float d) { deltas.push_back (d); };
    }
};
} // namespace

TEST (Legend, SetTextsRepaintsOnlyForNewTexts)
{
    Legend legend (legendHeight);
    legend.setTexts ("Delay", "1/8");
    // Attached after the first texts are set, so that their repaint is not counted.
    auto& repaints = test::countRepaints (legend);
    legend.setTexts ("Delay", "1/8");
    EXPECT_EQ (repaints.count(), 0);
    legend.setTexts ("Delay", "1/4");
    EXPECT_EQ (repaints.count(), 1);
}

TEST (Legend, LayoutWidthCountsTheGapOnlyBetweenTwoTexts)
{
    Legend legend (legendHeight);
    legend.setTexts ("Reverb", "Plate");
    // Texts are measured in capitals by default, each with its own letter spacing, and 14
    // separates the two.
    EXPECT_NEAR (legend.layoutWidth(), widthOf ("REVERB", 0.08f) + widthOf ("PLATE", 0.03f) + 14.0f, 1.0e-3f);

    legend.setTexts ("", "Plate");
    // With one text empty there is nothing to separate, so the 14 goes as well.
    EXPECT_NEAR (legend.layoutWidth(), widthOf ("PLATE", 0.03f), 1.0e-3f);

    legend.setMarked (true);
    // The mark adds its 16 even beside a single text.
    EXPECT_NEAR (legend.layoutWidth(), widthOf ("PLATE", 0.03f) + 16.0f, 1.0e-3f);

    legend.upperCase = false;
    EXPECT_NEAR (legend.layoutWidth(), widthOf ("Plate", 0.03f) + 16.0f, 1.0e-3f);
}

TEST (Legend, ClickAgainstDrag)
{
    struct Case
    {
        const char* name;
        std::vector<float> path; // y positions after the press at 20
        int clicks;
        int starts;
        std::vector<float> deltas;
    };
    // The move that crosses the limit only starts the drag. In the second case, 20 to 16 starts
    // it, 16 to 10 sends 6, staying at 10 sends nothing and 10 to 15 sends -5; up is positive.
    const Case cases[] = {
        { "three pixels is still a click", { 18.0f, 17.0f }, 1, 0, {} },
        { "four pixels starts a drag and sends later moves", { 16.0f, 10.0f, 10.0f, 15.0f }, 0, 1, { 6.0f, -5.0f } },
        { "down counts too", { 25.0f, 30.0f }, 0, 1, { -5.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CountedLegend counted;
        test::Mouse mouse { counted.legend };
        mouse.down ({ 100.0f, 20.0f });
        for (const auto y : c.path)
            mouse.drag ({ 100.0f, y });
        mouse.up ({ 100.0f, c.path.back() });
        EXPECT_EQ (counted.clicks, c.clicks);
        EXPECT_EQ (counted.starts, c.starts);
        // Each started drag ends once, and a plain click must not report an end at all.
        EXPECT_EQ (counted.ends, c.starts);
        EXPECT_EQ (counted.deltas, c.deltas);
    }

    // Without onDelta nothing drags: a long movement still ends in a click.
    CountedLegend plain;
    plain.legend.onDelta = nullptr;
    test::Mouse mouse { plain.legend };
    mouse.down ({ 100.0f, 20.0f });
    mouse.drag ({ 100.0f, 5.0f });
    mouse.up ({ 100.0f, 5.0f });
    EXPECT_EQ (plain.clicks, 1);
    EXPECT_EQ (plain.starts, 0);
}

TEST (Legend, WheelIsAGestureAndAZeroDeltaGoesToTheParent)
{
    struct Parent : juce::Component
    {
        int wheels = 0;
        // A component passes wheel events it does not handle to its parent, so this count shows
        // which ones the legend let through.
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    } parent;
    CountedLegend counted;
    parent.addAndMakeVisible (counted.legend);
    test::Mouse mouse { counted.legend };

    mouse.wheel (0.0f);
    EXPECT_EQ (parent.wheels, 1);
    EXPECT_TRUE (counted.deltas.empty());

    mouse.wheel (0.25f);
    mouse.wheel (0.25f, true);
    EXPECT_EQ (parent.wheels, 1);
    // A delta of 0.25 is sent as 10, as if dragged up by ten pixels, and a reversed wheel changes
    // its sign.
    EXPECT_EQ (counted.deltas, (std::vector<float> { 10.0f, -10.0f }));
    // Each wheel step has its own start and end, so two steps make two full gestures.
    EXPECT_EQ (counted.starts, 2);
    EXPECT_EQ (counted.ends, 2);

    counted.legend.onDelta = nullptr;
    mouse.wheel (0.25f);
    // With no receiver for the delta the legend leaves the wheel to its parent, even for a real
    // movement.
    EXPECT_EQ (parent.wheels, 2);
}

TEST (Legend, FlashLightsForItsTime)
{
    auto legend = std::make_unique<Legend> (legendHeight);
    EXPECT_FALSE (legend->isLit());
    legend->flash (50);
    EXPECT_TRUE (legend->isLit());

    // The repaint posted for the flash's end finds the legend gone and does nothing.
    legend->flash (1);
    legend.reset();
    // 200 ms outlasts both flashes, the first of 50 ms included, so their delayed ends fall due
    // after the legend is destroyed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

namespace
{
/** An emblem at (100, 100) whose round hit shape fills part of its bounds. */
struct PlacedEmblem
{
    juce::Component parent;
    Emblem emblem;
    int clicks = 0;

    PlacedEmblem()
    {
        parent.setBounds (0, 0, 300, 300);
        parent.setVisible (true);
        parent.addAndMakeVisible (emblem);
        emblem.setBounds (100, 100, 60, 60);
        // Given in the parent's coordinates, not the emblem's: the circle runs from 110 to 150
        // there, which is 10 to 50 inside the emblem.
        emblem.hitShape.addEllipse (110.0f, 110.0f, 40.0f, 40.0f);
        emblem.badgeRect = { 112.0f, 120.0f, 36.0f, 20.0f };
        emblem.onClick = [this] { ++clicks; };
    }
};
} // namespace

TEST (Emblem, OnlyItsShapeIsHitAndClicked)
{
    PlacedEmblem placed;
    // Hit tests use the emblem's own coordinates, so (30, 30) is the circle's centre, (130, 130)
    // in the parent.
    EXPECT_TRUE (placed.emblem.hitTest (30, 30));
    EXPECT_FALSE (placed.emblem.hitTest (3, 3)) << "inside the bounds, outside the shape";
    // The corner outside the shape must fall through to the parent, so what lies behind stays
    // clickable.
    EXPECT_EQ (placed.parent.getComponentAt (103, 103), &placed.parent);
    EXPECT_EQ (placed.parent.getComponentAt (130, 130), &placed.emblem);

    test::Mouse mouse { placed.emblem };
    mouse.down ({ 30.0f, 30.0f });
    mouse.up ({ 30.0f, 30.0f });
    mouse.down ({ 30.0f, 30.0f });
    // Pressed inside but released outside the shape, which is no click; only the first pair
    // counts.
    mouse.up ({ 2.0f, 2.0f });
    EXPECT_EQ (placed.clicks, 1);
}

TEST (Emblem, GlowRisesOnHoverAndStops)
{
    PlacedEmblem placed;
    EXPECT_GT (placed.emblem.riseSeconds(), 0.05f);
    EXPECT_LT (placed.emblem.riseSeconds(), 5.0f);

    test::Mouse mouse { placed.emblem };
    placed.emblem.mouseEnter (mouse.at ({ 30.0f, 30.0f }));
    EXPECT_TRUE (placed.emblem.isAnimating());
    // Each call stands for one frame; the limit of 600 keeps a glow that never settles from
    // hanging the test.
    for (int i = 0; i < 600 && placed.emblem.isAnimating(); ++i)
        placed.emblem.animate();
    EXPECT_FALSE (placed.emblem.isAnimating());
    EXPECT_FLOAT_EQ (placed.emblem.glowLevel(), 1.0f);

    // The badge rectangle grown by 5 on all sides: 112 - 5 = 107, 120 - 5 = 115, 36 + 10 = 46 and
    // 20 + 10 = 30.
    EXPECT_EQ (placed.emblem.glowBounds(), (juce::Rectangle<float> (107.0f, 115.0f, 46.0f, 30.0f)));
}

TEST (Emblem, WithoutALightDrawsThePlainMaskAndBuildsNoBadge)
{
    PlacedEmblem placed;
    EXPECT_FALSE (placed.emblem.renderBadge (2.0f).isValid());
    // Puts the glow fully up without animating, so the missing badge cannot be blamed on a dark
    // emblem.
    placed.emblem.glow.position = 1.0f;
    const auto image = test::paintOf (placed.emblem);
    EXPECT_FALSE (placed.emblem.hasCachedBadge());

    int tinted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                ++tinted;
                // At full glow the plain mask still stays at about half strength or less.
                EXPECT_LE (image.getPixelAt (x, y).getAlpha(), 130);
            }
    EXPECT_GT (tinted, 20) << "the logo mask in the plain light";
}

TEST (Emblem, BadgeIsCachedPerPixelScale)
{
    for (const bool styled : { false, true })
    {
        SCOPED_TRACE (styled ? "styled" : "plain");
        PlacedEmblem placed;
        placed.emblem.light = juce::Colour (0xff9b7bff);

        // The plain pass sets only the light, so it shows that a badge needs none of these further
        // colours.
        if (styled)
        {
            placed.emblem.faceInner = juce::Colour (0xfff2ecff);
            placed.emblem.faceOuter = juce::Colour (0xff8a70e0);
            placed.emblem.backing = juce::Colour (0x80201838);
            placed.emblem.outerHalo = juce::Colour (0x809b7bff);
            placed.emblem.innerHalo = juce::Colour (0xc0ffffff);
        }

        // Keeping this image holds its pixels alive, so a rebuilt badge cannot land at the same
        // address and the comparisons below mean something.
        const auto first = placed.emblem.renderBadge (1.0f);
        ASSERT_TRUE (first.isValid());
        // A scale differing by only 0.0005 counts as the same and must return the same pixels.
        EXPECT_EQ (placed.emblem.renderBadge (1.0005f).getPixelData(), first.getPixelData());
        const auto big = placed.emblem.renderBadge (2.0f);
        EXPECT_NE (big.getPixelData(), first.getPixelData());
        EXPECT_FLOAT_EQ (placed.emblem.cachedBadgeScale(), 2.0f);
        const auto area = placed.emblem.glowBounds();
        // The area is 46 by 30, so about 92 by 60 pixels at scale 2, with one pixel allowed for
        // rounding.
        EXPECT_NEAR (big.getWidth(), area.getWidth() * 2.0f, 1.0f);
        EXPECT_NEAR (big.getHeight(), area.getHeight() * 2.0f, 1.0f);

        // Drops the stored badge, which otherwise is tied to the scale and would keep its old
        // colours.
        placed.emblem.styleChanged();
        EXPECT_FALSE (placed.emblem.hasCachedBadge());
    }
}
