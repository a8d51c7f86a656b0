/*
 * Checks where the missing-file banner is placed, when it shows and how long it lives. Host
 * supplies a component, the children that act as obstacles or marked rooms, and the text the
 * banner asks for through a callback. Children are added before attachBanner where the first
 * placement must take them into account, since tests read the bounds straight after it. Later
 * changes reach the banner by a resize, by a direct update() or by its own polling, and polling
 * needs the message loop to run.
 */
#include "core/ui/MissingFileBanner.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using tamsvik::ui::MissingFileBanner;
using Rect = juce::Rectangle<int>;

// The banner polls on the message thread, which the test itself occupies, so nothing is polled
// until messages are dispatched here.
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** An editor stand-in: a host of the given size with a text the test controls. */
struct Host
{
    explicit Host (int width, int height) { component.setSize (width, height); }

    MissingFileBanner& attachBanner()
    {
        // The host component takes the banner along when it goes, so no owner is kept here. The
        // callback holds this and reads text anew each time it is asked, so a test can change the
        // text later, but the Host must stay where it is.
        banner = new MissingFileBanner (component, [this] { return text; });
        return *banner;
    }

    juce::Component& addChild (juce::Component& parent, Rect bounds, bool clicksOnSelf = true, bool clicksOnChildren = true)
    {
        // addAndMakeVisible does not take ownership, so the vector does. It holds pointers, so
        // references returned earlier stay valid when it grows.
        auto& child = *children.emplace_back (std::make_unique<juce::Component>());
        child.setInterceptsMouseClicks (clicksOnSelf, clicksOnChildren);
        child.setBounds (bounds);
        parent.addAndMakeVisible (child);
        return child;
    }

    juce::Component& addRoom (Rect bounds)
    {
        // Takes no clicks on itself or its children, so the room is not counted as an obstacle to
        // the banner meant to sit in it.
        auto& room = addChild (component, bounds, false, false);
        room.getProperties().set (MissingFileBanner::roomProperty, true);
        return room;
    }

    juce::String text = "A file is missing.";
    std::vector<std::unique_ptr<juce::Component>> children;
    // Goes before the children it holds, and takes its banner with it.
    juce::Component component;
    MissingFileBanner* banner = nullptr;
};

//==============================================================================
struct FreeRectangleCase
{
    const char* what;
    Rect area;
    std::vector<Rect> obstacles;
    // Empty when no free spot is large enough to be used.
    Rect expected;
};

class MissingFileBannerFreeRectangle : public ::testing::TestWithParam<FreeRectangleCase>
{
};

TEST_P (MissingFileBannerFreeRectangle, FindsTheLargestSpotClearOfTheObstacles)
{
    const auto& c = GetParam();
    EXPECT_EQ (MissingFileBanner::bestFreeRectangle (c.area, c.obstacles), c.expected) << c.what;
}

// The first row caps the banner at 420 x 150 and centres it: 6 + (708 - 420) / 2 = 150 and 6 +
// (408 - 150) / 2 = 135. Behind the wall it starts at 200 + 20 + 2 = 222. For the shelf, the strip
// below is 58 high and capped to 420 wide, so 24,360 against the 298 x 98 = 29,204 of the spot
// that wins.
INSTANTIATE_TEST_SUITE_P (
    Areas, MissingFileBannerFreeRectangle,
    ::testing::Values (
        FreeRectangleCase { "empty area, capped and centred", { 6, 6, 708, 408 }, {}, { 150, 135, 420, 150 } },
        FreeRectangleCase { "small area, used whole", { 10, 10, 300, 100 }, {}, { 10, 10, 300, 100 } },
        // A wall down the middle: the wider side wins, kept 2 clear of the wall.
        FreeRectangleCase { "wall", { 0, 0, 500, 200 }, { { 200, 0, 20, 200 } }, { 222, 25, 278, 150 } },
        // A roomy spot beats a wider but shallow strip.
        FreeRectangleCase { "shelf", { 0, 0, 600, 200 }, { { 0, 100, 600, 40 }, { 300, 0, 40, 98 } }, { 0, 0, 298, 98 } },
        FreeRectangleCase { "too narrow everywhere", { 0, 0, 100, 100 }, { { 30, 0, 40, 100 } }, {} },
        FreeRectangleCase { "too low everywhere", { 0, 0, 400, 40 }, { { 0, 20, 400, 10 } }, {} },
        FreeRectangleCase { "obstacle outside the area", { 0, 0, 200, 100 }, { { 300, 0, 50, 50 } }, { 0, 0, 200, 100 } }));

//==============================================================================
TEST (MissingFileBanner, SitsInTheFirstRoomyRoomAndElseInTheLargestFreeSpot)
{
    Host host (720, 420);
    host.addRoom ({ 20, 300, 120, 100 });   // too narrow
    host.addRoom ({ 400, 20, 500, 90 });    // runs off the host's right edge
    host.addRoom ({ 20, 20, 300, 200 });
    auto& banner = host.attachBanner();

    ASSERT_TRUE (banner.isVisible());
    // The room is cut at the host's edge, 720 - 400 = 320 wide, and still roomy enough. The third
    // room would do as well but comes later.
    EXPECT_EQ (banner.getBounds(), Rect (400, 20, 320, 90));

    for (auto& child : host.children)
        child->getProperties().remove (MissingFileBanner::roomProperty);

    // Taking a property away moves nothing by itself, so the placement is asked for directly. The
    // former rooms take no clicks and leave the middle free.
    banner.update();
    EXPECT_EQ (banner.getBounds(), Rect (150, 135, 420, 150)) << "no rooms: the middle of the host";
}

TEST (MissingFileBanner, KeepsOffSmallControlsInsidePanelsButNotOffLargeOnes)
{
    Host host (720, 420);
    // A panel over the whole editor that takes no clicks itself, holding a small button.
    auto& panel = host.addChild (host.component, { 0, 0, 720, 420 }, false, true);
    const Rect button { 300, 180, 120, 60 };
    host.addChild (panel, button);
    // A large clickable backdrop is not an obstacle.
    host.addChild (host.component, { 0, 0, 720, 420 });
    auto& banner = host.attachBanner();

    ASSERT_TRUE (banner.isVisible());
    EXPECT_FALSE (banner.getBounds().intersects (button.expanded (2)));
    // Above the button there are 172 free rows between the margin and the clearance, so the banner
    // keeps its full size.
    EXPECT_EQ (banner.getBounds().getWidth(), 420);
    EXPECT_EQ (banner.getBounds().getHeight(), 150);

    // After a resize the banner moves off the control again.
    const Rect moved { 40, 40, 120, 60 };
    // The panel starts at 0, 0, so the button's position is the same in the panel and in the host,
    // and can be compared with the banner's bounds.
    panel.getChildComponent (0)->setBounds (moved);
    host.component.setSize (500, 300);
    panel.setSize (500, 300);
    EXPECT_FALSE (banner.getBounds().intersects (moved.expanded (2)));
    EXPECT_TRUE (host.component.getLocalBounds().contains (banner.getBounds()));
}

TEST (MissingFileBanner, FallsBackToAStripWhenControlsFillTheEditor)
{
    // The strip keeps 6 from the edges and is 64 high at most. At height 120 it sits at 120 - 6 -
    // 64 = 50; at height 60 just 60 - 12 = 48 is left for it.
    for (const auto& [height, expected] : { std::pair { 120, Rect (6, 50, 288, 64) }, { 60, Rect (6, 6, 288, 48) } })
    {
        Host host (300, height);
        // Tiles of 30 x 30 without gaps, so no free spot remains.
        for (int y = 0; y < height; y += 30)
            for (int x = 0; x < 300; x += 30)
                host.addChild (host.component, { x, y, 30, 30 });

        EXPECT_EQ (host.attachBanner().getBounds(), expected) << height;
    }
}

TEST (MissingFileBanner, ShowsAndHidesByPollingItsText)
{
    Host host (720, 420);
    host.text = {};
    auto& banner = host.attachBanner();
    EXPECT_FALSE (banner.isVisible());

    host.text = "This file is missing.";
    // Long enough for the banner to poll its text at least once; a slower poll would fail here.
    runMessageLoop (300);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getText(), host.text);

    // A control added later stays below the banner.
    host.addChild (host.component, { 0, 0, 10, 10 });
    // The last child is drawn in front. The banner is always on top, so JUCE puts a later ordinary
    // child below it.
    EXPECT_EQ (host.component.getIndexOfChildComponent (&banner), host.component.getNumChildComponents() - 1);

    host.text = {};
    runMessageLoop (300);
    EXPECT_FALSE (banner.isVisible()) << "still shown a quarter of a second after the file came back";
}

TEST (MissingFileBanner, TakesNoClicksAndGoesWithItsHost)
{
    // Turns null when the component is deleted, so the end of the banner can be checked without
    // touching freed memory. It is declared outside the block in order to outlive the host.
    juce::Component::SafePointer<MissingFileBanner> banner;

    {
        Host host (400, 300);
        banner = &host.attachBanner();
        // Both start as true, so the false values below must come from the call.
        bool onSelf = true, onChildren = true;
        banner->getInterceptsMouseClicks (onSelf, onChildren);
        EXPECT_FALSE (onSelf);
        EXPECT_FALSE (onChildren);
        EXPECT_TRUE (banner->isAlwaysOnTop());
    }

    EXPECT_EQ (banner.getComponent(), nullptr);
}
} // namespace
