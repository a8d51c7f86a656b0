/*
 * Tests TitanDrive with no GL context: its fixed answers, the limits on its controls, the peaks it
 * holds, its speeds, its list of nearby objects and its GL calls before anything is built. Most
 * tests call a setter on a new drive and read the result back through getScene(). Time passes in
 * the scene through advance(), which also takes the held peaks and brings the speed towards that
 * of the gear.
 */
#include "drive/TitanDrive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

using tamsvik::sorrelwick::TitanDrive;

namespace
{
constexpr auto notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (TitanDrive, AnswersItsConstants)
{
    TitanDrive drive;
    EXPECT_EQ (drive.name(), "Titan");
    EXPECT_EQ (drive.gearCount(), 4);
    EXPECT_DOUBLE_EQ (drive.fadeSeconds(), 0.45);
    EXPECT_EQ (drive.landscapeMode(), 2);
    EXPECT_EQ (drive.maxFoot(), 0);
    EXPECT_FALSE (drive.isReady());
    EXPECT_TRUE (drive.hitTest (0.2f, 0.9f));
    EXPECT_EQ (drive.lastError(), "");
    EXPECT_EQ (drive.gpuFrameMs(), -1.0f);
    EXPECT_EQ (drive.frameWidth(), 0);
    EXPECT_EQ (drive.frameHeight(), 0);

    std::vector<std::uint8_t> pixels { 1, 2, 3 };
    int width = 7, height = 9;
    // A failed read must leave the pixels and both sizes alone, hence the odd starting values.
    EXPECT_FALSE (drive.readPixels (pixels, width, height));
    EXPECT_EQ (pixels.size(), 3u);
    EXPECT_EQ (width, 7);
    EXPECT_EQ (height, 9);
}

TEST (TitanDrive, ClampsItsControls)
{
    struct GearCase { int given, stored; };
    // Gears are held to 1 to 4, so 0 becomes 1 and 9 becomes 4.
    for (const auto& c : std::vector<GearCase> { { 0, 1 }, { -3, 1 }, { 1, 1 }, { 3, 3 }, { 4, 4 }, { 9, 4 } })
    {
        TitanDrive drive;
        drive.setGear (c.given);
        EXPECT_EQ (drive.getScene().gear, c.stored) << c.given;
    }

    struct SteerCase { float given, stored; };
    for (const auto& c : std::vector<SteerCase> { { 2.5f, 1.0f }, { -7.0f, -1.0f }, { 0.25f, 0.25f }, { notANumber, 0.0f }, { infinity, 0.0f } })
    {
        TitanDrive drive;
        // Starting from 0.5 shows that NaN and infinity centre the steering: the old value is not
        // kept, and infinity is not clamped to 1 as 2.5 is.
        drive.setSteer (0.5f);
        drive.setSteer (c.given);
        EXPECT_EQ (drive.getScene().steer, c.stored) << c.given;
    }

    struct PassCase { int given, stored; };
    // Passes are held to 1 to 16.
    for (const auto& c : std::vector<PassCase> { { 0, 1 }, { -2, 1 }, { 3, 3 }, { 16, 16 }, { 17, 16 }, { 40, 16 } })
    {
        TitanDrive drive;
        drive.setPasses (c.given);
        EXPECT_EQ (drive.getPasses(), c.stored) << c.given;
    }

    TitanDrive drive;
    drive.setWipers (7);
    EXPECT_EQ (drive.getScene().wiperMode, 7);      // stored as given
    drive.setTurbo (true);
    drive.setSearchlights (false, true);
    EXPECT_TRUE (drive.getScene().turbo);
    EXPECT_FALSE (drive.getScene().searchLeft);
    EXPECT_TRUE (drive.getScene().searchRight);
}

TEST (TitanDrive, PeakHoldsWhatItHears)
{
    TitanDrive drive;
    drive.hear (0.5f, 0.6f);
    // Each channel holds its largest magnitude: -0.8 counts as 0.8 and replaces 0.5, while 0.3
    // does not lower the 0.6.
    drive.hear (-0.8f, 0.3f);
    EXPECT_FLOAT_EQ (drive.getScene().peakA, 0.8f);
    EXPECT_FLOAT_EQ (drive.getScene().peakB, 0.6f);

    // NaN must not replace a peak.
    drive.hear (notANumber, notANumber);
    EXPECT_FLOAT_EQ (drive.getScene().peakA, 0.8f);
    EXPECT_FLOAT_EQ (drive.getScene().peakB, 0.6f);

    drive.advance (0.1);      // the scene takes them
    EXPECT_EQ (drive.getScene().peakA, 0.0f);
}

TEST (TitanDrive, GivesTheGearSpeeds)
{
    TitanDrive drive;
    // Turbo doubles the gear's speed: 8.6 becomes 17.2. Gears out of range are clamped here too,
    // so 0 answers as gear 1 and 9 as gear 4.
    EXPECT_FLOAT_EQ (drive.gearSpeed (3, true), 17.2f);
    EXPECT_FLOAT_EQ (drive.gearSpeed (0, false), 2.4f);
    EXPECT_FLOAT_EQ (drive.gearSpeed (2, false), 5.0f);
    EXPECT_FLOAT_EQ (drive.gearSpeed (9, false), 13.5f);

    drive.setGear (4);
    // Speed is approached over time: 60 steps of 0.25 make 15 seconds, enough to settle within
    // 0.05 of 13.5.
    for (int i = 0; i < 60; ++i)
        drive.advance (0.25);
    EXPECT_NEAR (drive.speed(), 13.5f, 0.05f);
}

TEST (TitanDrive, DescribesWhatIsNearby)
{
    TitanDrive drive;
    drive.placeAt (100.0, 200.0, 0.0);
    // A negative or zero radius lists nothing.
    EXPECT_EQ (drive.describeNearby (-1.0), "");
    EXPECT_EQ (drive.describeNearby (0.0), "");

    // A radius this large takes in everything, so the lines can be counted against the scene's
    // objects and fields.
    const auto all = drive.describeNearby (1.0e6);
    const auto& scene = drive.getScene();
    std::istringstream lines (all);
    std::string line;
    size_t count = 0, fields = 0;
    while (std::getline (lines, line))
    {
        // The fourth kind has an empty name: its line starts with the blank.
        const auto blank = line.find (' ');
        const auto kind = line.substr (0, blank);
        std::istringstream words (line.substr (blank));
        double x, y, dx, dy, d;
        words >> x >> y >> dx >> dy >> d;
        EXPECT_TRUE (kind == "buoy-red" || kind == "buoy-green" || kind == "buoy-amber" || kind == "field" || kind.empty()) << line;
        EXPECT_NEAR (d, std::hypot (dx, dy), 1e-3) << line;
        // The offset is the object's position less the camera's, which placeAt() put at x = 100.
        EXPECT_NEAR (dx, x - 100.0, 1e-3) << line;
        fields += kind == "field" ? 1 : 0;
        ++count;
    }
    EXPECT_EQ (count, scene.objects.size() + scene.fields.size());
    EXPECT_EQ (fields, scene.fields.size());

    // A tight radius keeps only the closest.
    const auto near = drive.describeNearby (60.0);
    EXPECT_LT (near.size(), all.size());
}

TEST (TitanDrive, NoGlWithoutAContext)
{
    TitanDrive drive;
    // Without a context the build fails and leaves its reason in lastError().
    EXPECT_FALSE (drive.buildGl());
    EXPECT_EQ (drive.lastError(), "no GL context was current to build it in");
    drive.render (320, 180, 0.5f, 0, 0, 0);     // unbuilt: does nothing
    EXPECT_EQ (drive.frameWidth(), 0);
    // Releasing must be harmless when nothing was built.
    drive.releaseGl();
}
