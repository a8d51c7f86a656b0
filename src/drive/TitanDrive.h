#pragma once

#include "drive/Drive.h"

namespace tamsvik::sorrelwick
{
/** The product's dashboard scene.
    Stand-in: it only knows its gear count. */
class TitanDrive : public lanternfell::Drive
{
public:
    explicit TitanDrive (int gearCount) : gears (gearCount) {}

    int getGears() const noexcept { return gears; }

private:
    int gears;
};
} // namespace tamsvik::sorrelwick
