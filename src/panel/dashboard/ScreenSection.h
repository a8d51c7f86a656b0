#pragma once

#include "face/Monitor.h"
#include "panel/dashboard/GlassFilm.h"
#include "panel/dashboard/LeverSection.h"
#include "panel/dashboard/SpeedReadouts.h"

namespace tamsvik::lanternfell
{
/** The navigation screen: the header with the gear and the channel's name,
    the speed read-out, the monitor in its stored mode and the glass over
    them. A click on the header or the monitor opens the SCREEN menu. */
class ScreenSection final : public ProductSection
{
public:
    ScreenSection (const face::SectionContext& context, ProductParts parts, WindscreenSection& windscreen, LeverSection& lever);

    /** Puts the glass film over the screen, above the keys beside it. */
    void layGlassOver();
    /** Hides the monitor (and a header under the learner's glass) while the glass shows. */
    void stepAside (bool glassShown);

    NavHeader& getNavHeader() noexcept { return navHeader; }
    SpeedHud& getSpeedHud() noexcept { return speedHud; }
    face::Monitor& getMonitor() noexcept { return monitor; }
    int getMonitorMode() const noexcept { return monitorMode; }
    void setMonitorMode (int mode);
    /** The SCREEN menu: the monitor's modes. */
    juce::PopupMenu makeScreenMenu();
    /** The speed the header and the read-out show, in km/h. */
    float speedKmh() const;

    void channelShown (int channel) override;
    bool canvasClicked (juce::Point<int> canvasPoint, bool rightButton) override;
    void describe (face::WebDescription&) override;

private:
    bool onScreen (juce::Point<int> canvasPoint) const;
    void showScreenMenu();
    juce::var describeLines (const Drive* scene) const;

    WindscreenSection& windscreen;
    LeverSection& lever;
    NavHeader navHeader;
    SpeedHud speedHud;
    face::Monitor monitor { &context.surface.monitorRecords() };
    GlassFilm glassFilm;
    int monitorMode = 1;
};
} // namespace tamsvik::lanternfell
