#pragma once

#include "face/PushButton.h"
#include "panel/dashboard/GearLever.h"
#include "panel/dashboard/WindscreenSection.h"

namespace tamsvik::lanternfell
{
/** The gear lever and the TURBO key: three gears, each with a TURBO twin.
    The lever picks the gear's last played twin, TURBO swaps the twins, and
    the digits and the T key do the same; the windscreen drives in the gear. */
class LeverSection final : public ProductSection
{
public:
    LeverSection (const face::SectionContext& context, ProductParts parts, WindscreenSection& windscreen);

    GearLever& getGearLever() noexcept { return gearLever; }
    face::PushButton& getTurboKey() noexcept { return turboKey; }
    /** The lever's detents: the gears the face shows. */
    int positions() const noexcept { return gearLever.getCount(); }
    /** The TURBO twin of the active gear, or its plain channel. */
    void setTurbo (bool on);

    void channelShown (int channel) override;
    bool keyPressed (const juce::KeyPress&) override;
    void describe (face::WebDescription&) override;

private:
    void selectChannel (int channel);

    WindscreenSection& windscreen;
    GearLever gearLever;
    face::PushButton turboKey { "TURBO" };
};
} // namespace tamsvik::lanternfell
