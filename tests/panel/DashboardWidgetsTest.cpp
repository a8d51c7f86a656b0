/*
 * Tests the dashboard's small widgets without a window or a running message loop. The gear lever
 * is fed mouse events and its timer callback is called by hand, so its springs and glow advance in
 * steps the test controls. The readouts and the header are asked for their computed values, and
 * the glass film is compared pixel by pixel and by the identity of its cached image.
 */
#include "core/FaceLayout.h"
#include "face/WidgetEvents.h"
#include "panel/dashboard/GearLever.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/SpeedReadouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsvik::lanternfell;

namespace
{
// Gear values are in the outer coordinates and originY is taken off them: 200 - 100 puts detent 0
// at component y 100, and the others follow at 140, 180 and 220.
LeverGeometry testGeometry()
{
    LeverGeometry g;
    g.originX = 0.0f;
    g.originY = 100.0f;
    g.restX = 12.5f;
    g.detentX = 12.5f;
    g.width = 25.0f;
    g.drop = 4.0f;
    g.gearValues = { 200.0f, 240.0f, 280.0f, 320.0f };
    return g;
}

// Holds a lever with everything it needs and records what it reports. The skin and art are
// declared before the lever because members are built in that order and the lever's constructor
// takes both. The callbacks capture this, so a rig must stay where it was built and not be copied.
struct LeverRig
{
    explicit LeverRig (int requested) : lever (skin, requested, art, testGeometry())
    {
        lever.setSize (25, 260);
        lever.onDetent = [this] (int d) { reported.push_back (d); };
        lever.onRelease = [this] { ++releases; };
    }

    Skin skin;
    SkinArt art; // no images: the plain lever
    GearLever lever;
    std::vector<int> reported;
    int releases = 0;
};
} // namespace

TEST (GearLever, DetentCountFollowsTheRequestAndTheList)
{
    struct Case { int requested, count; };
    // The count is the request held between 1 and the four values of the test geometry: -2 and 0
    // give 1, and 9 gives 4.
    for (auto c : { Case { -2, 1 }, Case { 0, 1 }, Case { 1, 1 }, Case { 3, 3 }, Case { 9, 4 } })
        EXPECT_EQ (LeverRig (c.requested).lever.getCount(), c.count) << c.requested;

    // The product's layout gives the three gears of six channels.
    const auto geometry = leverGeometry (tamsvik::FaceLayout::product().geometry());
    EXPECT_GE (geometry.gearValues.size(), 3u);
    EXPECT_GT (geometry.width, 0.0f);
}

TEST (GearLever, ValuesAndPositionsMapBothWays)
{
    LeverRig rig (3);
    auto& lever = rig.lever;
    EXPECT_FLOAT_EQ (lever.valueAt (0.0f), 100.0f);
    // Halfway between detent 1 at 140 and detent 2 at 180.
    EXPECT_FLOAT_EQ (lever.valueAt (1.5f), 160.0f);
    EXPECT_FLOAT_EQ (lever.valueAt (7.0f), 180.0f); // clamped to the last detent
    EXPECT_FLOAT_EQ (lever.valueAt (-1.0f), 100.0f);

    EXPECT_FLOAT_EQ (lever.positionOf (50.0f), 0.0f);
    EXPECT_FLOAT_EQ (lever.positionOf (120.0f), 0.5f);
    // (170 - 100) / 40 = 1.75. Positions outside the detents are held to the ends, as 50 and 400
    // show.
    EXPECT_FLOAT_EQ (lever.positionOf (170.0f), 1.75f);
    EXPECT_FLOAT_EQ (lever.positionOf (400.0f), 2.0f);

    // With a single detent there is nothing to interpolate towards, so each position gives that
    // detent's value.
    LeverRig single (1);
    EXPECT_FLOAT_EQ (single.lever.valueAt (0.7f), 100.0f);
}

TEST (GearLever, DetentSnapAndReleaseCases)
{
    // Component y of detent n is 100 + 40 n; the plain lever's grip at detent 0
    // spans y 95.7 .. 102.7, so a press at 98 takes it by the grip.
    struct Case
    {
        const char* what;
        int startGear;
        float press;
        std::vector<float> drags;
        float release;
        std::vector<int> reported;
        int detent;
    };
    // By the pointer's y alone, 134 is position 0.85, inside the 0.22 magnet of detent 1, so it
    // reports during the drag. 126 is 0.65, outside the magnet, so only the release rounds it to
    // 1. For the clicks, 175 is 1.875 and rounds to 2, and 125 is 0.625 and rounds to 1.
    const Case cases[] = {
        { "a drag to within 0.22 snaps and reports at once", 0, 98.0f, { 120.0f, 134.0f }, 134.0f, { 1 }, 1 },
        { "a drag short of the magnet reports on release", 0, 98.0f, { 126.0f }, 126.0f, { 1 }, 1 },
        { "a drag through two detents reports each", 0, 98.0f, { 138.0f, 178.0f }, 178.0f, { 1, 2 }, 2 },
        { "a drag away and back short of the magnet reports nothing", 0, 98.0f, { 110.0f, 98.0f }, 98.0f, {}, 0 },
        { "a drag into the next detent and back reports both", 0, 98.0f, { 132.0f, 98.0f }, 98.0f, { 1, 0 }, 0 },
        { "a plain click moves to the nearest detent", 0, 175.0f, {}, 175.0f, { 2 }, 2 },
        { "a click between detents rounds", 2, 125.0f, {}, 125.0f, { 1 }, 1 },
        { "a release far above the first value gives detent 0", 2, -80.0f, {}, -80.0f, { 0 }, 0 },
        { "a release below the last value gives the last detent", 0, 500.0f, {}, 500.0f, { 2 }, 2 },
        { "a click on the grip where it rests changes nothing", 0, 98.0f, {}, 98.0f, {}, 0 },
    };

    for (const auto& c : cases)
    {
        LeverRig rig (3);
        rig.lever.setGear (c.startGear);
        // No message loop runs here, so the test calls the timer itself until the lever has
        // settled. The bound of 200 keeps a lever that never settles from hanging the test.
        for (int i = 0; i < 200 && rig.lever.isTimerRunning(); ++i)
            rig.lever.timerCallback();

        tamsvik::test::Mouse mouse { rig.lever };
        mouse.down ({ 12.0f, c.press });
        // Holds for a press off the grip too, as in the click cases, and the press stops the
        // spring.
        EXPECT_TRUE (rig.lever.isDragging());
        EXPECT_FALSE (rig.lever.isTimerRunning()) << c.what;
        std::vector<int> duringDrag;
        for (auto y : c.drags)
        {
            mouse.drag ({ 12.0f, y });
            // Keeps what had been reported before the button came up, to tell a snap during the
            // drag from a report on release.
            duringDrag = rig.reported;
        }
        mouse.up ({ 12.0f, c.release });

        EXPECT_EQ (rig.reported, c.reported) << c.what;
        EXPECT_EQ (rig.lever.getDetent(), c.detent) << c.what;
        // The release callback fires once per gesture, even when no detent changed.
        EXPECT_EQ (rig.releases, 1) << c.what;
        EXPECT_FALSE (rig.lever.isDragging());
        // The description doubles as a switch: a case gets the during-drag check only if its text
        // contains "at once", so rewording it can drop the check.
        if (std::string (c.what).find ("at once") != std::string::npos)
        {
            EXPECT_EQ (duringDrag, c.reported) << c.what;
        }

        // Let go, the lever springs into its detent and its timer stops.
        for (int i = 0; i < 600 && rig.lever.isTimerRunning(); ++i)
            rig.lever.timerCallback();
        EXPECT_FALSE (rig.lever.isTimerRunning()) << c.what;
        EXPECT_FLOAT_EQ (rig.lever.getPosition(), (float) c.detent) << c.what;
    }
}

TEST (GearLever, TheEditorSeatsItUnlessItIsHeld)
{
    LeverRig rig (3);
    rig.lever.setGear (2);
    EXPECT_EQ (rig.lever.getDetent(), 2);
    EXPECT_TRUE (rig.lever.isTimerRunning());
    EXPECT_TRUE (rig.reported.empty()); // the editor's own change is not reported back

    tamsvik::test::Mouse mouse { rig.lever };
    mouse.down ({ 12.0f, 500.0f });
    // The lever is held, so the editor's change is ignored and detent 2 stays.
    rig.lever.setGear (0);
    EXPECT_EQ (rig.lever.getDetent(), 2);
    mouse.up ({ 12.0f, 500.0f });

    // Hovering lights the glow; leaving puts it out.
    rig.lever.mouseEnter (mouse.at ({ 5.0f, 5.0f }));
    // The glow runs on the same timer as the spring, so the loop ends when both have come to rest.
    for (int i = 0; i < 600 && rig.lever.isTimerRunning(); ++i)
        rig.lever.timerCallback();
    EXPECT_NEAR (rig.lever.getGlow(), 1.0f, 1.0e-3f);
    rig.lever.mouseExit (mouse.at ({ 5.0f, 5.0f }));
    for (int i = 0; i < 600 && rig.lever.isTimerRunning(); ++i)
        rig.lever.timerCallback();
    EXPECT_NEAR (rig.lever.getGlow(), 0.0f, 1.0e-3f);
}

TEST (SpeedReadouts, ShowWholeNonNegativeKilometres)
{
    struct Case { double source; bool hasSource; int shown; };
    for (auto c : { Case { 0.0, false, 0 }, Case { -12.0, true, 0 }, Case { 37.4, true, 37 }, Case { 37.6, true, 38 },
                    Case { std::numeric_limits<double>::quiet_NaN(), true, 0 } })
    {
        SpeedHud hud;
        // Without a source the readout has to show 0, as it does for negative speeds and for NaN.
        if (c.hasSource)
            hud.speedSource = [c] { return c.source; };
        // The first poll asks for a repaint even when the number is 0, because nothing has been
        // shown yet.
        EXPECT_TRUE (hud.poll());
        EXPECT_EQ (hud.shownSpeed(), c.shown);
        EXPECT_FALSE (hud.poll()); // the same whole number: no repaint
    }
}

TEST (NavHeader, RowsFollowTheRoom)
{
    struct Case { int width, height; const char* subtitle; int rows; };
    const auto three = (int) std::ceil (3 * NavHeader::smallHeight), two = (int) std::ceil (2 * NavHeader::smallHeight);
    // The rows are all or nothing: a title with a subtitle and the speed needs three small rows,
    // and one pixel less falls back to a single row, not two. Without a subtitle two rows are
    // enough.
    for (auto c : { Case { 1600, 30, "Crunch · Turbo", 1 }, Case { 120, three, "Crunch · Turbo", 3 }, Case { 120, three - 1, "Crunch", 1 },
                    Case { 120, two, "", 2 }, Case { 120, two - 1, "", 1 } })
    {
        NavHeader header;
        header.setSize (c.width, c.height);
        EXPECT_EQ (header.headerLayout ("SORRELWICK", c.subtitle, 88).rows, c.rows) << c.width << " x " << c.height;
    }

    // On one row, a subtitle too long for its room is cut with an ellipsis.
    NavHeader header;
    header.setSize (400, 30);
    const auto layout = header.headerLayout ("HI-GAIN", "a very long subtitle that cannot fit beside the title", 120);
    EXPECT_TRUE (layout.subtitle.endsWithChar ((juce::juce_wchar) 0x2026));
    // The full subtitle has 53 characters, so fewer than 40 shows a real cut and not just an added
    // ellipsis.
    EXPECT_LT (layout.subtitle.length(), 40);
    EXPECT_EQ (header.headerLayout ("HI-GAIN", "", 120).subtitle, juce::String());

    header.showSpeed = false;
    EXPECT_LT (header.headerLayout ("HI-GAIN", "x", 120).rowWidth, layout.rowWidth);
}

TEST (GlassFilm, IsRenderedOncePerScaleAndNeverEmpty)
{
    GlassFilm film;
    // A film with no size yet still gives a 1 x 1 image, so callers never get an empty one.
    EXPECT_EQ (film.renderFilm (1.0f).getWidth(), 1);
    EXPECT_EQ (film.renderFilm (1.0f).getHeight(), 1);

    film.setSize (200, 80);
    const auto a = film.renderFilm (2.0f), b = film.renderFilm (2.0f);
    // The film is rendered in physical pixels: 200 x 80 at scale 2 gives 400 x 160.
    EXPECT_EQ (a.getWidth(), 400);
    EXPECT_EQ (a.getHeight(), 160);
    // The same seed every time: the same film.
    for (int y = 0; y < 160; y += 7)
        for (int x = 0; x < 400; x += 7)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));

    juce::Image target (juce::Image::ARGB, 200, 80, true);
    {
        juce::Graphics g (target);
        film.paint (g);
    }
    // Holding this copy keeps the first film's pixel data alive, so a newly rendered film could
    // not land at the same address and pass the identity check below.
    const auto cached = film.cachedFilm();
    {
        juce::Graphics g (target);
        film.paint (g);
    }
    EXPECT_TRUE (cached.isValid());
    EXPECT_EQ (film.cachedFilm().getPixelData(), cached.getPixelData());
}
