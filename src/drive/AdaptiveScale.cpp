/*
 * Turns one frame-time measure a second into quality steps, with separate counts for slow and calm
 * runs. Going down, the scale is used up before foot rises; going up, foot falls first. A step up
 * is judged by its projected cost rather than by the present time.
 */
#include "drive/AdaptiveScale.h"

#include <algorithm>

namespace tamsvik::lanternfell
{
void AdaptiveScale::reset (float cap) noexcept
{
    scaleCap = cap;
    scale = cap;
    foot = 0;
    slowCount = 0;
    calmCount = 0;
    footTime = -1.0;
    footReference = -1.0;
}

float AdaptiveScale::targetUp() const noexcept
{
    return std::min (scaleCap, scale < 0.74f ? 0.75f : 1.0f);
}

AdaptiveScale::Outcome AdaptiveScale::step (double m, bool gpuView) noexcept
{
    // Both counts survive a missing measure, so it does not break a run.
    if (! (m >= 0.0))
        return unchanged; // no measure this second, or not a number

    // The first measure after foot rises fixes what that saved: 6.0 ms before and 4.5 after give
    // 1.5, so stepping back needs m below 1.5.
    if (foot > 0 && footReference < 0.0)
        footReference = std::max (0.0, footTime - m);

    auto outcome = unchanged;

    if (m > slowMs)
    {
        calmCount = 0;

        if (++slowCount >= slowSeconds)
        {
            if (scale > 0.76f)
            {
                scale = 0.75f;
                outcome = steppedDown;
            }
            else if (scale > 0.51f)
            {
                scale = 0.5f;
                outcome = steppedDown;
            }
            else if (gpuView && foot < maxFoot)
            {
                ++foot;
                footTime = m;
                footReference = -1.0;
                outcome = steppedDown;
            }
        }
    }
    else
    {
        slowCount = 0;
        double projected = 0.0;

        if (foot > 0)
        {
            projected = m + footReference;
        }
        else
        {
            const auto target = targetUp();
            if (! (target > scale + 0.01f))
                return unchanged;

            const auto ratio = (double) target / (double) std::max (scale, 0.01f);
            // The GPU view's cost is taken to grow with the pixel count: at 0.75, 1.5 ms projects
            // to 2.67 for 1.0 and is calm, while 1.8 gives 3.2 and is not.
            projected = m * (gpuView ? ratio * ratio : ratio);
        }

        calmCount = projected < calmProjectedMs ? calmCount + 1 : 0;

        if (calmCount >= calmSeconds)
        {
            if (foot > 0)
                --foot;
            else
                scale = targetUp();
            outcome = steppedUp;
        }
    }

    // After every step both counts start again, so each step needs its own run of seconds.
    if (outcome != unchanged)
    {
        slowCount = 0;
        calmCount = 0;
    }

    return outcome;
}
} // namespace tamsvik::lanternfell
