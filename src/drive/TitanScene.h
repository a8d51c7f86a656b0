#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tamsvik::sorrelwick
{
/** The world and motion of the drive scene: a boat running through a buoyed
    channel off a coast in the evening, with drizzle on the windscreen.

    The model is plain state that the renderer reads. The same seed and the
    same steps give the same state, so stills and tests are reproducible.
    Distances are scene units (about a metre), times seconds, angles radians;
    the ground plane is x (east) and y (north), headings turn from north
    towards east.
*/
class TitanScene
{
public:
    struct PlacedObject { double x = 0, y = 0; int kind = 0; };
    struct Field { double x = 0, y = 0; };

    /** A drop on the glass, in cabin coordinates (0..1 across and up). */
    struct GlassDrop { float x = 0, y = 0, radius = 0, alpha = 0, slide = 0, stretch = 0; };
    struct TrailSegment { float x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0, life = 0; };

    enum Kind { buoyRed, buoyGreen, buoyAmber, beacon, kindCount };

    static constexpr std::array<double, 4> gearSpeeds { 2.4, 5.0, 8.6, 13.5 };
    static constexpr int imageSize = 256;
    static constexpr std::size_t maxDrops = 900;
    static constexpr std::size_t maxTrails = 180;

    /** The wipers' geometry in the cabin's pixels (the cabin is 1672 x 418). */
    struct Wiper { float pivotX, pivotY, strokeStart, strokeEnd, bladeIn, bladeOut; float paneLeft, paneLeftSlope, paneRight, paneRightSlope; };
    static constexpr float cabinWidth = 1672.0f, cabinHeight = 418.0f;
    static constexpr std::array<Wiper, 2> wipers { {
        { 300.0f, -30.0f, -1.05f, 1.05f, 70.0f, 380.0f, 20.0f, 0.06f, 640.0f, -0.03f },
        { 960.0f, -30.0f, -1.05f, 1.05f, 70.0f, 380.0f, 660.0f, -0.03f, 1262.0f, 0.0f },
    } };
    static constexpr float rotorX = 1470.0f, rotorY = 235.0f, rotorRadius = 165.0f, hubRadius = 15.0f;

    explicit TitanScene (std::uint32_t seed = 0x7a11ce5u);

    /** Generates the world once: textures, buoys and fields. */
    void ensureWorld();
    bool hasWorld() const noexcept { return worldBuilt; }

    void advance (double seconds);
    /** A fixed moment of the given gear, the same every time. */
    void pose (int gearToPose, bool turboToPose);
    void placeAt (double x, double y, double headingToUse, int gearToUse, bool turboToUse);
    void placeAlong (double distance, double seconds);

    double targetSpeed() const noexcept;
    float sprayDrive() const noexcept { return sprayBow + sprayMist + sprayBurst; }

    // Controls.
    int gearCount = (int) gearSpeeds.size();
    int gear = 1;
    bool turbo = false;
    float steer = 0.0f;
    int wiperMode = 0;
    bool searchLeft = false, searchRight = false;
    float peakA = 0.0f, peakB = 0.0f;

    // Motion.
    double cameraX = 0.0, cameraY = 0.0;
    double speed = 0.0;
    double heading = 0.0;
    double time = 0.0;
    float pitch = 0.0f, roll = 0.0f, heave = 0.0f;
    double velocityX = 0.0, velocityY = 0.0;

    // World.
    std::vector<PlacedObject> objects;
    std::vector<Field> fields;

    // Weather and what the amp hears.
    float loud = 0.0f, rain = 0.4f, storm = 0.3f, flash = 0.0f, flashAzimuth = 0.0f;
    float sprayBow = 0.0f, sprayMist = 0.0f, sprayBurst = 0.0f;

    // The glass.
    float wiperCycle = 0.0f;          // seconds into the current wiper cycle
    std::array<float, 2> wiperAngles { -1.05f, -1.05f };
    float rotorAngle = 0.0f;
    std::vector<GlassDrop> drops;
    std::vector<TrailSegment> trails;

    // Two tileable 256 x 256 RGBA images: value noise, and the ripples' slopes.
    std::vector<std::uint8_t> noiseImage, rippleImage;

    /** The wiper cycle of a mode: stroke time and whole cycle, 0 when parked. */
    static std::pair<float, float> wiperTiming (int mode) noexcept;

private:
    std::uint32_t next();
    float uniform() { return (float) (next() >> 8) * (1.0f / 16777216.0f); }

    void buildImages();
    void placeWorld();
    void recycleObjects();
    void stepMotion (double dt);
    void stepWeather (double dt);
    void stepGlass (double dt);
    void wipeDrops (float fromAngle, float toAngle);

    std::uint32_t seed, state;
    bool worldBuilt = false;
    float flashCooldown = 0.0f;
};
} // namespace tamsvik::sorrelwick
