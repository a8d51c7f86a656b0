#pragma once

namespace tamsvik::lanternfell
{
/** A scene that the dashboard's windscreen renders. */
class Drive
{
public:
    virtual ~Drive() = default;
};
} // namespace tamsvik::lanternfell
