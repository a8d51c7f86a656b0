/*
 * Advances a damped spring, moving the position with the freshly updated velocity, and snaps it
 * onto the target once both distance and speed are tiny.
 */
#include "face/Spring.h"

#include <cmath>

namespace tamsvik::face
{

bool Spring::step (float dt) noexcept
{
    velocity += ((target - position) * stiffness - velocity * damping) * dt;
    position += velocity * dt;

    if (std::abs (target - position) < 1.0e-4f && std::abs (velocity) < 0.001f)
    {
        position = target;
        velocity = 0.0f;
        return false;
    }

    return true;
}

} // namespace tamsvik::face
