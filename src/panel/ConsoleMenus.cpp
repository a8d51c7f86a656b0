// The face's popup menus and the clicks that open them. The menus
// themselves are built on these seams.
#include "panel/Console.h"

#include "core/ParameterIds.h"

namespace tamsvik::face
{

void Console::showRegisterMenu (int) {}
void Console::showReverbMenu() {}
void Console::showDelayMenu() {}
void Console::showGateMenu() {}
void Console::showOutputMenu() {}
void Console::showPresetMenu() {}
void Console::showSettingsMenu() {}
void Console::showTunerMenu() {}
void Console::showCabinetMenu() {}
void Console::showDriveMenu() {}
void Console::addBoostLevels (juce::PopupMenu&) {}
void Console::cabinetsChanged() {}
void Console::refreshCabinetLegend() {}

bool Console::isInterestedInFileDrag (const juce::StringArray&)
{
    return false;
}

void Console::filesDropped (const juce::StringArray&, int, int) {}

void Console::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != &canvas)
        return;

    const auto at = e.getPosition();
    const auto point = at.toFloat();
    const auto inside = [point] (std::initializer_list<juce::Rectangle<float>> areas)
    {
        for (const auto& area : areas)
            if (area.contains (point))
                return true;

        return false;
    };

    if (e.mods.isPopupMenu())
    {
        if (popupClick (at))
            return;

        if (inside ({ places.inputFaderRect, places.inputMeterRect }))
            showInputMenu();
        else if (inside ({ places.outputFaderRect, places.outputMeterRect }))
            showOutputMenu();
        else if (inside ({ places.tunerRect }))
            showTunerMenu();
        else if (inside ({ places.sliderRects[2], places.sliderLegendRects[2] }))
            showCabinetMenu();
        else
            showSettingsMenu();

        return;
    }

    if (inside ({ places.tunerRect }))
    {
        juce::PopupMenu::dismissAllActiveMenus();
        setParameter (ids::tunerOn, parameterValue (ids::tunerOn) > 0.5f ? 0.0f : 1.0f);
        return;
    }

    clickElsewhere (at);
}

} // namespace tamsvik::face
