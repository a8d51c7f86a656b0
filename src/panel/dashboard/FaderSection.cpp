/*
 * Puts the gate and limiter faders and the gate-learning key on the canvas and ties them to the
 * parameters and the LevelsSection. A fader works in positions from 0 to 1, and bindFader() maps
 * these to plain values both ways: drags go out through a ParameterAttachment, and parameter
 * changes come back through its callback. The learning key starts the LevelsSection's learning and
 * hears of changes through a callback slot lent by that section.
 */
#include "panel/dashboard/FaderSection.h"

#include "core/FaceLayout.h"
#include "core/ParameterIds.h"
#include "face/LearnGlass.h"
#include "face/SkinArt.h"
#include "panel/Console.h"
#include "panel/dashboard/DashboardKeys.h"
#include "panel/dashboard/ScreenSection.h"
#include "panel/web/WebExport.h"
#include "panel/sections/LevelsSection.h"

namespace tamsvik::lanternfell
{
namespace
{
// The gate fader spans only the thresholds a guitar's noise floor calls for;
// the gate menu still reaches the whole range.
const juce::Range<float> gateFaderTravel { -70.0f, -40.0f };
} // namespace

FaderSection::FaderSection (const face::SectionContext& c, ProductParts p)
    : ProductSection (c, p),
      gateFader (skinArt (skin)[Sprite::faderCapLight]),
      limiterFader (skinArt (skin)[Sprite::faderCapLight])
{
    const auto& geometry = skin.faceGeometry();
    gateFader.tickCount = 6;
    gateFader.highlightedTick = 4;
    bindFader (gateFader, geometry.gateFader, { ids::gateThreshold, ids::gateOn, gateFaderTravel },
               [this] { parts.face.showGateMenu(); }, "GATE");
    limiterFader.tickCount = 6;
    limiterFader.highlightedTick = -1;
    // The empty travel makes bindFader() use the ceiling parameter's whole range.
    bindFader (limiterFader, geometry.limiterFader, { ids::limiterCeiling, ids::limiterOn, {} },
               [this] { parts.face.showOutputMenu(); }, "LIMITER");
}

void FaderSection::bindFader (face::ColumnFader& fader, juce::Rectangle<float> area, Travel travel,
                              std::function<void()> menu, const juce::String& caption)
{
    const auto& geometry = skin.faceGeometry();
    fader.unit = geometry.faderUnit;
    fader.capSize = geometry.faderUnit * geometry.faderWidth;
    fader.glowColour = context.look.accentColour;

    // Without the parameter the fader gets no drag callbacks or value, but it is still placed and
    // still opens its menu.
    if (auto* p = context.parameter (travel.id))
    {
        const auto& range = p->getNormalisableRange();
        const auto lo = travel.shown.isEmpty() ? range.start : travel.shown.getStart();
        const auto hi = travel.shown.isEmpty() ? range.end : travel.shown.getEnd();
        // With a travel of -70 to -40, a value of -55 gives 0.5. A value of -80 rests at 0: only
        // the shown position is clamped, and the parameter keeps its value.
        const auto toPosition = [lo, hi] (float plain) { return juce::jlimit (0.0f, 1.0f, (plain - lo) / (hi - lo)); };

        // The callback holds the fader by reference, so the attachment must be destroyed before
        // the fader.
        auto attachment = std::make_unique<juce::ParameterAttachment> (
            *p, [&fader, toPosition] (float plain)
            {
                const auto position = toPosition (plain);

                // A drag comes back here as a parameter change; the tolerance absorbs rounding
                // from the two conversions, so the echo does not set the fader again.
                if (std::abs (position - fader.getValue()) >= 1.0e-6f)
                {
                    fader.setValue (position);
                    fader.repaint();
                }
            },
            nullptr);

        // Taken before the move below. The attachment stays at its heap address when the vector
        // takes it or grows, so the callbacks can keep this pointer as long as faderAttachments
        // holds the attachment.
        auto* raw = attachment.get();
        fader.onDragStart = [raw] { raw->beginGesture(); };
        fader.onDragEnd = [raw] (const juce::MouseEvent&) { raw->endGesture(); };
        // The inverse of toPosition: 0.5 on the gate fader gives -70 + 30 * 0.5 = -55. It relies
        // on onDragStart having opened the gesture.
        fader.onValueChange = [raw, lo, hi] (float position) { raw->setValueAsPartOfGesture (lo + (hi - lo) * position); };
        // Moves the fader to the parameter's current value, since the attachment otherwise reports
        // only later changes.
        attachment->sendInitialUpdate();
        faderAttachments.push_back (std::move (attachment));
        // The reading comes from the parameter, not the position, so a threshold outside the
        // fader's travel is given as it is.
        parts.face.sayLever (fader, caption, [p] { return p->convertFrom0to1 (p->getValue()); });
    }

    fader.onPopup = [menu] (const juce::MouseEvent&) { if (menu != nullptr) menu(); };
    // Switching off only dims the fader; it can still be dragged to set the value in advance.
    subscriptions.watch (travel.switchId, [&fader] (float on) { fader.setAlpha (on > 0.5f ? 1.0f : 0.6f); });
    placeFader (fader, area);
}

void FaderSection::placeFader (face::ColumnFader& fader, juce::Rectangle<float> area)
{
    const auto& geometry = skin.faceGeometry();
    context.canvas.addAndMakeVisible (fader);
    // The area's longer side sets the direction, and a square counts as vertical.
    const auto vertical = area.getWidth() <= area.getHeight();
    fader.horizontal = ! vertical;
    fader.setMouseCursor (vertical ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor);

    const auto v = geometry.faderUnit * geometry.faderWidth;
    const auto q = geometry.faderEndInset;
    // The fader is centred across the area and inset at both ends. With v = 30 and q = 10, a 40 by
    // 200 area gives a fader 30 by 180, offset by 5 and 10. The jmax keeps the length from going
    // negative in an area shorter than both insets.
    const auto bounds = vertical ? juce::Rectangle<float> (area.getX() + (area.getWidth() - v) / 2.0f, area.getY() + q, v,
                                                           juce::jmax (0.0f, area.getHeight() - 2.0f * q))
                                 : juce::Rectangle<float> (area.getX() + q, area.getY() + (area.getHeight() - v) / 2.0f,
                                                           juce::jmax (0.0f, area.getWidth() - 2.0f * q), v);
    face::place (fader, bounds);
}

void FaderSection::describe (face::WebDescription& d)
{
    d.web.addPatch ("gateFader", &gateFader, d.canvas);
    d.web.addPatch ("limiterFader", &limiterFader, d.canvas);
}

//==============================================================================
LearnGateSection::LearnGateSection (const face::SectionContext& c, ProductParts p, ScreenSection& screenToStepAside)
    : ProductSection (c, p), screen (screenToStepAside)
{
    const auto& geometry = skin.faceGeometry();

    // A size of 0 leaves the key off the canvas; the learning callback below is set up either way.
    if (const auto side = geometry.learnGateSize; side > 0.0f)
    {
        // The key does not latch; its painter gets the Console so that it can show the key pressed
        // while the gate learns.
        learnGateKey.latching = false;
        learnGateKey.setPainter (std::make_unique<TurboKeyPainter> (skin, &parts.face));
        learnGateKey.onClick = [this] { parts.face.findSection<face::LevelsSection>()->learnGate(); };
        context.canvas.addAndMakeVisible (learnGateKey);
        learnGateKey.setBounds (face::centredRect (geometry.learnGateKey, side, side));
    }

    // The LevelsSection must be in the Console before this section is built. The slot is taken
    // only when there is a glass, which lets gateLearningChanged() use it unchecked. The explicit
    // std::function is needed because occupy() cannot deduce its signature from a bare lambda.
    if (parts.face.findSection<face::LevelsSection>()->getLearnGlass() != nullptr)
        subscriptions.occupy (parts.face.findSection<face::LevelsSection>()->onLearningChange, std::function<void()> ([this] { gateLearningChanged(); }));
}

void LearnGateSection::gateLearningChanged()
{
    learnGateKey.repaint();
    const bool shown = parts.face.findSection<face::LevelsSection>()->getLearnGlass()->isShown();

    // The key is repainted on every call, but the screen steps aside or returns only when the
    // glass really appears or goes.
    if (shown == glassWasShown)
        return;

    glassWasShown = shown;
    screen.stepAside (shown);
    parts.face.repaint();
}

void LearnGateSection::describe (face::WebDescription& d)
{
    d.web.addPatch ("learn", &learnGateKey, d.canvas);
}
} // namespace tamsvik::lanternfell
