#pragma once

namespace tamsvik::face
{

/** A damped spring that eases a shown value towards its target; buttons,
    rings, the emblem and the gear lever animate with it. */
struct Spring
{
    float position = 0.0f;
    float target = 0.0f;
    float velocity = 0.0f;
    float stiffness = 900.0f;
    float damping = 42.0f;

    /** Advances by dt seconds; false once it has come to rest on the target. */
    bool step (float dt) noexcept;
};

} // namespace tamsvik::face
