#pragma once

namespace tamsvik::worlds
{
/** What the amp heard, as the drive scene reacts to it. */
struct Ear
{
    struct Heard
    {
        float a = 0.0f;
        float b = 0.0f;
    };
};
} // namespace tamsvik::worlds
