/*
 * Gathers the processor's state and the tuner preferences into one record per timer tick and hands
 * it, with the ring, to the history, which also gets the strobe and the analyser to work on. The
 * inputs are read afresh on each tick.
 */
#include "core/tuner/TunerBlock.h"

#include "core/prefs/Preferences.h"
#include "dsp/tuner/Clock.h"

namespace tamsvik
{
TunerBlock::TunerBlock (TunerOwner& ownerToUse, const Product& productToUse, const TunerRing& ringToRead,
                        const std::atomic<float>* tunerOnValue)
    : owner (ownerToUse), product (productToUse), ring (ringToRead), tunerOn (tunerOnValue)
{
}

void TunerBlock::step()
{
    TunerTickInputs inputs;
    inputs.sampleRate = owner.tunerSampleRate();
    inputs.editorOpen = owner.isEditorShowing();
    // A layout without the tuner parameter counts as tuner on.
    inputs.tunerOn = tunerOn == nullptr || tunerOn->load() > 0.5f;
    inputs.lowestFrequency = product.tunerMinHz;
    inputs.bassProduct = product.isBass();
    inputs.referenceHz = (float) prefs::tunerReferenceHz (product);
    inputs.floorDb = (float) prefs::tunerFloorDb (product);
    inputs.displayMode = prefs::tunerDisplay (product);
    inputs.tuningId = prefs::tunerTuningId (product).toStdString();

    static const SystemClock clock;
    tunerHistory.step (ring, strobeDisplay, tunerAnalyser, inputs, clock.nowMs());
}
} // namespace tamsvik
