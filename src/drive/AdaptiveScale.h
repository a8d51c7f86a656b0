#pragma once

#include <cstdint>

namespace tamsvik::lanternfell
{
/** The windscreen's render-scale controller. Once a second it is given the
    frame time measured over that second and steps the scale down (1.0, 0.75,
    0.5) after five slow seconds in a row, or back up after thirty calm ones,
    so that the drive never takes the time the host's audio and interface need.
    A scene that offers foot levels (cheaper passes) uses those below 0.5. */
struct AdaptiveScale
{
    enum Outcome { unchanged = 0, steppedDown = 1, steppedUp = 2 };

    static constexpr double slowMs = 4.0;
    static constexpr double calmProjectedMs = 3.0;
    static constexpr int slowSeconds = 5;
    static constexpr int calmSeconds = 30;

    float scaleCap = 1.0f;
    float scale = 1.0f;
    int maxFoot = 0;
    int foot = 0;
    int slowCount = 0;
    int calmCount = 0;
    double footTime = -1.0;
    double footReference = -1.0;

    /** Back to the configured cap with no history. */
    void reset (float cap) noexcept;

    /** One second's measure in ms (negative: none), for the GPU view or not. */
    Outcome step (double measureMs, bool gpuView) noexcept;

    /** The scale a step up would go to from the present one. */
    float targetUp() const noexcept;
};
} // namespace tamsvik::lanternfell
