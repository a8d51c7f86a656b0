/*
 * Builds the reverb, delay and cabinet sliders with their captions, and passes gestures on the tap
 * and tempo captions to the tap and drag read-outs. The constructor places the sliders and legends
 * first, then wires the tempo, and attaches sliders to parameters last. Changes of the delay's
 * division or tempo come back through watches into refreshDelayLegends, which rewrites the whole
 * delay row at once. When the skin does not show these sections, the widgets still exist and have
 * bounds but stay hidden, so the getters remain usable.
 */
#include "panel/sections/EffectsSection.h"

#include "core/ParameterIds.h"
#include "core/channels/Channels.h"
#include "panel/EffectMenus.h"
#include "panel/ReadOuts.h"

namespace tamsvik::face
{
namespace
{
    // The height of the delay row's three legends when the skin gives none.
    constexpr float delayLegendHeight = 21.2265625f;

    // A legend height of zero or less counts as not given. The reverb and cabinet legends take the
    // skin's number as it is, without this fallback.
    float delayHeightOf (const Look& look)
    {
        return look.legendHeight > 0.0f ? look.legendHeight : delayLegendHeight;
    }
} // namespace

EffectsSection::EffectsSection (const SectionContext& contextToUse)
    : Section (contextToUse),
      reverbLegend (contextToUse.look.legendHeight),
      cabinetLegend (contextToUse.look.legendHeight),
      tapLegend (delayHeightOf (contextToUse.look)),
      divisionLegend (delayHeightOf (contextToUse.look)),
      bpmLegend (delayHeightOf (contextToUse.look)),
      readouts (contextToUse.surface)
{
    // The tap read-out keeps a plain pointer to the legend. The legends are declared before
    // readouts in the header, so they are destroyed after it; keep that order.
    readouts.tap.caption = &tapLegend;
    placeSliders();
    placeLegends();
    bindTempo();

    // Only the reverb and delay sliders are attached here, and only when shown. The cabinet slider
    // gets its steps in placeSliders but no parameter from this class.
    if (context.places.sectionsShown)
    {
        subscriptions.attach (*sliders[0], ids::reverbMix);
        subscriptions.attach (*sliders[1], ids::delayMix);
    }
}

void EffectsSection::placeSliders()
{
    const auto& places = context.places;
    const auto& look = context.look;
    // One step per cabinet file, but at least two: no file or one file gives 2, five files give 5.
    // Without a channel store the count is 2 as well.
    const auto cabinetSteps = context.channels != nullptr ? juce::jmax (2, context.channels->cabFiles().size()) : 2;

    for (size_t j = 0; j < sliders.size(); ++j)
    {
        sliders[j] = std::make_unique<PlateSlider>();
        auto& slider = *sliders[j];
        slider.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        // Only the cabinet slider, index 2, moves in steps; the other two get a step count of 0.
        slider.stepCount = j == 2 ? cabinetSteps : 0;
        // The delay's fill runs between two colours of the skin, the others from a faint accent
        // (0.3 of its alpha) to the full one.
        slider.fillStart = j == 1 ? look.secondColour : look.accentColour.withMultipliedAlpha (0.3f);
        slider.fillEnd = look.accentColour;
        slider.glowColour = look.accentColour;
        slider.thumb = look.sliderCapSprite;
        slider.thumbAngle = places.sliderAngle;
        context.canvas.addChildComponent (slider);
        slider.setVisible (places.sectionsShown);
        place (slider, places.sliderRects[j]);
    }
}

void EffectsSection::placeLegends()
{
    const auto& places = context.places;
    const auto& look = context.look;
    auto& canvas = context.canvas;

    for (auto* legend : { &reverbLegend, &cabinetLegend, &tapLegend, &divisionLegend, &bpmLegend })
    {
        legend->valueColour = look.textColour;
        legend->titleColour = look.secondColour;
        legend->highlightColour = look.fourthColour;
        legend->shadowColour = look.sixthColour;
    }

    canvas.addChildComponent (reverbLegend);
    reverbLegend.setVisible (places.sectionsShown);
    place (reverbLegend, places.sliderLegendRects[0]);
    // The caption follows the parameter, so a reverb type changed from elsewhere is shown too.
    subscriptions.watch (ids::reverbType, [this] (float value) { showReverbChoice (value); });

    // The delay's legend row: tap, division and tempo side by side.
    const auto delayRow = places.sliderLegendRects[1];
    // Both outer parts are measured on the full row, not on what is left of it, so the split is
    // 30, 40 and 30 percent. A row 200 wide gives 60, 80 and 60, and after the 4 pixel inset on
    // each side 52, 72 and 52.
    auto rest = delayRow;
    const auto tapArea = rest.removeFromLeft (delayRow.getWidth() * 0.3f);
    const auto bpmArea = rest.removeFromRight (delayRow.getWidth() * 0.3f);

    for (auto* legend : { &tapLegend, &divisionLegend, &bpmLegend })
    {
        canvas.addChildComponent (*legend);
        legend->setVisible (places.sectionsShown);
        legend->scaleToFit = true;
    }

    place (tapLegend, tapArea.reduced (4.0f, 0.0f));
    place (divisionLegend, rest.reduced (4.0f, 0.0f));
    place (bpmLegend, bpmArea.reduced (4.0f, 0.0f));
    // This replaces the title colour that the loop at the top gave to every legend, so it has to
    // come after that loop.
    tapLegend.titleColour = look.delayTitleColour;

    canvas.addChildComponent (cabinetLegend);
    cabinetLegend.setVisible (places.sectionsShown);
    place (cabinetLegend, places.sliderLegendRects[2]);
}

void EffectsSection::bindTempo()
{
    tapLegend.onClick = [this] (const juce::MouseEvent&) { tapTempo(); };
    tapLegend.onHover = [this] (bool entered) { tapTempoTip (entered); };
    bpmLegend.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    bpmLegend.onDragStart = [this] { beginTempoDrag(); };
    bpmLegend.onDragEnd = [this] (const juce::MouseEvent&) { endTempoDrag(); };
    bpmLegend.onDelta = [this] (float delta) { dragTempo (delta); };
    bpmLegend.onDoubleClick = [this] (const juce::MouseEvent&) { resetTempo(); };
    subscriptions.watch (ids::delayDiv, [this] (float) { refreshDelayLegends(); });
    subscriptions.watch (ids::delayBpm, [this] (float) { refreshDelayLegends(); });
    // Fills the three legends and sets hostTempoShown at once, without waiting for a first
    // parameter change.
    refreshDelayLegends();
}

bool EffectsSection::isStandalone() const noexcept
{
    return context.surface.getWrapperType() == juce::AudioProcessor::wrapperType_Standalone;
}

//==============================================================================
void EffectsSection::refreshDelayLegends()
{
    // The row names the effect, its note division and, while the delay keeps a
    // tempo of its own, that tempo; a host's tempo leaves the tempo legend out.
    const auto caption = delayCaptionTexts (context.parameters, isStandalone(), context.surface.readHostBpm());
    tapLegend.setTexts (caption.title, {});
    divisionLegend.setTexts ({}, caption.division);
    bpmLegend.setTexts ({}, caption.tempo);
    // The tempo legend needs both conditions: testing the tempo alone would bring it up on a face
    // that does not show these sections.
    bpmLegend.setVisible (context.places.sectionsShown && caption.tempoTakesPart);
    hostTempoShown = ! caption.tempoTakesPart;
}

void EffectsSection::showReverbChoice (float value)
{
    // Names are read anew on each call, and reverbNameIndex turns the value into a place among
    // them. With no names the caption keeps its last text.
    const auto names = reverbNames (context.parameters);

    if (! names.isEmpty())
        reverbLegend.setTexts ("REVERB", names[reverbNameIndex (value, names.size())]);
}

void EffectsSection::tick()
{
    const bool hostTempo = ! isStandalone() && context.surface.readHostBpm() > 0.0;

    if (hostTempoShown == hostTempo)
        refreshDelayLegends();
}

void EffectsSection::tapTempo()
{
    readouts.tap.tap();
}

void EffectsSection::tapTempoTip (bool entered)
{
    // The tag sits centred, 22 pixels above the legend's top edge. Leaving sends an empty text,
    // and the wording on entering depends on whether the delay follows the tap at that moment.
    const auto at = tapLegend.getBounds().toFloat();
    context.frame.showTag ({ at.getCentreX(), at.getY() - 22.0f },
                           entered ? (readouts.delayFollowsTap() ? "TAP TEMPO" : "HOST TEMPO") : juce::String());
}

void EffectsSection::endTapSequence()
{
    readouts.tap.end();
}

void EffectsSection::beginTempoDrag()
{
    readouts.drag.start();
}

void EffectsSection::endTempoDrag()
{
    readouts.drag.finish();
}

void EffectsSection::dragTempo (float delta)
{
    readouts.drag.dragBy (delta);
}

void EffectsSection::resetTempo()
{
    // A running tap sequence is closed before the tempo is reset, so taps made before the double
    // click do not stay open across it.
    endTapSequence();
    readouts.drag.reset();
}

} // namespace tamsvik::face
