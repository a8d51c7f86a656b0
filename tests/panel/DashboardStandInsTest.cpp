#include "drive/TitanDrive.h"
#include "panel/DashboardStandIns.h"

#include <gtest/gtest.h>

namespace tamsvik::lanternfell
{
TEST (WindscreenStandIn, WithoutADriveShowsItsStillView)
{
    WindscreenStandIn screen (nullptr);
    EXPECT_EQ (screen.getView(), WindscreenStandIn::stillView);
    EXPECT_TRUE (screen.hasGlFailed());
    EXPECT_DOUBLE_EQ (screen.speedKmh(), 0.0);

    int stills = 0;
    screen.setStillProvider ([&stills] { ++stills; return juce::Image (juce::Image::RGB, 8, 8, true); });
    screen.setView (WindscreenStandIn::gpuView);
    EXPECT_EQ (screen.getChosenView(), WindscreenStandIn::gpuView);
    EXPECT_EQ (screen.getView(), WindscreenStandIn::stillView);
    screen.applyView();
    EXPECT_EQ (stills, 1);
}

TEST (WindscreenStandIn, KeepsTheEditorsControlStateAndTheDrivesPace)
{
    auto drive = std::make_unique<sorrelwick::TitanDrive>();
    const auto* pace = drive.get();
    // The screen takes ownership here, so the raw pointer kept above must not be used once the
    // screen is gone.
    WindscreenStandIn screen (std::move (drive));

    screen.setWipers (7);
    EXPECT_EQ (screen.getWipers(), 3);
    screen.setSearchlights (6);
    EXPECT_EQ (screen.getSearchlights(), 2);
    // The cap is not clamped like the two settings above: 59 drops to 30, while 60 is kept.
    screen.setFrameRateCap (59);
    EXPECT_EQ (screen.getFrameRateCap(), 30);
    screen.setFrameRateCap (60);
    EXPECT_EQ (screen.getFrameRateCap(), 60);

    screen.setGear (2);
    screen.setTurbo (true);
    screen.setView (WindscreenStandIn::gpuView);
    juce::Thread::sleep (60);
    const auto early = screen.speedKmh();
    juce::Thread::sleep (400);
    const auto later = screen.speedKmh();
    // gearSpeed is multiplied by 3.6, metres per second to km/h, to compare it with speedKmh.
    const auto full = pace->gearSpeed (2, true) * 3.6;
    EXPECT_GT (early, 0.0);
    EXPECT_GT (later, early) << "the pace eases in";
    EXPECT_LT (later, full + 1e-6);
    EXPECT_GT (pace->gearSpeed (2, true), pace->gearSpeed (2, false)) << "TURBO is faster";
    EXPECT_DOUBLE_EQ (pace->fadeSeconds(), 0.45);
}
} // namespace tamsvik::lanternfell
