/*
 * Decides what a click on the face means and keeps the cabinet selector matched to the cabinet
 * list. The routing depends only on the areas, the point and the facts given, and returns a
 * verdict without opening anything. The selector part binds the step callback to drawn cabinets or
 * cabinet files, then carries the chosen index over if the number of positions has changed.
 */
#include "panel/FaceClicks.h"

#include "core/ChannelSet.h"
#include "core/channels/Channels.h"
#include "face/Sliders.h"
#include "panel/CabinetActions.h"

namespace tamsvik::face
{

FaceClick routeFaceClick (const FaceAreas& areas, juce::Point<float> at, const ClickFacts& facts)
{
    if (facts.rightButton)
    {
        if (facts.onCanvas && facts.hookTookIt)
            return FaceClick::none;

        // The areas are tried in this order, so where two overlap the first wins. They count for
        // right clicks on controls too, since onCanvas is not asked here.
        if (areas.input.contains (at))
            return facts.hasInputLines ? FaceClick::inputMenu : FaceClick::settingsMenu;

        if (areas.output.contains (at))
            return FaceClick::outputMenu;

        if (areas.tuner.contains (at))
            return FaceClick::tunerMenu;

        if (areas.cabinet.contains (at))
            return facts.drawnCabinets ? FaceClick::drawnCabinetMenu : FaceClick::cabinetPanel;

        return FaceClick::settingsMenu;
    }

    if (! facts.onCanvas)
        return FaceClick::none;

    if (areas.tuner.contains (at))
        return facts.tunerMenus ? FaceClick::tunerMenu : FaceClick::toggleTuner;

    return FaceClick::canvasHook;
}

juce::Point<float> dropHintPoint (juce::Rectangle<float> cabinetArea)
{
    return { cabinetArea.getCentreX(), cabinetArea.getY() - 22.0f };
}

// Index 3 of 5 positions (fraction 0.75) becomes 3 / 6 = 0.5 with 7 positions; with 3 it is
// clamped to index 2, giving 1.0.
float keptSelectorFraction (int oldPositions, float oldFraction, int newPositions)
{
    if (newPositions < 2)
        return 0.0f;

    const auto oldIndex = oldPositions < 2 ? 0 : juce::roundToInt ((float) (oldPositions - 1) * oldFraction);
    const auto index = juce::jlimit (0, newPositions - 1, oldIndex);
    return (float) index / (float) (newPositions - 1);
}

void bringCabinetSelectorInLine (PlateSlider& selector, FaceMenuHost& host, CabinetActions* actions,
                                 std::function<void()> refreshCabLegend)
{
    auto* store = host.channelStore();

    if (store == nullptr)
        return;

    const auto drawn = store->getChannelSet().drawnCabinets;
    const auto count = drawn ? (int) store->getChannelSet().cabinets.size() : store->cabFiles().size();
    // At least 2 even for an empty list, so that dividing by positions - 1 stays possible.
    const auto positions = juce::jmax (2, count);
    juce::WeakReference<FaceMenuHost> weak (&host);

    if (drawn)
    {
        selector.onStep = [weak, refreshCabLegend] (int index)
        {
            if (auto* alive = weak.get())
            {
                chooseDrawnCabinet (*alive, index);

                if (refreshCabLegend)
                    refreshCabLegend();
            }
        };
        selector.setEnabled (true);
    }
    else
    {
        // A null actions pointer leaves this reference empty, and a step then does nothing, not
        // even refresh the legend.
        juce::WeakReference<CabinetActions> weakActions (actions);
        selector.onStep = [weakActions, refreshCabLegend] (int index)
        {
            if (auto* alive = weakActions.get())
            {
                alive->chooseCab (index);

                if (refreshCabLegend)
                    refreshCabLegend();
            }
        };
        selector.setEnabled (count >= 2);
    }

    if (positions != selector.stepCount)
    {
        // Worked out before stepCount changes, because the old count is needed to turn the value
        // back into an index.
        const auto fraction = keptSelectorFraction (selector.stepCount, selector.getValue(), positions);
        selector.stepCount = positions;
        selector.setValue (fraction);
    }

    selector.repaint();
}

} // namespace tamsvik::face
