/*
 * Tests the simulation behind the drive: that runs repeat exactly, that the camera moves at the
 * gear's speed, that buoys stay ahead and that wipers clear drops. Each test sets the controls as
 * plain fields and steps the scene with advance(), or fixes it with pose(). The time steps are
 * constants, so the results do not depend on how fast the test runs.
 */
#include "drive/TitanScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using tamsvik::sorrelwick::TitanScene;

namespace
{
// Sets all controls from the frame number alone, so two scenes given the same count get the same
// input. The gear changes every 90 frames and the wiper mode every 200, so 900 frames go through
// all four of each.
void drive (TitanScene& scene, int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        scene.gear = 1 + (i / 90) % 4;
        scene.steer = std::sin ((float) i * 0.01f);
        scene.wiperMode = (i / 200) % 4;
        scene.peakA = std::max (scene.peakA, (i % 37) == 0 ? 0.9f : 0.1f);
        scene.peakB = std::max (scene.peakB, 0.3f);
        scene.advance (1.0 / 60.0);
    }
}

// Compares floats exactly on purpose: equal seeds and steps must give equal values, not just close
// ones.
void expectSame (const TitanScene& a, const TitanScene& b)
{
    EXPECT_EQ (a.cameraX, b.cameraX);
    EXPECT_EQ (a.cameraY, b.cameraY);
    EXPECT_EQ (a.heading, b.heading);
    EXPECT_EQ (a.speed, b.speed);
    EXPECT_EQ (a.rain, b.rain);
    EXPECT_EQ (a.flash, b.flash);
    EXPECT_EQ (a.wiperAngles, b.wiperAngles);
    // Stops here if the sizes differ, since the loop below would read past the shorter list.
    ASSERT_EQ (a.objects.size(), b.objects.size());
    for (size_t i = 0; i < a.objects.size(); ++i)
    {
        EXPECT_EQ (a.objects[i].x, b.objects[i].x);
        EXPECT_EQ (a.objects[i].kind, b.objects[i].kind);
    }
    ASSERT_EQ (a.drops.size(), b.drops.size());
    for (size_t i = 0; i < a.drops.size(); ++i)
        EXPECT_EQ (a.drops[i].x, b.drops[i].x);
    EXPECT_EQ (a.noiseImage, b.noiseImage);
    EXPECT_EQ (a.rippleImage, b.rippleImage);
}
} // namespace

TEST (TitanScene, ASeedGivesTheSameStateAfterTheSameSteps)
{
    TitanScene a (1234), b (1234), other (99);
    drive (a, 900);
    drive (b, 900);
    drive (other, 900);
    expectSame (a, b);
    EXPECT_NE (a.objects[0].x, other.objects[0].x);
}

TEST (TitanScene, PosesTheSameStillEveryTime)
{
    TitanScene a, b;
    // Only a is driven first, so the pose must wipe out that history to match b.
    drive (a, 300);
    a.wiperMode = b.wiperMode = 2;
    a.pose (3, false);
    b.pose (3, false);
    expectSame (a, b);
    // The pose sets gear 3's plain speed at once, without the gradual approach of advance().
    EXPECT_DOUBLE_EQ (a.speed, 8.6);
    EXPECT_FALSE (a.drops.empty());
}

TEST (TitanScene, MovesAtTheGearSpeed)
{
    TitanScene scene;
    scene.ensureWorld();
    scene.placeAt (0.0, 0.0, 0.0, 2, true);
    scene.advance (0.25);
    scene.advance (0.25);
    EXPECT_NEAR (scene.cameraY, 10.0 * 0.5, 0.1);       // gear 2 doubled, due north
    EXPECT_NEAR (scene.cameraX, 0.0, 1e-9);

    // Long or broken steps are held to a quarter second.
    const auto y = scene.cameraY;
    // NaN and negative steps count as no time at all, hence the exact comparison below.
    scene.advance (std::numeric_limits<double>::quiet_NaN());
    scene.advance (-1.0);
    EXPECT_EQ (scene.cameraY, y);
    // Counts as 0.25 seconds: about 2.5 units at speed 10, not 1000.
    scene.advance (100.0);
    EXPECT_NEAR (scene.cameraY - y, 10.0 * 0.25, 0.1);
}

TEST (TitanScene, KeepsBuoysAheadAsItDrives)
{
    TitanScene scene;
    scene.ensureWorld();
    scene.placeAt (0.0, 0.0, 0.0, 4, true);
    for (int i = 0; i < 2400; ++i)
        scene.advance (0.25);     // ten minutes at full speed

    auto ahead = 0;
    // An object may lie up to 30 units behind, but no more than 700 away. The drive covers some
    // 16,200 units (600 seconds at 27), so passed objects cannot stay where they were.
    for (const auto& o : scene.objects)
        ahead += o.y - scene.cameraY > -30.0 && std::hypot (o.x - scene.cameraX, o.y - scene.cameraY) < 700.0 ? 1 : 0;
    EXPECT_EQ (ahead, (int) scene.objects.size());
}

TEST (TitanScene, WipersClearTheGlassTheyPass)
{
    TitanScene scene;
    scene.ensureWorld();
    scene.rain = 1.0f;
    scene.wiperMode = 0;
    for (int i = 0; i < 240; ++i)
        scene.advance (1.0 / 60.0);
    EXPECT_GT (scene.drops.size(), 20u);
    EXPECT_LE (scene.drops.size(), TitanScene::maxDrops);

    // The drops in the first blade's sweep, by where they sit.
    std::vector<float> swept;
    for (const auto& d : scene.drops)
    {
        const auto& w = TitanScene::wipers[0];
        // Drops are stored as fractions of the cabin's size; this turns them into pixels from the
        // wiper's pivot.
        const auto px = d.x * TitanScene::cabinWidth - w.pivotX, py = d.y * TitanScene::cabinHeight - w.pivotY;
        // With x given first, the angle is measured from the y axis, as the stroke limits are.
        const auto r = std::hypot (px, py), a = std::atan2 (px, py);
        // The margins of 5 pixels and 0.05 radians leave out drops at the edge of the sweep, which
        // the blade might just miss.
        if (r > w.bladeIn + 5 && r < w.bladeOut - 5 && a > w.strokeStart + 0.05f && a < w.strokeEnd - 0.05f)
            swept.push_back (d.x);
    }
    // With no drops collected, the last check would pass without testing anything.
    ASSERT_FALSE (swept.empty());

    // One whole stroke at the normal speed: every one of them is gone.
    scene.wiperMode = 2;
    for (int i = 0; i < 80; ++i)
        scene.advance (1.0 / 60.0);
    // Rain goes on falling, so drops may remain; an old one is recognised by its exact x.
    for (const auto& d : scene.drops)
        EXPECT_EQ (std::count (swept.begin(), swept.end(), d.x), 0);
}
