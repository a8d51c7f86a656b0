#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamsvik::lanternfell
{
/** A scene that the dashboard's windscreen renders.

    The windscreen pushes its control state into the scene each GL frame,
    advances or poses it, renders it into its own framebuffer and reads the
    statistics back. Every call but construction and destruction runs on the
    GL thread (or the context's worker for a first frame); the windscreen
    serialises them, so a scene takes no locks of its own. The order of the
    declarations is the order the windscreen relies on.
*/
class Drive
{
public:
    virtual ~Drive() = default;

    virtual std::string name() const = 0;
    virtual int gearCount() const = 0;

    // Control state, pushed every frame.
    virtual void setGear (int gear) = 0;
    virtual void setTurbo (bool turbo) = 0;
    virtual void setSteer (float steer) = 0;
    virtual void setParked (bool parked) = 0;
    virtual void setWipers (int mode) = 0;
    virtual void setSearchlights (bool left, bool right) = 0;
    /** Peak-holds what the amp heard since the last frame. */
    virtual void hear (float a, float b) = 0;
    /** The windscreen's level provider, 0 when none is installed. */
    virtual void setLevel (double level) = 0;
    /** The windscreen's bool provider, false when none is installed. */
    virtual void setListening (bool listening) = 0;

    // Motion.
    virtual void advance (double seconds) = 0;
    /** A still: the scene at a fixed moment of the given gear. */
    virtual void pose (int gear, bool turbo) = 0;
    virtual void placeAt (double x, double y, double heading) = 0;
    virtual void placeAlong (double distance, double seconds) = 0;
    virtual float speed() const = 0;
    virtual float gearSpeed (int gear, bool turbo) const = 0;
    /** How long a change of view takes to fade, in seconds. */
    virtual double fadeSeconds() const = 0;
    /** The terrain mode (0 to 4) that seeds the software landscape. */
    virtual int landscapeMode() const = 0;
    virtual std::string describeNearby (double radius) const = 0;

    // GL, on the GL thread only.
    virtual bool buildGl() = 0;
    virtual std::string lastError() const = 0;
    virtual void releaseGl() = 0;
    virtual void render (int width, int height, float scale, unsigned int targetFramebuffer, int x, int y) = 0;
    /** Shows the last rendered frame again without drawing a new one; nothing before the first. */
    virtual void present (int /*width*/, int /*height*/, unsigned int /*targetFramebuffer*/, int /*x*/, int /*y*/) {}
    /** The highest foot level the adaptive controller may use; 0 disables it. */
    virtual int maxFoot() const = 0;
    virtual void setFoot (int foot) = 0;
    /** Smoothed GPU time of one frame in ms, -1 while none was measured. */
    virtual float gpuFrameMs() const = 0;
    /** The last offscreen frame as RGBA bytes, rows bottom-up. */
    virtual bool readPixels (std::vector<std::uint8_t>& pixels, int& width, int& height) = 0;
    virtual int frameWidth() const = 0;
    virtual int frameHeight() const = 0;
    virtual void setPasses (int passes) = 0;
    /** What the windscreen publishes as its GL-ready flag. */
    virtual bool isReady() const = 0;
    /** Whether this frame advances rather than poses. */
    virtual void setAdvancing (bool advancing) = 0;
    /** Whether a click at a point normalised to 0..1 hits the scene. */
    virtual bool hitTest (float x, float y) const = 0;
};
} // namespace tamsvik::lanternfell
