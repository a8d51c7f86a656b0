/*
 * Forwards the windscreen's calls to the scene model and the GL renderer, cleaning the arguments
 * on the way. Setters store clamped or finite values in the scene, the placing calls first make
 * sure the world exists, and the drawing calls go straight to the renderer, which reads the same
 * scene. readPixels works on the renderer's own frame, so it needs a render first and a current GL
 * context.
 */
#include "drive/TitanDrive.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tamsvik::sorrelwick
{
namespace
{
// A control value that is not a number falls back to its slot's default.
float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }
double finiteOr (double value, double fallback) { return std::isfinite (value) ? value : fallback; }
} // namespace

TitanDrive::TitanDrive (const lanternfell::ShaderSourceTable& sources) : gl (scene, sources) {}

void TitanDrive::setGear (int gear)
{
    // Gears count from 1: 0 or a negative gear becomes 1, and one past the top becomes the last
    // gear.
    scene.gear = std::clamp (gear, 1, scene.gearCount);
}

void TitanDrive::setSteer (float steer)
{
    // The finite check has to come before the clamp, because a NaN passes through std::clamp
    // unchanged. Infinity becomes 0, not full lock.
    scene.steer = std::clamp (finiteOr (steer, 0.0f), -1.0f, 1.0f);
}

void TitanDrive::setSearchlights (bool left, bool right)
{
    scene.searchLeft = left;
    scene.searchRight = right;
}

void TitanDrive::hear (float a, float b)
{
    scene.peakA = std::max (scene.peakA, std::abs (finiteOr (a, 0.0f)));
    scene.peakB = std::max (scene.peakB, finiteOr (b, 0.0f));
}

void TitanDrive::pose (int gear, bool turbo)
{
    scene.ensureWorld();
    scene.pose (gear, turbo);
}

void TitanDrive::placeAt (double x, double y, double heading)
{
    scene.ensureWorld();
    // Only the position and heading change; the gear and turbo already set in the scene are passed
    // back in.
    scene.placeAt (finiteOr (x, 0.0), finiteOr (y, 0.0), finiteOr (heading, 0.0), scene.gear, scene.turbo);
}

void TitanDrive::placeAlong (double distance, double seconds)
{
    scene.ensureWorld();
    scene.placeAlong (finiteOr (distance, 0.0), finiteOr (seconds, 0.0));
}

float TitanDrive::gearSpeed (int gear, bool turbo) const
{
    // The table starts at index 0 while gears start at 1, so gear 3 reads element 2. Turbo doubles
    // the speed found there.
    const auto speedOfGear = TitanScene::gearSpeeds[(size_t) std::clamp (gear, 1, scene.gearCount) - 1];
    return (float) (turbo ? speedOfGear * 2.0 : speedOfGear);
}

std::string TitanDrive::describeNearby (double radius) const
{
    std::string text;
    const auto line = [&] (const char* kind, double x, double y)
    {
        const auto dx = x - scene.cameraX, dy = y - scene.cameraY, d = std::hypot (dx, dy);
        if (d > radius)
            return;
        char buffer[256];
        // Each line holds the kind, the absolute position, the offset from the camera and the
        // distance, in that order.
        std::snprintf (buffer, sizeof (buffer), "%s %f %f %f %f %f\n", kind, x, y, dx, dy, d);
        text += buffer;
    };

    for (const auto& o : scene.objects)
        line (kindNames[std::clamp (o.kind, 0, (int) TitanScene::kindCount - 1)], o.x, o.y);
    for (const auto& f : scene.fields)
        line ("field", f.x, f.y);
    return text;
}

void TitanDrive::render (int width, int height, float scale, unsigned int targetFramebuffer, int x, int y)
{
    gl.render (width, height, scale, targetFramebuffer, x, y);
}

void TitanDrive::present (int width, int height, unsigned int targetFramebuffer, int x, int y)
{
    gl.present (width, height, targetFramebuffer, x, y);
}

bool TitanDrive::readPixels (std::vector<std::uint8_t>& pixels, int& width, int& height)
{
    using namespace juce::gl;
    // Without a frame the caller's vector and sizes are left untouched.
    if (gl.getFrameFramebuffer() == 0)
        return false;

    pixels.resize ((size_t) gl.getFrameWidth() * (size_t) gl.getFrameHeight() * 4);
    // The frame stays bound for reading afterwards. OpenGL delivers the bottom row first, four
    // bytes per pixel, so a 2 by 2 frame fills 16 bytes.
    glBindFramebuffer (GL_READ_FRAMEBUFFER, gl.getFrameFramebuffer());
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (0, 0, gl.getFrameWidth(), gl.getFrameHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    width = gl.getFrameWidth();
    height = gl.getFrameHeight();
    return true;
}
} // namespace tamsvik::sorrelwick
