#pragma once

#include "core/Product.h"
#include "dsp/tuner/StrobeDisplay.h"
#include "dsp/tuner/TunerAnalyser.h"
#include "dsp/tuner/TunerHistory.h"
#include "dsp/tuner/TunerRing.h"

#include <atomic>

namespace tamsvik
{
/** What the tuner block reads of the processor that owns it on each tick. */
class TunerOwner
{
public:
    virtual ~TunerOwner() = default;

    /** The rate the audio feeding the ring runs at; 0 before preparation. */
    virtual double tunerSampleRate() const = 0;
    /** Whether an editor is showing, which keeps the needle moving. */
    virtual bool isEditorShowing() const = 0;
};

/** The tuner's message-thread side: it reads what the audio thread wrote
    into the tuner ring once per timer tick and keeps the needle's history,
    the strobe and the string analyser that the tuner face reads. */
class TunerBlock
{
public:
    /** The ring and the ids::tunerOn value (null when the layout lacks it) outlive the block. */
    TunerBlock (TunerOwner& owner, const Product& product, const TunerRing& ring, const std::atomic<float>* tunerOn);

    /** One tick of the processor's timer (message thread). */
    void step();

    const TunerHistory& history() const noexcept { return tunerHistory; }
    const StrobeDisplay& strobe() const noexcept { return strobeDisplay; }
    const TunerAnalyser& analyser() const noexcept { return tunerAnalyser; }

private:
    TunerOwner& owner;
    const Product& product;
    const TunerRing& ring;
    const std::atomic<float>* tunerOn;

    TunerHistory tunerHistory;
    StrobeDisplay strobeDisplay;
    TunerAnalyser tunerAnalyser;
};
} // namespace tamsvik
