/*
 * Steps a simulated boat run through time: camera motion and sway, rain and storm that follow two
 * peak levels, and the drops, trails and wiper blades on the cabin glass. The first call to
 * advance, pose or placeAt builds two tileable images and the buoys and fields around the camera,
 * since the later steps assume they exist. Within a step, motion runs first, then weather, then
 * glass: weather reads the new speed, and glass reads speed, rain and spray. Objects are not
 * simulated but moved ahead again once the camera has left them behind. Random draws share one
 * running state, so adding or reordering draws changes the later layout.
 */
#include "drive/TitanScene.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::sorrelwick
{
namespace
{
constexpr double twoPi = 6.283185307179586;

// Blends the four lattice values around a point, with eased weights so that the slope is zero at
// each lattice point and no creases show.
float smoothNoise (const std::vector<float>& lattice, int cells, float x, float y)
{
    // Indices wrap at both edges, which is what makes the noise tile. The remainder is taken twice
    // because it is negative for a negative index: with 16 cells, -1 gives -1, then 15, while 16
    // gives 0.
    const auto at = [&] (int i, int j) { return lattice[(size_t) (((j % cells + cells) % cells) * cells + (i % cells + cells) % cells)]; };
    const auto ix = (int) std::floor (x), iy = (int) std::floor (y);
    const auto fade = [] (float t) { return t * t * (3.0f - 2.0f * t); };
    const auto fx = fade (x - (float) ix), fy = fade (y - (float) iy);
    const auto top = at (ix, iy) + (at (ix + 1, iy) - at (ix, iy)) * fx;
    const auto bottom = at (ix, iy + 1) + (at (ix + 1, iy + 1) - at (ix, iy + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Rounds before clamping, so values outside 0 to 1 saturate instead of wrapping round. An input of
// 0.5 becomes 127.5 and is stored as 128.
std::uint8_t toByte (float v) { return (std::uint8_t) std::clamp ((int) std::lround (v * 255.0f), 0, 255); }

float wiperAngleAt (float cycle, float stroke, float start, float end)
{
    if (stroke <= 0.0f || cycle >= stroke)
        return start;
    return start + (end - start) * (0.5f - 0.5f * std::cos ((float) twoPi * cycle / stroke));
}
} // namespace

TitanScene::TitanScene (std::uint32_t seedToUse) : seed (seedToUse), state (seedToUse) {}

// The state advances by a plain linear step, and only a copy is scrambled for the result. Writing
// the scrambled value back would change the sequence. Unsigned overflow is intended and well
// defined.
std::uint32_t TitanScene::next()
{
    state = state * 1664525u + 1013904223u;
    auto x = state;
    x ^= x >> 16; x *= 0x7feb352du;
    x ^= x >> 15; x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

double TitanScene::targetSpeed() const noexcept
{
    // Gears count from 1 and the table from 0, so the clamp also keeps the index in range.
    const auto g = std::clamp (gear, 1, gearCount);
    return gearSpeeds[(size_t) g - 1] * (turbo ? 2.0 : 1.0);
}

// Gives the stroke length and the cycle length in seconds. Equal values sweep without a pause, and
// a cycle of 0 means no repeat. A non-zero cycle must not be shorter than its stroke, or stepGlass
// would wrap in mid-sweep and the blade would jump.
std::pair<float, float> TitanScene::wiperTiming (int mode) noexcept
{
    switch (mode)
    {
        case 1:  return { 1.4f, 5.5f };   // intermittent
        case 2:  return { 1.3f, 1.3f };
        case 3:  return { 0.8f, 0.8f };
        default: return { 1.3f, 0.0f };   // parks after the stroke it is in
    }
}

void TitanScene::ensureWorld()
{
    if (worldBuilt)
        return;

    buildImages();
    placeWorld();
    worldBuilt = true;
}

void TitanScene::buildImages()
{
    constexpr auto n = imageSize;
    noiseImage.assign ((size_t) n * n * 4, 0);
    rippleImage.assign ((size_t) n * n * 4, 0);

    // Four channels of tileable value noise, each at its own cell count.
    constexpr int cellCounts[4] = { 16, 8, 32, 64 };
    // Sample positions run from 0 to just under the cell count across the image, so the last texel
    // blends towards the first lattice column and row.
    for (int channel = 0; channel < 4; ++channel)
    {
        const auto cells = cellCounts[channel];
        std::vector<float> lattice ((size_t) cells * cells);
        for (auto& v : lattice)
            v = uniform();

        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                noiseImage[(size_t) (y * n + x) * 4 + (size_t) channel]
                    = toByte (smoothNoise (lattice, cells, (float) x * cells / n, (float) y * cells / n));
    }

    // Ripples: a sum of waves that tile, leaning with the wind; slopes in
    // red and green, crests in blue.
    struct Wave { float kx, ky, amplitude, phase; };
    std::vector<Wave> waves;
    for (int i = 0; i < 40; ++i)
    {
        const auto length = 2.0f + 14.0f * uniform();
        // Most waves point within 0.65 radians of 0.5; about one in five may stray three times as
        // far, which breaks up the regular pattern.
        const auto angle = 0.5f + 1.3f * (uniform() - 0.5f) * (uniform() < 0.2f ? 3.0f : 1.0f);
        // Whole wave counts across the image are what make the ripples tile. A 0, 0 wave would
        // have no direction and would divide by zero in the amplitude below.
        auto kx = std::round (length * std::cos (angle)), ky = std::round (length * std::sin (angle));
        if (kx == 0.0f && ky == 0.0f)
            kx = 1.0f;
        // Longer waves dominate: counts of 3 and 4 have length 5 and an amplitude of about 0.076,
        // against 1 for a single wave along one axis.
        waves.push_back ({ kx, ky, 1.0f / std::pow (std::hypot (kx, ky), 1.6f), (float) twoPi * uniform() });
    }

    std::vector<float> height ((size_t) n * n), sx ((size_t) n * n), sy ((size_t) n * n);
    float maxSlope = 1e-6f, minH = 1e9f, maxH = -1e9f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            float h = 0, dx = 0, dy = 0;
            for (const auto& w : waves)
            {
                const auto arg = (float) twoPi * (w.kx * (float) x + w.ky * (float) y) / (float) n + w.phase;
                h += w.amplitude * std::sin (arg);
                // Slopes are per image width, not per texel; the constant factor cancels in the
                // division by maxSlope.
                const auto c = w.amplitude * std::cos (arg) * (float) twoPi;
                dx += c * w.kx;
                dy += c * w.ky;
            }
            const auto i = (size_t) (y * n + x);
            height[i] = h; sx[i] = dx; sy[i] = dy;
            // One maximum serves both axes, so the ratio of the two slopes, and with it the
            // direction of the tilt, survives the scaling.
            maxSlope = std::max ({ maxSlope, std::abs (dx), std::abs (dy) });
            minH = std::min (minH, h); maxH = std::max (maxH, h);
        }

    for (size_t i = 0; i < height.size(); ++i)
    {
        // Signed slopes are centred: no slope stores 128, the steepest 255 or 0 by its sign.
        rippleImage[i * 4 + 0] = toByte (0.5f + 0.5f * sx[i] / maxSlope);
        rippleImage[i * 4 + 1] = toByte (0.5f + 0.5f * sy[i] / maxSlope);
        rippleImage[i * 4 + 2] = toByte ((height[i] - minH) / (maxH - minH));
        rippleImage[i * 4 + 3] = 255;
    }
}

void TitanScene::placeWorld()
{
    objects.assign (12, {});
    fields.assign (3, {});

    // Spread along the course ahead, then let the recycling settle them.
    for (size_t i = 0; i < objects.size(); ++i)
        objects[i] = { 1e9, 1e9, (int) (i % 2) };
    // The coordinate 1e9 marks an entry as not yet placed. It fails the distance test in
    // recycleObjects, which also looks for values above 1e8 to choose the nearer starting range.
    for (auto& f : fields)
        f = { 1e9, 1e9 };

    recycleObjects();
}

void TitanScene::recycleObjects()
{
    // Heading 0 points along +y and grows towards +x. Forward is (fx, fy) and starboard is (fy,
    // -fx), so a negative lateral lies to port.
    const auto fx = std::sin (heading), fy = std::cos (heading);

    const auto ahead = [&] (double x, double y) { return (x - cameraX) * fx + (y - cameraY) * fy; };
    const auto away = [&] (double x, double y) { return std::hypot (x - cameraX, y - cameraY); };

    // Buoys mark the channel: red to port, green to starboard, now and then an
    // amber mark in the middle or a beacon on a shoal.
    for (auto& o : objects)
    {
        if (ahead (o.x, o.y) > -25.0 && away (o.x, o.y) < 700.0)
            continue;

        const auto r = uniform();
        const auto kind = r < 0.42f ? buoyRed : (r < 0.84f ? buoyGreen : (r < 0.95f ? buoyAmber : beacon));
        const auto side = kind == buoyRed ? -1.0 : (kind == buoyGreen ? 1.0 : (uniform() < 0.5f ? -1.0 : 1.0));
        const auto lateral = kind == buoyAmber ? side * (4.0 + 10.0 * uniform()) : side * (22.0 + 30.0 * uniform());
        // Unplaced marks start 25 to 355 ahead so that the view is filled at once; recycled ones
        // return 220 to 550 ahead, away from the camera. Even the farthest is about 552 away,
        // inside the 700 limit, so a new mark is not recycled straight away.
        const auto distance = (o.x > 1e8 ? 25.0 : 220.0) + 330.0 * uniform();
        o = { cameraX + fx * distance + fy * lateral, cameraY + fy * distance - fx * lateral, (int) kind };
    }

    for (auto& f : fields)
    {
        if (ahead (f.x, f.y) > -80.0 && away (f.x, f.y) < 1500.0)
            continue;

        // The same scheme on a larger scale: the farthest new field is about 1206 away, inside its
        // limit of 1500.
        const auto distance = (f.x > 1e8 ? 60.0 : 400.0) + 800.0 * uniform();
        const auto lateral = 250.0 * (uniform() - 0.5);
        f = { cameraX + fx * distance + fy * lateral, cameraY + fy * distance - fx * lateral };
    }
}

void TitanScene::advance (double seconds)
{
    ensureWorld();
    // A long stall advances the scene by at most 0.25 seconds, or about 30 steps, and the rest is
    // dropped. Negative and non-finite times count as zero.
    const auto total = std::clamp (std::isfinite (seconds) ? seconds : 0.0, 0.0, 0.25);

    // Fixed small steps keep the motion the same whatever the frame rate.
    for (auto left = total; left > 1e-9; left -= 1.0 / 120.0)
    {
        // The last step takes the remainder: 0.02 seconds runs as two steps of 1/120 and one of
        // about 0.0033.
        const auto dt = std::min (left, 1.0 / 120.0);
        stepMotion (dt);
        stepWeather (dt);
        stepGlass (dt);
    }

    recycleObjects();
}

// A dt of 0 is valid and moves nothing, but still refreshes velocity, pitch, roll and heave from
// the current state; pose relies on this.
void TitanScene::stepMotion (double dt)
{
    time += dt;
    // The exponential form closes the same share of the gap however the time is divided, about 63
    // percent in 1.6 seconds, and cannot overshoot.
    speed += (targetSpeed() - speed) * (1.0 - std::exp (-dt / 1.6));
    // Steering keeps 30 percent of its effect at rest and reaches full effect at a speed of 4.2.
    heading += steer * 0.22 * dt * std::min (1.0, 0.3 + speed / 6.0);
    velocityX = std::sin (heading) * speed;
    velocityY = std::cos (heading) * speed;
    cameraX += velocityX * dt;
    cameraY += velocityY * dt;

    const auto t = (float) time;
    const auto sea = 1.0f + 0.6f * storm + (float) speed / 20.0f;
    pitch = (0.010f * std::sin (1.05f * t) + 0.005f * std::sin (2.3f * t + 1.0f)) * sea;
    roll = (0.018f * std::sin (0.67f * t + 0.4f) + 0.006f * std::sin (1.9f * t)) * sea + steer * 0.04f;
    heave = 0.14f * std::sin (1.25f * t) * sea;
}

void TitanScene::stepWeather (double dt)
{
    const auto fdt = (float) dt;
    // Peaks are taken and cleared, so each acts in one step only. When advance runs several steps,
    // the first uses them and loud carries the effect on.
    const auto hit = peakA, heard = peakB;
    peakA = peakB = 0.0f;

    // Rises at once to a new peak and then fades: a hit of 0.9 leaves about 0.33 after 0.9
    // seconds.
    loud = std::max (loud * std::exp (-fdt / 0.9f), hit);
    const auto wetTarget = std::clamp (0.35f + 0.55f * std::max (heard, loud * 0.5f), 0.0f, 1.0f);
    rain += (wetTarget - rain) * (1.0f - std::exp (-fdt / 3.0f));
    const auto stormTarget = std::clamp (0.25f + 0.7f * loud, 0.0f, 1.0f);
    storm += (stormTarget - storm) * (1.0f - std::exp (-fdt / 5.0f));

    flash *= std::exp (-fdt / 0.11f);
    flashCooldown -= fdt;
    // The cooldown leaves 2 to 4 seconds between flashes, however often the peaks come. The fade
    // above runs first, so a new flash ends its step at full strength.
    if (hit > 0.6f && flashCooldown <= 0.0f)
    {
        flash = 1.0f;
        flashCooldown = 2.0f + 2.0f * uniform();
        flashAzimuth = -0.9f + 0.35f * (uniform() - 0.5f);
    }

    // Pace is speed as a fraction of the last gear's speed. Bow spray starts at a pace of 0.2 and
    // is full at 1.45.
    const auto pace = (float) std::clamp (speed / gearSpeeds.back(), 0.0, 2.0);
    sprayBow = std::clamp ((pace - 0.2f) * 0.8f, 0.0f, 1.0f);
    sprayMist = std::clamp (0.15f * pace + 0.25f * std::max (0.0f, pace - 1.0f), 0.0f, 1.0f);
    sprayBurst = std::max (sprayBurst * std::exp (-fdt / 0.4f), hit > 0.45f ? hit * std::clamp (0.3f + pace, 0.0f, 1.0f) : 0.0f);
}

// Removes the drops in the ring sector swept between two angles, in either direction of travel.
// The margin of 0.03 radians overlaps neighbouring steps so that no drop slips between them.
void TitanScene::wipeDrops (float fromAngle, float toAngle)
{
    const auto lo = std::min (fromAngle, toAngle), hi = std::max (fromAngle, toAngle);

    for (const auto& w : wipers)
    {
        drops.erase (std::remove_if (drops.begin(), drops.end(), [&] (const GlassDrop& d)
        {
            // Glass coordinates run from 0 to 1 on both axes, so they are scaled to cabin units
            // before measuring distance. With x passed first, atan2 gives 0 for straight up and
            // positive angles towards +x.
            const auto px = d.x * cabinWidth - w.pivotX, py = d.y * cabinHeight - w.pivotY;
            const auto r = std::hypot (px, py), a = std::atan2 (px, py);
            return r > w.bladeIn && r < w.bladeOut && a >= lo - 0.03f && a <= hi + 0.03f;
        }), drops.end());
    }
}

void TitanScene::stepGlass (double dt)
{
    const auto fdt = (float) dt;

    // The wipers.
    const auto [stroke, cycle] = wiperTiming (wiperMode);
    // The old angle is kept because wiping needs the whole arc covered in this step, not just the
    // blade's new position.
    const auto before = wiperAngles[0];
    // With the wipers off, a stroke under way runs to its end and the cycle then stays at 0:
    // switched off at 0.5 of a 1.3 second stroke, the blade moves for another 0.8 seconds.
    if (cycle > 0.0f)
        wiperCycle = std::fmod (wiperCycle + fdt, cycle);
    else if (wiperCycle > 0.0f)
        wiperCycle = wiperCycle + fdt >= stroke ? 0.0f : wiperCycle + fdt;

    for (size_t i = 0; i < wipers.size(); ++i)
        wiperAngles[i] = wiperAngleAt (wiperCycle, stroke, wipers[i].strokeStart, wipers[i].strokeEnd);

    if (wiperAngles[0] != before)
        wipeDrops (before, wiperAngles[0]);

    rotorAngle = std::fmod (rotorAngle + fdt * 9.0f, (float) twoPi);

    // New drops: the drizzle, more at speed, and the spray's burst.
    const auto pace = (float) (speed / gearSpeeds.back());
    const auto rate = rain * (14.0f + 22.0f * pace) + sprayBurst * 160.0f + sprayBow * 6.0f;
    // The fraction of a drop due in a step is used as a chance. Rain of 0.6 at a pace of 0.5
    // brings 15 drops a second, so a 1/120 second step has a 0.125 chance of one.
    auto expected = rate * fdt;
    while (expected > 0.0f)
    {
        if (uniform() < std::min (expected, 1.0f))
        {
            GlassDrop d;
            d.x = uniform();
            d.y = 0.05f + 0.95f * uniform();
            d.radius = 0.004f + 0.012f * uniform() * uniform() + (sprayBurst > 0.2f ? 0.006f * uniform() : 0.0f);
            d.alpha = 0.55f + 0.45f * uniform();
            // New drops go to the back, so the front is the oldest and makes room when the list is
            // full.
            if (drops.size() >= maxDrops)
                drops.erase (drops.begin());
            drops.push_back (d);
        }
        expected -= 1.0f;
    }

    // Big drops run: down under their weight, up and out in the wind at speed.
    for (auto& d : drops)
    {
        // Weight counts only above a radius of 0.011. A drop of 0.016 sinks at 0.025 a second when
        // slow; at a pace of 1 the wind adds 0.033 and it creeps upwards.
        const auto heavy = std::max (0.0f, d.radius - 0.011f) / 0.01f;
        const auto vy = -0.05f * heavy + 0.06f * std::max (0.0f, pace - 0.45f) * (0.5f + heavy);
        if (std::abs (vy) < 1e-4f)
            continue;

        const auto oldX = d.x, oldY = d.y;
        d.y += vy * fdt;
        d.x += (d.x - 0.5f) * std::abs (vy) * 0.15f * fdt;
        d.stretch = std::min (1.5f, std::abs (vy) * 20.0f);
        d.slide += std::hypot ((d.x - oldX) * 4.0f, d.y - oldY);
        // Slide adds up small movements, so slow drops do not fill the trail list with a segment
        // on every step.
        if (d.slide > 0.012f)
        {
            if (trails.size() >= maxTrails)
                trails.erase (trails.begin());
            trails.push_back ({ oldX, oldY, d.x, d.y, d.radius * 0.9f, 1.0f });
            d.slide = 0.0f;
        }
    }

    for (auto& t : trails)
        t.life -= fdt / 4.0f;

    // Gone off the glass, spun off by the disc, or dried.
    drops.erase (std::remove_if (drops.begin(), drops.end(), [] (const GlassDrop& d)
    {
        const auto rx = d.x * cabinWidth - rotorX, ry = d.y * cabinHeight - rotorY;
        return d.y < 0.0f || d.y > 1.02f || d.x < 0.0f || d.x > 1.0f || rx * rx + ry * ry < rotorRadius * rotorRadius;
    }), drops.end());
    trails.erase (std::remove_if (trails.begin(), trails.end(), [] (const TrailSegment& t) { return t.life <= 0.0f; }), trails.end());
}

void TitanScene::pose (int gearToPose, bool turboToPose)
{
    // Every pose of a gear starts from the same point, so a still is the same each time.
    ensureWorld();
    // Reseeding must follow ensureWorld, whose first build draws random numbers too, and precede
    // placeAt, which draws the new layout.
    state = seed ^ (0x9e3779b9u * (std::uint32_t) std::clamp (gearToPose, 1, gearCount));
    gear = std::clamp (gearToPose, 1, gearCount);
    turbo = turboToPose;
    drops.clear();
    trails.clear();
    placeAt (120.0 * gear, 800.0 * gear, 0.35, gear, turbo);
    time = 40.0 + 7.0 * gear;
    loud = peakA = peakB = 0.0f;
    rain = 0.6f;
    storm = 0.35f;
    flash = flashCooldown = sprayBurst = 0.0f;
    rotorAngle = 0.0f;

    // Let the glass gather its drops and the blades reach the middle of a stroke.
    const auto mode = wiperMode;
    // Wipers that are off run in mode 2 while the glass settles for 6 seconds, so the drops show a
    // wiped area. Motion is not stepped, so time, speed and position hold.
    wiperMode = mode > 0 ? mode : 2;
    wiperCycle = 0.0f;
    for (int i = 0; i < 360; ++i)
    {
        stepWeather (1.0 / 60.0);
        stepGlass (1.0 / 60.0);
    }
    wiperMode = mode;
    wiperCycle = 0.4f;
    const auto stroke = wiperTiming (wiperMode > 0 ? wiperMode : 2).first;
    // The angles are set directly, without wiping drops; with the wipers off, the blades are shown
    // parked.
    for (size_t i = 0; i < wipers.size(); ++i)
        wiperAngles[i] = mode > 0 ? wiperAngleAt (wiperCycle, stroke, wipers[i].strokeStart, wipers[i].strokeEnd) : wipers[i].strokeStart;
    if (mode == 0)
        wiperCycle = 0.0f;
    stepMotion (0.0);
}

// Jumps straight to the gear's target speed with no run-up and lays out all objects afresh. Camera
// and heading must be set before recycleObjects, which places everything relative to them.
// Velocity follows at the next stepMotion.
void TitanScene::placeAt (double x, double y, double headingToUse, int gearToUse, bool turboToUse)
{
    ensureWorld();
    cameraX = std::isfinite (x) ? x : 0.0;
    cameraY = std::isfinite (y) ? y : 0.0;
    heading = std::isfinite (headingToUse) ? headingToUse : 0.0;
    gear = std::clamp (gearToUse, 1, gearCount);
    turbo = turboToUse;
    speed = targetSpeed();

    for (auto& o : objects)
        o.x = o.y = 1e9;
    for (auto& f : fields)
        f.x = f.y = 1e9;
    recycleObjects();
}

void TitanScene::placeAlong (double distance, double seconds)
{
    // The course runs from the origin, bearing a little east of north.
    const auto d = std::isfinite (distance) ? distance : 0.0;
    // A distance of 1000 gives x of about 343 and y of about 939. The time is set on its own and
    // is not derived from the distance.
    placeAt (d * std::sin (0.35), d * std::cos (0.35), 0.35, gear, turbo);
    time = std::isfinite (seconds) ? std::max (0.0, seconds) : 0.0;
}
} // namespace tamsvik::sorrelwick
