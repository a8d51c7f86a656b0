#pragma once

#include "face/Legend.h"
#include "face/Sliders.h"
#include "panel/ConsoleReadouts.h"
#include "panel/Section.h"

#include <array>
#include <memory>

namespace tamsvik::face
{

/** The effects row: the reverb, delay and cabinet sliders with their
    captions, the delay's tap, division and tempo captions, and the tapped and
    dragged tempo behind them. */
class EffectsSection final : public Section
{
public:
    explicit EffectsSection (const SectionContext& context);

    /** The delay row's texts: the effect, its division and its own tempo. */
    void refreshDelayLegends();
    /** The reverb caption for a value of the reverb's type. */
    void showReverbChoice (float value);

    // The tempo caption: a tap counts the tempo, a drag sets it, a double click resets it.
    void tapTempo();
    void tapTempoTip (bool entered);
    void endTapSequence();
    void beginTempoDrag();
    void endTempoDrag();
    void dragTempo (float delta);
    void resetTempo();

    /** The delay row follows the host's tempo once the host gives one or stops. */
    void tick() override;

    PlateSlider& getSlider (int i) noexcept { return *sliders[(size_t) i]; }
    Legend& getReverbLegend() noexcept { return reverbLegend; }
    Legend& getCabinetLegend() noexcept { return cabinetLegend; }
    Legend& getDivisionLegend() noexcept { return divisionLegend; }
    std::array<Legend*, 3> getDelayLegends() noexcept { return { &tapLegend, &divisionLegend, &bpmLegend }; }

private:
    void placeSliders();
    void placeLegends();
    void bindTempo();
    bool isStandalone() const noexcept;

    std::array<std::unique_ptr<PlateSlider>, 3> sliders;
    Legend reverbLegend, cabinetLegend;
    Legend tapLegend, divisionLegend, bpmLegend;
    ConsoleReadouts readouts;
    bool hostTempoShown = false;
    Subscriptions subscriptions { context };
};

} // namespace tamsvik::face
