/*
 * Shows and sets the signal levels: faders on the input and output trims, meters and lamps that
 * poll the surface's atomics, and a learner that sets the gate. The constructor builds the lamps
 * and the learner before placeLevels, which dereferences every lamp and places the glass only if
 * it exists. A learning run goes from learnGate through the learner to its glass, and
 * onLearningChange tells the face about it. The learned values are written as one history gesture.
 */
#include "panel/sections/LevelsSection.h"

#include "core/Palette.h"
#include "core/ParameterIds.h"
#include "panel/web/WebExport.h"

namespace tamsvik::face
{
namespace
{
    /** The history label of a learned gate. */
    constexpr const char* learnStepLabel = "Learn gate";

    // The returned function holds a reference to the atomic, so the surface's meters must outlive
    // the meter widget that polls it. A relaxed load is enough because each level is read alone
    // and orders no other data.
    std::function<float()> levelOf (const std::atomic<float>& level)
    {
        return [&level] { return level.load (std::memory_order_relaxed); };
    }
} // namespace

LevelsSection::LevelsSection (const SectionContext& contextToUse)
    : Section (contextToUse),
      inputFader (contextToUse.look.faderCapSprite),
      outputFader (contextToUse.look.faderCapSprite),
      inputMeter (levelOf (contextToUse.surface.meters().inputDb)),
      outputMeter (levelOf (contextToUse.surface.meters().outputDb)),
      gateLegend (1.6f * contextToUse.look.legendHeight),
      limiterLegend (1.6f * contextToUse.look.legendHeight)
{
    buildLamps();
    buildGateLearner();
    placeLevels();
    placeCaptions();

    subscriptions.attach (outputFader, ids::outTrim);
    subscriptions.attach (inputFader, ids::inTrim);
}

void LevelsSection::buildLamps()
{
    auto& surface = context.surface;
    const auto& sprites = context.look.lampSprites;
    // The clip lamps know no levels between dark and lit: the poll returns 1 for a clip and 0
    // otherwise.
    lamps[0] = std::make_unique<Lamp> (sprites[0], [&surface] { return surface.takeInputClip() ? 1.0f : 0.0f; }, 1000.0, 500.0);
    lamps[1] = std::make_unique<Lamp> (sprites[1], [&surface] { return surface.takeOutputClip() ? 1.0f : 0.0f; }, 1000.0, 500.0);
    lamps[2] = std::make_unique<Lamp> (sprites[2], [&surface]
    {
        // The gate's gain is zero or negative in dB while it reduces, so the sign is turned and 20
        // dB of reduction gives full light: -10 dB gives 0.5 and -20 dB gives 1.
        return -surface.meters().gateGainDb.load (std::memory_order_relaxed) / 20.0f;
    }, 150.0, 350.0);
    lamps[3] = std::make_unique<Lamp> (sprites[3], [&surface]
    {
        // The limiter's lamp reaches 1 at only 3 dB of reduction, so -1.5 dB already gives 0.5.
        return -surface.meters().limiterGainDb.load (std::memory_order_relaxed) / 3.0f;
    }, 300.0, 400.0);
}

void LevelsSection::buildGateLearner()
{
    auto* gateOn = context.parameter (ids::gateOn);
    auto* gateThreshold = context.parameter (ids::gateThreshold);

    // Learning needs both the gate's switch and its threshold. If either is absent, gateLearner
    // and learnGlass stay null, which is why the other methods test them before use.
    if (gateOn == nullptr || gateThreshold == nullptr)
        return;

    gateLearner = std::make_unique<GateLearner> (*gateOn, *gateThreshold, context.surface.gateInputLevel());
    // The glass works on the learner by reference. It is declared after the learner in the header
    // and so is destroyed before it; keep that order.
    learnGlass = std::make_unique<LearnGlass> (*gateLearner);

    // The callback is looked up at each call, not copied, so the face may set or replace
    // onLearningChange after the section is built.
    const auto told = [this]
    {
        if (onLearningChange)
            onLearningChange();
    };

    // The glass is on the face only while it shows a run or its result.
    learnGlass->onShownChange = [this, told] (bool shown)
    {
        learnGlass->setVisible (shown);
        told();
    };

    // The glass has taken the learner's callbacks: a start shows it (and so is told above);
    // the face hears a result after the glass has taken it.
    auto glassResult = gateLearner->onResult;
    // The glass's own handler was copied just above, since this assignment replaces it; without
    // the copy the glass would never hear a result.
    gateLearner->onResult = [glassResult, told] (GateLearner::Take take)
    {
        if (glassResult)
            glassResult (take);

        told();
    };

    // The learned switch and threshold are one step of the history, apart from any edit pending.
    gateLearner->writeLearned = [this] (const std::function<void()>& write)
    {
        // An edit may have been opened while the run was listening, after learnGate closed the
        // earlier one, so the batch is closed again here. The write has to happen between
        // beginGesture and endGesture to count as one step.
        context.frame.closePendingBatch();
        context.history.beginGesture (learnStepLabel);
        write();
        context.history.endGesture();
    };
}

void LevelsSection::placeLevels()
{
    const auto& places = context.places;
    const auto& look = context.look;
    auto& canvas = context.canvas;

    // All four are added hidden; canvasResized decides whether they show, by their bounds.
    canvas.addChildComponent (inputFader);
    canvas.addChildComponent (outputFader);
    canvas.addChildComponent (inputMeter);
    canvas.addChildComponent (outputMeter);

    for (auto* fader : { &inputFader, &outputFader })
        fader->glowColour = look.accentColour;

    place (inputFader, places.inputFaderRect);
    place (outputFader, places.outputFaderRect);
    place (inputMeter, places.inputMeterRect);
    place (outputMeter, places.outputMeterRect);

    for (auto* meter : { &inputMeter, &outputMeter })
    {
        // Despite its name, meterRange holds the number of dots in its first value, rounded to a
        // whole number, and their size in its second.
        meter->dotCount = juce::roundToInt (places.meterRange[0]);
        meter->dotSize = places.meterRange[1];
    }

    for (size_t n = 0; n < lamps.size(); ++n)
    {
        auto& lamp = *lamps[n];
        canvas.addChildComponent (lamp);
        place (lamp, places.lampRects[n]);
        // A positive lampGlow sets the diameter for all lamps alike. Otherwise each lamp takes
        // half the width of its own rectangle, so one 40 wide gets 20.
        lamp.diameter = places.lampGlow > 0.0f ? places.lampGlow : places.lampRects[n].getWidth() * 0.5f;
        // The two clip lamps are red on every skin; the gate and limiter lamps take the skin's
        // accent.
        lamp.colour = n < 2 ? palette::hotRed : look.accentColour;
    }

    if (learnGlass != nullptr)
    {
        // The glass stays hidden here, and its onShownChange handler brings it up when there is
        // something to show.
        canvas.addChildComponent (*learnGlass);
        place (*learnGlass, places.learnGlassRect);
    }
}

void LevelsSection::placeCaptions()
{
    const auto& places = context.places;
    const auto& look = context.look;
    // The ink is kept at an alpha of at least 0.85 so that a faint skin stays legible: a text
    // alpha of 0.6 becomes 0.85, while 0.9 is kept.
    const auto legendInk = look.textColour.withAlpha (juce::jmax (look.textAlpha, 0.85f));

    for (auto* legend : { &gateLegend, &limiterLegend })
    {
        legend->titleColour = look.secondColour;
        legend->highlightColour = look.fourthColour;
        legend->shadowColour = look.sixthColour;
        legend->valueColour = legendInk;
        context.canvas.addChildComponent (*legend);
    }

    gateLegend.setTexts ({}, "GATE");
    place (gateLegend, places.gateRect);
    limiterLegend.setTexts ({}, places.limiterTitle);
    place (limiterLegend, places.limiterRect);

    // The pivot is the centre of the legend's bounds at the time of the call, so a legend must be
    // placed before it is rotated. The angle is in radians, and zero leaves the legend without a
    // transform.
    const auto rotate = [] (juce::Component& legend, float angle)
    {
        if (angle != 0.0f)
            legend.setTransform (juce::AffineTransform::rotation (angle, legend.getBounds().toFloat().getCentreX(),
                                                                  legend.getBounds().toFloat().getCentreY()));
    };

    rotate (gateLegend, places.gateAngle);
    rotate (limiterLegend, places.limiterAngle);
}

//==============================================================================
void LevelsSection::learnGate()
{
    if (gateLearner == nullptr)
        return;

    // Closes the edit pending before the run, so that it stays a history step of its own.
    context.frame.closePendingBatch();
    gateLearner->start();
}

void LevelsSection::stopLearningGate()
{
    // The learner writes nothing before its run ends, so a cancel leaves the gate as it was.
    if (gateLearner != nullptr)
        gateLearner->cancel();
}

void LevelsSection::canvasResized()
{
    // The meters, faders and lamps show once they have a place on the face.
    for (auto* part : std::initializer_list<juce::Component*> { &inputFader, &outputFader, &inputMeter, &outputMeter })
        part->setVisible (! part->getBounds().isEmpty());

    // The learn glass is left out on purpose here: its visibility follows the learning run, not
    // its bounds.
    for (auto& lamp : lamps)
        lamp->setVisible (! lamp->getBounds().isEmpty());
}

void LevelsSection::describe (WebDescription& description)
{
    // The web description gets the two captions as named patches; the names are the keys they are
    // registered under.
    description.web.addPatch ("gate", &gateLegend, description.canvas);
    description.web.addPatch ("limiter", &limiterLegend, description.canvas);
}

} // namespace tamsvik::face
