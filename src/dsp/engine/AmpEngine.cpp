/*
 * Plays a guitar or bass rig one chunk at a time. A host block is cut into pieces no longer than
 * the prepared size; each piece has its inputs routed and trimmed and its settings read, runs
 * through a fixed table of steps for the instrument, and is then finished with host bypass, tuner
 * mute and a check for non-finite samples. The steps work in place on the chunk and share one dry
 * buffer for their on/off crossfades, so a stage must finish with that buffer before the next one
 * starts. Buffers, fades and latency are set up by prepare, which has to run before audio does.
 * Levels and loads leave through relaxed atomics in the meters.
 */
#include "dsp/engine/AmpEngine.h"

#include "dsp/util/ApproxEqual.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

// The units' process results: each stage runs its unit only once it prepared,
// with the channels it was prepared for, and a unit that still refuses a chunk
// leaves it as it came; the chain acts on none of them.
namespace tamsvik::dsp
{

namespace
{
    /** The load slot that holds the whole chunk. */
    constexpr size_t totalLoadSlot = 0;

    /** The guitar's fixed input corners: a 50 Hz high-pass, the low-pass off. */
    InputFilter::Corners guitarInputCorners() noexcept
    {
        // The low-pass corner gets a value although its switch is 0, so the whole struct is
        // defined when it is passed on with each chunk.
        InputFilter::Corners corners;
        corners.highPassOn = 1;
        corners.highPassHz = 50.0;
        corners.lowPassOn = 0;
        corners.lowPassHz = 4500.0;
        return corners;
    }

    // Reads a monotonic clock, so a difference between two readings cannot turn negative when the
    // system time is adjusted.
    std::int64_t nowNs() noexcept
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // Multiplying by 0.05 is dividing by 20, the amplitude rule: -20 dB gives 10^-1 = 0.1 and 0 dB
    // gives 1. At or below the floor the result is exactly 0 instead of a tiny gain, so a trim at
    // its minimum silences the signal.
    float decibelsToGain (float db, float floorDb = -100.0f) noexcept
    {
        return db > floorDb ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }

    // Rounds a choice that is stored as a float, so 0.9999 selects entry 1 where a plain cast
    // would select 0. In the default rounding mode ties go to the even number: 0.5 becomes 0 and
    // 1.5 becomes 2.
    int nearestInt (float x) noexcept { return (int) std::nearbyint (x); }

    float peakOf (const juce::AudioBuffer<float>& b, int numChannels, int numSamples) noexcept
    {
        // A buffer flagged as cleared is silent by definition, so the scan can be skipped.
        if (b.hasBeenCleared())
            return 0.0f;

        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
        {
            // The largest magnitude is at either the lowest or the highest sample, so one min/max
            // pass is enough: a range of -0.8 to 0.5 gives a peak of 0.8.
            const auto range = juce::FloatVectorOperations::findMinAndMax (b.getReadPointer (c), numSamples);
            peak = std::max ({ peak, std::abs (range.getStart()), std::abs (range.getEnd()) });
        }

        return peak;
    }

    float peakOf (const float* x, int numSamples) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (x, numSamples);
        return std::max (std::abs (range.getStart()), std::abs (range.getEnd()));
    }

}

/** Per-stage timers of one chunk, in nanoseconds. */
struct AmpEngine::Timers
{
    std::array<std::int64_t, numLoadSlots> ns {};
    std::int64_t start = 0;

    template <typename Fn>
    void time (int slot, Fn&& fn) noexcept
    {
        const auto t0 = nowNs();
        fn();
        // Adds rather than assigns, because several steps of one chunk may charge the same slot.
        // Work that is already timed from inside must not be wrapped again, or it would count
        // twice; that is why the amp step is marked as not timed in the chain tables.
        ns[(size_t) slot] += nowNs() - t0;
    }
};

// publishLoad blends each new stage load with the stored one, so the meters need a defined zero to
// start from.
AmpEngine::AmpEngine (const ProductStages& productStages) : product (productStages)
{
    for (auto& load : meter.stageLoad) load.store (0.0f);
    for (auto& load : meter.stageLoadPeak) load.store (0.0f);
    for (auto& load : meter.loadHistory) load.store (0.0f);
}

// Call this before prepare, which derives the engine's width and its buffer sizes from these
// counts. Negative counts become 0, and an engine with no channels is still prepared with one.
void AmpEngine::setChannelCounts (int inputs, int outputs) noexcept
{
    totalInputs = std::max (0, inputs);
    totalOutputs = std::max (0, outputs);
}

// True when the product includes the stage and its row is present, whether or not the player has
// switched it on. hasStage adds the on switch.
bool AmpEngine::stageActive (int stage) const noexcept
{
    return product.has (stage) && EngineParameters::isOn (params.stagePresent[(size_t) stage]);
}

bool AmpEngine::hasStage (int stage) const noexcept
{
    return stageActive (stage) && EngineParameters::isOn (params.stageOn[(size_t) stage]);
}

//==============================================================================
void AmpEngine::prepare (double sampleRate, int samplesPerBlock)
{
    rate = sampleRate;
    // The raw rate is kept as given, even when it is zero or negative, and code that divides by it
    // checks first. Ramps, followers and delay lengths that are sized here use this positive
    // substitute instead.
    const double positiveRate = sampleRate > 0.0 ? sampleRate : 48000.0;
    const int ch = std::max (totalInputs, totalOutputs);
    const int block = std::max (1, samplesPerBlock);
    // The limiter and the dry buffer are at least two channels wide even in a mono layout, and
    // also when the layout has no channels at all.
    const int chL = std::max (ch, 2);
    preparedBlock = block;
    // processBlock cuts the host's blocks to this size, so the buffers below, sized with the same
    // number, are long enough for each chunk even if the host later sends a larger block.
    chunkSize.store (block, std::memory_order_relaxed);

    engineChannels = std::clamp (ch, 1, 2);
    scratch.setSize (engineChannels, block, false, true, false);

    eq.prepare (sampleRate, ch);
    resetLevels();

    routerBuffer.setSize (1, block, false, false, true);
    routerBuffer.clear();
    // Makes routeInputs configure the router again at the new rate, the next time it is needed.
    routerConfigured = false;

    // Has to come before sizeBypassWire, which adds the limiter latency stored here to the total
    // reported to the host.
    prepareLimiter (sampleRate, chL, block);

    {
        // Held just for the cabinet's prepare, so that it cannot overlap with work on the impulse
        // response done under the same mutex.
        const std::lock_guard<std::mutex> lock (cab.getIrMutex());
        cab.prepare (sampleRate, block, ch);
    }

    if (! product.isBass())
        prepareGuitarUnits (sampleRate, block, ch);
    else
        prepareBassChain (sampleRate, block, ch);

    compHistory.prepare (positiveRate);

    preparePedals (sampleRate, block, ch);

    // The model is optional and is prepared only for one or two channels. A rate that is not
    // positive, or above the limit tested here, is replaced by 48000.
    if (ampModel != nullptr && (ch == 1 || ch == 2))
        ampModel->prepareStage (sampleRate > 0.0 && sampleRate <= 3000000.0 ? sampleRate : 48000.0, block, ch);

    // A clip keeps the rate it was recorded at: only its position starts again.
    demoPosition = 0.0;
    litFollower.prepare (positiveRate);

    stageDry.setSize (chL, block, false, false, false);
    stageDry.clear();

    ampWire.prepare (block);
    // Follows preparePedals because the starting state of the compressor's fade depends on
    // pedals.compPrepared.
    prepareStageFades (sampleRate);

    // Room for half a second of latency plus one block: at 48000 Hz with blocks of 512 that is
    // 24000 + 512 = 24512 samples.
    hostDryDelay.prepare (2, block, std::max (2, (int) std::ceil (0.5 * positiveRate) + block));
    bypassFade.prepare (sampleRate, params.bypassValue() < 0.5f);

    // The boost ramps over 15 ms, which is 720 samples at 48000 Hz. Setting current and target
    // value together makes it start at its level with no ramp on the first chunk.
    boost.reset ((int) std::floor (0.015 * positiveRate));
    boost.setCurrentAndTargetValue (boostGain());

    // Needs the limiter latency and a prepared wire, so it stays behind both prepareLimiter and
    // ampWire.prepare.
    sizeBypassWire();
    updatePreampEq();

    if (! product.isBass())
    {
        applyDelayParameters (hostBpm.load (std::memory_order_relaxed));
        applyReverbParameters();
    }
}

void AmpEngine::resetLevels() noexcept
{
    for (auto* ring : { &meter.ampInputHistory, &meter.ampRawHistory, &meter.ampHistory, &meter.reverbInHistory,
                        &meter.reverbWetHistory, &meter.cabHistory, &meter.cabMonitor })
        ring->reset();

    // Starts at the same value that applyInputTrim will compute, so the first chunk's ramp is flat
    // and playback does not fade in from an older gain.
    inGain = hasStage (stageIn) ? decibelsToGain (EngineParameters::read (params.inTrim, 0.0f)) : 1.0f;
    outGain = (stageActive (stageOut) && EngineParameters::isOn (params.stageOn[stageOut]))
                  ? decibelsToGain (EngineParameters::read (params.outTrim, 0.0f)) : 1.0f;
    muteGain = (params.rowOn (stageTuner) && EngineParameters::read (params.tunerMute, 0.0f) > 0.5f) ? 0.0f : 1.0f;
    cabMuteGain = 1.0f;
    // NaN marks that no decay has been applied since the last prepare. runGuitarGate compares the
    // parameter with this value to decide whether the gate needs configuring.
    lastGateDecay = std::numeric_limits<float>::quiet_NaN();
}

void AmpEngine::prepareLimiter (double sampleRate, int chL, int block)
{
    limiterPrepared = outputLimiter.prepare (sampleRate, chL, block);
    limiterLatency.store (outputLimiter.latencySamples());
    // The dry ring is as long as the look-ahead, and at least 1, so dry and limited signal stay
    // aligned in processLimiter.
    limiterDry.prepare (chL, std::max (1, outputLimiter.latencySamples()));
    // A value no real ceiling has, so the first chunk differs from it and sends its settings to
    // the limiter.
    lastCeiling = 1.0e9f;
}

void AmpEngine::prepareGuitarUnits (double sampleRate, int block, int ch)
{
    // An unprepared gate refuses to analyse or apply and passes the audio as it is.
    (void) noiseGate.prepare (sampleRate, block, ch);
    noiseGate.setOn (hasStage (stageGate));
    // The && matters: a stage that does not need preparing is never asked to, and its flag stays
    // false. runDelayStage and runReverbStage then reset the unit instead of processing with it.
    delayPrepared = stageNeedsPrepare (stageDelay) && echo.prepare (sampleRate, block, ch);
    reverbPrepared = stageNeedsPrepare (stageReverb) && room.prepare (sampleRate, block, ch);
    inputFilter.prepare (sampleRate);
}

void AmpEngine::prepareBassChain (double sampleRate, int block, int ch)
{
    // These flags belong to the guitar's own delay and reverb. A bass runs both effects through
    // its chain, and the stage functions branch off before they look at the flags.
    delayPrepared = reverbPrepared = false;
    // A unit that refuses the rate stays out (the chain keeps a ready flag for
    // each); the rest of the chain still plays.
    (void) chain.prepare (sampleRate, block, ch);
    chainPrepared = true;
    // One reading of the settings configures every unit of the chain and is then kept as
    // bassSettings, so the units and the chunk code start from the same values.
    const auto settings = readStageSettings (hostBpm.load (std::memory_order_relaxed));
    chain.compressor().setAmount (settings.compAmount);
    chain.applyDynamicsSettings (settings);
    chain.applyEnvelopeSettings (settings);
    chain.applyChorusSettings (settings);
    chain.applySettings (settings);
    bassSettings = settings;
    cabBlend.prepare (sampleRate, block, ch, settings.cabMix);
    // A compressor that is switched on but has amount 0 counts as off here, so it starts faded
    // out.
    bassCompFade.prepare (sampleRate, settings.compOn && settings.compAmount > 0.0f);

    chain.gate().setOn (settings.gateOn);
    bassGateDecay = -1;
    bassDetector.prepare (sampleRate);
    bassDetector.setThresholdDb (EffectsChain::trackingThresholdDb (settings));
    bassKey.setSize (1, block, false, true, false);
    bassCabInput.setSize (1, block, false, true, false);
    bassKeyCopied = chorusRecording = false;
    octaveFollower.scope.prepare (sampleRate);
    publishBassStages();
    bassFlags.envelopeTracking.store (false, std::memory_order_relaxed);
    bassFlags.envelopeIdle.store (true, std::memory_order_relaxed);
}

// Each fade starts settled at its stage's present state. Without this, a stage that was already on
// would fade in after every prepare.
void AmpEngine::prepareStageFades (double sampleRate)
{
    for (int i = 0; i < numStages; ++i)
        stageFade[(size_t) i].prepare (sampleRate, hasStage (i));

    // The compressor sounds only with an amount, so a switched-on compressor at
    // amount 0 starts faded out rather than fading out over the first chunks.
    if (pedals.compPrepared)
    {
        const float amount = EngineParameters::read (params.pedals.comp, 0.0f);
        stageFade[stageComp].prepare (sampleRate, hasStage (stageComp) && amount > 0.0f);
    }
}

// Computes the latency told to the host and lets the amp's bypass wire grow to match the model.
// The sum is the model's latency, the limiter's and a fixed share for a present drive stage. On
// switches are ignored on purpose: an amp or limiter that is off still delays the signal, so
// toggling it does not change the reported number. With a model latency of 0 and a limiter of 96
// samples, a guitar without drive reports 96.
int AmpEngine::sizeBypassWire()
{
    const int d = ampModel != nullptr ? std::max (0, ampModel->modelLatencySamples()) : 0;
    const bool drive = params.driveGain != nullptr && ! product.isBass() && product.hasDrive
                       && EngineParameters::isOn (params.stagePresent[stageDrive]);
    const int latency = d + limiterLatency.load() + (drive ? 63 : 0);

    // A wire that cannot grow yet reports a shortfall, which is logged below.
    (void) ampWire.requestGrow (d);

    // Logged once per engine at most, because the flag is never set back here. The capacity is
    // read after the growth request, so the message can tell whether the wire has caught up.
    if (! loggedShortfall && ampWire.hasShortfall())
    {
        loggedShortfall = true;
        const int capacity = ampWire.getCapacity();
        juce::Logger::writeToLog ("Tamsvik: bypass wire 0 was asked for more delay than it carried, at "
                                  + juce::String (rate) + " Hz. It was asked for " + juce::String (d)
                                  + " and now carries " + juce::String (capacity)
                                  + (capacity >= d
                                         ? juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 it has caught up, so the shortfall was the blocks between a model landing and this pump."))
                                         : juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x94 it has NOT caught up, so the shortfall is standing."))));
    }

    reportedLatency.store (latency, std::memory_order_relaxed);
    return latency;
}

//==============================================================================
void AmpEngine::processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midiIn) noexcept
{
    midi.scan (midiIn);

    const int n = buffer.getNumSamples();
    const int c = chunkSize.load (std::memory_order_relaxed);
    const int e = engineChannels;
    const int h = buffer.getNumChannels();

    // The host offers fewer channels than the engine runs, so the work is done in scratch. With a
    // mono host and a two-channel engine, both scratch channels receive host channel 0, and only
    // scratch channel 0 is copied back.
    if (e > 0 && c > 0 && h < e)
    {
        if (h == 0)
        {
            // With no channels there is nothing to play, but time still passes for the units that
            // run on a clock.
            if (n > 0)
                advanceWithoutChannels (n);

            return;
        }

        for (int offset = 0; offset < n; offset += c)
        {
            const int k = std::min (n - offset, c);

            for (int i = 0; i < e; ++i)
            {
                // The source is known to be silent, so zeros are written instead of copied, and
                // not even that when scratch is already flagged as cleared.
                if (buffer.hasBeenCleared())
                {
                    if (! scratch.hasBeenCleared())
                        scratch.clear (i, 0, k);
                }
                else
                {
                    scratch.copyFrom (i, 0, buffer, std::min (i, h - 1), offset, k);
                }
            }

            // The view shares scratch's memory. Asking for write pointers also drops scratch's
            // cleared flag; if the flag stayed set, copying back would treat scratch as silent and
            // lose the processed audio.
            juce::AudioBuffer<float> view (scratch.getArrayOfWritePointers(), e, k);
            processCore (view);

            for (int j = 0; j < h; ++j)
                buffer.copyFrom (j, offset, scratch, j, 0, k);
        }
    }
    else if (c > 0 && n > c)
    {
        // Works directly in the host's buffer through offset views, without copying. A block of
        // 1200 samples with a chunk size of 512 runs as 512, 512 and 176.
        for (int offset = 0; offset < n; offset += c)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), h, offset, std::min (n - offset, c));
            processCore (view);
        }
    }
    else
    {
        processCore (buffer);
    }
}

void AmpEngine::advanceWithoutChannels (int n) noexcept
{
    params.guard();

    // Only the second effects chain keeps time without audio, and only a bass prepares it.
    if (! chainPrepared || scratch.getNumChannels() < 1)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const auto settings = readStageSettings (hostBpm.load (std::memory_order_relaxed));
    // Limited by the scratch buffer as well as by the chunk size, since the silence is written
    // into scratch; at least 1, so the loop always moves forward.
    const int piece = std::max (1, std::min (scratch.getNumSamples(), chunkSize.load (std::memory_order_relaxed)));
    const int k = std::min ({ chain.getNumChannels(), scratch.getNumChannels(), 2, std::max (engineChannels, 1) });
    float* const* silence = scratch.getArrayOfWritePointers();
    auto clear = [&] (int channels, int m)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (silence[c], silence[c] + m, 0.0f);
    };

    for (int offset = 0; offset < n; offset += piece)
    {
        const int m = std::min (piece, n - offset);

        for (int tap = 0; tap < 4; ++tap)
        {
            // The silence is written again before every unit, because each one processes the
            // buffer in place and may leave a ringing tail in it that must not feed the next.
            clear (1, m);

            if (tap == 0 && m <= bassCabInput.getNumSamples())
                bassCabInput.copyFrom (0, 0, silence[0], m);

            chain.runFilterTap (tap, settings, silence[0], m);
        }

        clear (k, m);
        chain.runPostCabFilter (settings, silence, k, m);

        clear (1, m);
        chain.applyEnvelopeSettings (settings);
        // Only the filter's clock matters here, not whether it ran.
        (void) chain.envelope().process (silence, 1, m, nullptr, 0);

        // With no channels passed, the delay and the reverb just receive the number of samples
        // that went by.
        chain.runDelayPlace (settings, nullptr, 0, m);
        chain.runReverbPlace (settings, nullptr, 0, m);
    }
}

//==============================================================================
/** What the steps of one chunk share: the chunk, its widths and the choices
    that place the stages, all read once when the chunk begins. */
struct AmpEngine::ChunkView
{
    // A reference, not a copy: the view is valid only while processCore runs the chunk it was made
    // for.
    juce::AudioBuffer<float>& chunk;
    Timers& timers;
    float* const* ch = nullptr;
    int N = 0, nCh = 0;
    int preCh = 0;    // the width of the stages up to the amp
    int postCh = 0;   // the width of the stages after it
    int spreadTo = 0; // the channels that the amp's output is copied to
    bool gateBeforeAmp = false;
    std::array<bool, numStages> afterCab {};
    // Stays at -100 dB until the gate step meters the input; the gate then compares it with its
    // threshold.
    float inputDb = -100.0f;
    // Set by applyOutputTrim and read by publishChunkLoad, so the output trim has to stay in both
    // chains.
    std::int64_t outStart = 0;
};

// The chains in the order they play. The amp times its model and its EQ itself;
// the steps that follow it, the boost and the output trim are not timed apart.
const std::array<AmpEngine::ChainStep, 18> AmpEngine::guitarChain { {
    { stageTuner,  &AmpEngine::feedTuner, &AmpEngine::tunerListens },
    { stageGate,   &AmpEngine::runGuitarGate },
    { stageOctave, &AmpEngine::runOctaveStep },
    { stageComp,   &AmpEngine::runCompStep },
    { stageDrive,  &AmpEngine::runDriveStep },
    { stageAmp,    &AmpEngine::runAmpStep, nullptr, false },
    { stageGate,   &AmpEngine::gateGuitarAfterAmp, &AmpEngine::gateFollowsAmp, false },
    { stageAmp,    &AmpEngine::spreadToStereo, nullptr, false },
    { stagePhaser, &AmpEngine::runPhaserStep, &AmpEngine::placedBeforeCab },
    { stageDelay,  &AmpEngine::runDelayStep, &AmpEngine::placedBeforeCab },
    { stageReverb, &AmpEngine::runReverbStep, &AmpEngine::placedBeforeCab },
    { stageCab,    &AmpEngine::runCabStep },
    { stagePhaser, &AmpEngine::runPhaserStep, &AmpEngine::placedAfterCab },
    { stageDelay,  &AmpEngine::runDelayStep, &AmpEngine::placedAfterCab },
    { stageReverb, &AmpEngine::runReverbStep, &AmpEngine::placedAfterCab },
    { stageOut,    &AmpEngine::applyBoost, nullptr, false },
    { stageOut,    &AmpEngine::applyOutputTrim, nullptr, false },
    { stageLimit,  &AmpEngine::runLimiterStep },
} };

// The phaser, delay and reverb are listed on both sides of the cabinet with opposite conditions,
// so each runs exactly once per chunk. The envelope filter's key is taken straight after the gate
// and used only after the octave, so these entries cannot be swapped freely.
const std::array<AmpEngine::ChainStep, 20> AmpEngine::bassChain { {
    { stageTuner,    &AmpEngine::feedTuner, &AmpEngine::tunerListens },
    { stageGate,     &AmpEngine::runBassGateStep },
    { stageEnvelope, &AmpEngine::keepEnvelopeKey, nullptr, false },
    { stageComp,     &AmpEngine::runBassCompStep },
    { stageOctave,   &AmpEngine::runBassOctaveStep },
    { stageEnvelope, &AmpEngine::runBassEnvelopeStep },
    { stageAmp,      &AmpEngine::runAmpStep, nullptr, false },
    { stageGate,     &AmpEngine::gateBassAfterAmp, &AmpEngine::gateFollowsAmp, false },
    { stageAmp,      &AmpEngine::spreadToStereo, nullptr, false },
    { stageChorus,   &AmpEngine::runBassChorusStep },
    { stagePhaser,   &AmpEngine::runPhaserStep, &AmpEngine::placedBeforeCab },
    { stageDelay,    &AmpEngine::runDelayStep, &AmpEngine::placedBeforeCab },
    { stageReverb,   &AmpEngine::runReverbStep, &AmpEngine::placedBeforeCab },
    { stageCab,      &AmpEngine::runCabStep },
    { stagePhaser,   &AmpEngine::runPhaserStep, &AmpEngine::placedAfterCab },
    { stageDelay,    &AmpEngine::runDelayStep, &AmpEngine::placedAfterCab },
    { stageReverb,   &AmpEngine::runReverbStep, &AmpEngine::placedAfterCab },
    { stageOut,      &AmpEngine::applyBoost, nullptr, false },
    { stageOut,      &AmpEngine::applyOutputTrim, nullptr, false },
    { stageLimit,    &AmpEngine::runLimiterStep },
} };

// Handles one chunk that fits the prepared buffers. Settings are read in beginChunk before the
// chain runs, and loads are published after finishChunk so that they include its cost.
void AmpEngine::processCore (juce::AudioBuffer<float>& chunk) noexcept
{
    const juce::ScopedNoDenormals noDenormals;
    params.guard();

    const auto startTicks = juce::Time::getHighResolutionTicks();
    Timers timers;
    timers.start = nowNs();

    auto view = beginChunk (chunk, timers);

    if (product.isBass())
        runChain (bassChain, view);
    else
        runChain (guitarChain, view);

    finishChunk (view);
    publishChunkLoad (view, startTicks);
}

// A step without a condition always runs. Switched-off stages are called too, because each stage
// must itself finish its fade, keep its delay line fed and update its meters; skipping the call
// would freeze them.
template <size_t n>
void AmpEngine::runChain (const std::array<ChainStep, n>& steps, ChunkView& view) noexcept
{
    for (const auto& step : steps)
    {
        if (step.runsNow != nullptr && ! (this->*step.runsNow) (view, step.stage))
            continue;

        if (step.timedBySlot)
            view.timers.time (stageTable[(size_t) step.stage].loadSlot, [&] { (this->*step.run) (view); });
        else
            (this->*step.run) (view);
    }
}

// The order decides what each part hears. Routing comes first, then the demo clip replaces the
// live input, and the host-bypass copy is taken after both but before the input trim. A bypassed
// engine therefore still plays the chosen input or the clip, at its untrimmed level.
AmpEngine::ChunkView AmpEngine::beginChunk (juce::AudioBuffer<float>& chunk, Timers& timers) noexcept
{
    ChunkView view { chunk, timers };
    const int N = view.N = chunk.getNumSamples();
    const int nCh = view.nCh = chunk.getNumChannels();

    // Outputs that have no input start silent.
    if (! chunk.hasBeenCleared())
        for (int c = totalInputs; c < std::min (totalOutputs, nCh); ++c)
            chunk.clear (c, 0, N);

    routeInputs (chunk, nCh, N);
    playDemoClip (chunk, nCh, N);

    // The host-bypass dry copy, delayed by the latency the host was told.
    hostDryChannels = std::clamp (std::min (totalInputs, nCh), 1, 2);

    // Delayed by the latency already reported, so switching the host bypass does not shift the
    // signal in time.
    if (nCh > 0)
        hostDryDelay.process (chunk.getArrayOfReadPointers(), std::min (hostDryChannels, nCh), N,
                              reportedLatency.load (std::memory_order_relaxed));

    applyInputTrim (chunk, nCh, N);
    readChunkSettings();
    // The steps write through raw pointers, which the buffer cannot notice. If it were still
    // flagged as cleared, later gains and copies would take it for silence and skip their work.
    chunk.setNotClear();
    view.ch = chunk.getArrayOfWritePointers();

    if (product.isBass())
    {
        // A bass runs its input stages on one channel and the rest on at most two.
        view.preCh = std::min (nCh, 1);
        view.postCh = std::min ({ std::max (engineChannels, 1), 2, nCh });
        view.spreadTo = std::min (chain.getNumChannels(), view.postCh);
        view.gateBeforeAmp = bassSettings.gateBeforeAmp;
        view.afterCab[stageDelay] = bassSettings.delayAfterCab;
        view.afterCab[stageReverb] = bassSettings.reverbAfterCab;
    }
    else
    {
        // A guitar follows "Mono", "Stereo", "Stereo Space".
        const int mode = std::clamp (nearestInt (EngineParameters::read (params.stereoMode, 1.0f)), 0, 2);
        // With two channels, mode 0 runs one channel throughout, mode 1 runs two throughout, and
        // mode 2 runs one up to the amp and two after it. In mode 2 spreadToStereo fills the
        // second channel once the amp is done.
        view.preCh = mode != 1 ? std::min (nCh, 1) : nCh;
        view.postCh = mode == 0 ? view.preCh : nCh;
        view.spreadTo = view.postCh;
        view.gateBeforeAmp = nearestInt (EngineParameters::read (params.gatePos, 0.0f)) == 0;
        view.afterCab[stageDelay] = EngineParameters::read (params.delayPlace, 0.0f) > 0.5f;
        view.afterCab[stageReverb] = EngineParameters::read (params.reverbPlace, 0.0f) > 0.5f;
    }

    view.afterCab[stagePhaser] = EngineParameters::read (params.pedals.phaserPlace, 0.0f) > 0.5f;
    return view;
}

// Ramps from the gain the last chunk ended on to the current one, so a turned knob makes no step
// at chunk borders. A missing or switched-off input stage ramps to 1 in the same way.
void AmpEngine::applyInputTrim (juce::AudioBuffer<float>& chunk, int, int N) noexcept
{
    const float target = hasStage (stageIn) ? decibelsToGain (EngineParameters::read (params.inTrim, 0.0f)) : 1.0f;
    chunk.applyGainRamp (0, N, inGain, target);
    inGain = target;
}

// Read once per chunk and before the view is filled: beginChunk takes the bass's gate, delay and
// reverb places from bassSettings, and the stages later use the same copy, so a change in
// mid-chunk cannot make them disagree.
void AmpEngine::readChunkSettings() noexcept
{
    updatePreampEq();

    if (! product.isBass())
    {
        applyDelayParameters (hostBpm.load (std::memory_order_relaxed));
        applyReverbParameters();
    }
    else
    {
        bassSettings = readStageSettings (hostBpm.load (std::memory_order_relaxed));
    }

    levelCompensation.store (EngineParameters::read (params.packLevelComp, 0.0f) > 0.5f, std::memory_order_relaxed);
}

// The channel check is a precondition of feedTuner, which reads channel 0 without testing for it.
// The tuner taps the signal ahead of the gate, so fading notes still reach it.
bool AmpEngine::tunerListens (const ChunkView& view, int) const noexcept
{
    return params.rowOn (stageTuner) && view.nCh > 0;
}

bool AmpEngine::placedBeforeCab (const ChunkView& view, int stage) const noexcept
{
    return ! view.afterCab[(size_t) stage];
}

bool AmpEngine::placedAfterCab (const ChunkView& view, int stage) const noexcept
{
    return view.afterCab[(size_t) stage];
}

bool AmpEngine::gateFollowsAmp (const ChunkView& view, int) const noexcept
{
    return ! view.gateBeforeAmp;
}

void AmpEngine::feedTuner (ChunkView& view) noexcept
{
    tuner.write (view.chunk.getReadPointer (0), view.N);
}

// Has to run before the gate and the filter change the chunk, as it measures the raw, trimmed
// input. The clip flag is only ever set here; clearing it is left to whoever shows it.
void AmpEngine::meterInput (ChunkView& view) noexcept
{
    const float inputPeak = peakOf (view.chunk, view.preCh, view.N);
    view.inputDb = levelDb (inputPeak);
    meter.inputLevelDb.store (view.inputDb, std::memory_order_relaxed);

    if (inputPeak > 1.0f)
        meter.inputClip.store (true, std::memory_order_relaxed);

    // The light follower runs only when a flag is connected and on. Its ratio is taken once per
    // chunk and it is then restarted, so each value describes one chunk alone.
    if (litByGuitar != nullptr && litByGuitar->load (std::memory_order_relaxed))
    {
        if (view.nCh > 0)
            litFollower.update (view.ch[0], view.N);

        const float ratio = litFollower.ratio();
        litFollower.restart();
        raiseAtomic (meter.litPeak, inputPeak);
        raiseAtomic (meter.litValue, ratio);
    }
}

// Analyses the gate on the filtered input every chunk, even when the gate is off, and keeps the
// result in the unit. The gain is applied either here or by gateGuitarAfterAmp. In the second case
// the gate still opens and closes by the clean guitar, while it silences the noise the amp adds.
void AmpEngine::runGuitarGate (ChunkView& view) noexcept
{
    meterInput (view);

    if (view.preCh > 0)
        inputFilter.process (view.ch, view.preCh, view.N, guitarInputCorners());

    const float decay = EngineParameters::read (params.gateDecay, 0.0f);

    // Reconfigures only when the choice has changed. The settings are read back from the gate
    // first, so everything but the decay is kept.
    if (! approxEqual (decay, lastGateDecay))
    {
        lastGateDecay = decay;
        auto settings = noiseGate.getSettings();
        settings.decayMs = NoiseGate::decayMsForChoice (decay < 0.0f ? 0.0f : decay);
        noiseGate.configure (settings);
    }

    const float threshold = EngineParameters::read (params.gateThreshold, -50.0f);
    (void) noiseGate.analyse (view.ch, view.preCh, view.N, params.rowOn (stageGate), threshold);
    meter.gateGainDb.store (levelDb (noiseGate.getOutputGain()), std::memory_order_relaxed);

    // Flags a gate that holds the signal down, with a gain under 0.9 (about -0.9 dB), although the
    // input peak is above the threshold, as happens while it is still opening.
    if (noiseGate.getOutputGain() < 0.9f && view.inputDb > threshold)
        meter.gateClosing.store (true, std::memory_order_relaxed);

    if (view.gateBeforeAmp)
        (void) noiseGate.apply (view.ch, view.preCh, view.N);
}

void AmpEngine::runBassGateStep (ChunkView& view) noexcept
{
    meterInput (view);
    runBassGate (view.ch, view.preCh, view.N, view.inputDb, view.gateBeforeAmp);
}

void AmpEngine::keepEnvelopeKey (ChunkView& view) noexcept
{
    // The envelope filter listens to the input as the gate left it, before
    // the compressor and the octave change its dynamics.
    bassKeyCopied = view.preCh > 0 && view.N <= bassKey.getNumSamples();

    if (bassKeyCopied)
        bassKey.copyFrom (0, 0, view.ch[0], view.N);
}

void AmpEngine::runCompStep (ChunkView& view) noexcept        { runCompStage (view.ch, view.preCh, view.N); }
void AmpEngine::runOctaveStep (ChunkView& view) noexcept      { runOctaveStage (view.ch, view.preCh, view.N); }
void AmpEngine::runDriveStep (ChunkView& view) noexcept       { runDriveStage (view.ch, view.preCh, view.N); }
void AmpEngine::runBassCompStep (ChunkView& view) noexcept    { runBassComp (view.ch, view.preCh, view.N); }
void AmpEngine::runBassOctaveStep (ChunkView& view) noexcept  { runBassOctave (view.ch, view.preCh, view.N); }
void AmpEngine::runBassEnvelopeStep (ChunkView& view) noexcept { runBassEnvelope (view.ch, view.preCh, view.N); }
void AmpEngine::runBassChorusStep (ChunkView& view) noexcept  { runBassChorus (view.ch, view.postCh, view.N); }
void AmpEngine::runPhaserStep (ChunkView& view) noexcept      { runPhaserStage (view.ch, view.postCh, view.N); }
void AmpEngine::runDelayStep (ChunkView& view) noexcept       { runDelayStage (view.ch, view.postCh, view.N); }
void AmpEngine::runReverbStep (ChunkView& view) noexcept      { runReverbStage (view.ch, view.postCh, view.N); }
void AmpEngine::runCabStep (ChunkView& view) noexcept         { processCabStage (view.ch, view.postCh, view.N); }
void AmpEngine::runLimiterStep (ChunkView& view) noexcept     { processLimiter (view.ch, view.postCh, view.N); }

// While a measurement is on, it records the peak going into the amp and the sum and count of the
// samples coming out. Sum divided by count is the output's mean, its DC offset: samples of 0.1,
// 0.3, -0.1 and 0.1 sum to 0.4 over 4, a mean of 0.1.
void AmpEngine::runAmpStep (ChunkView& view) noexcept
{
    const int N = view.N;
    float* const* ch = view.ch;
    const bool measuring = measure.on.load (std::memory_order_relaxed) && view.preCh > 0;

    // Taken before the amp runs, because the amp overwrites the same channel.
    if (measuring)
        raiseAtomic (measure.peak, peakOf (ch[0], N));

    juce::AudioBuffer<float> preView (ch, view.preCh, N);
    processAmpStage (preView, view.preCh, N, view.timers);

    if (measuring)
    {
        double sum = 0.0;

        for (int i = 0; i < N; ++i)
            sum += ch[0][i];

        // A separate load and store, not one atomic addition, so the sum stays right only while no
        // other thread writes it during a measurement.
        measure.sum.store (measure.sum.load (std::memory_order_relaxed) + sum, std::memory_order_relaxed);
        measure.count.fetch_add (N, std::memory_order_relaxed);
    }
}

void AmpEngine::gateGuitarAfterAmp (ChunkView& view) noexcept
{
    (void) noiseGate.apply (view.ch, view.preCh, view.N);
}

void AmpEngine::gateBassAfterAmp (ChunkView& view) noexcept
{
    (void) chain.gate().apply (view.ch, view.preCh, view.N);
}

// Starts at the first channel the amp did not process, so real stereo is never overwritten. When
// spreadTo is not greater than preCh the loop does nothing.
void AmpEngine::spreadToStereo (ChunkView& view) noexcept
{
    for (int c = view.preCh; c < view.spreadTo; ++c)
        view.chunk.copyFrom (c, 0, view.chunk, 0, 0, view.N);
}

void AmpEngine::applyBoost (ChunkView& view) noexcept
{
    boost.setTargetValue (boostGain());

    if (boost.isSmoothing())
    {
        for (int i = 0; i < view.N; ++i)
        {
            // Drawn once per sample and used for all channels. Drawing it inside the channel loop
            // would shorten the ramp and give the channels different gains.
            const float g = boost.getNextValue();

            for (int c = 0; c < view.nCh; ++c)
                view.ch[c][i] *= g;
        }
    }
    else if (boost.getCurrentValue() != 1.0f)
    {
        // Once settled, one constant gain does the job, and a gain of exactly 1 costs nothing.
        view.chunk.applyGain (0, view.N, boost.getCurrentValue());
    }
}

void AmpEngine::applyOutputTrim (ChunkView& view) noexcept
{
    // Marks the start of the output row's time, which publishChunkLoad closes after the chunk is
    // finished.
    view.outStart = nowNs();
    const float target = decibelsToGain (EngineParameters::read (params.outTrim, 0.0f));
    view.chunk.applyGainRamp (0, view.N, outGain, target);
    outGain = target;
}

// The order matters. Channels beyond the processed width are filled from channel 0 first, so the
// bypass fade has a full signal to mix. The tuner mute follows the bypass, so tuning is silent
// even when the host bypasses the engine. The check for non-finite samples comes last before the
// output is metered.
void AmpEngine::finishChunk (ChunkView& view) noexcept
{
    auto& chunk = view.chunk;
    const int N = view.N, nCh = view.nCh;

    if (! chunk.hasBeenCleared())
        for (int c = view.postCh; c < nCh; ++c)
            chunk.copyFrom (c, 0, chunk, 0, 0, N);

    processHostBypass (chunk, nCh, N);

    {
        const float target = (params.rowOn (stageTuner) && EngineParameters::read (params.tunerMute, 0.0f) > 0.5f) ? 0.0f : 1.0f;
        chunk.applyGainRamp (0, N, muteGain, target);
        muteGain = target;
    }

    // Nothing that is not a finite number leaves the engine.
    for (int c = 0; c < nCh; ++c)
    {
        auto* x = view.ch[c];

        for (int i = 0; i < N; ++i)
        {
            // Tests the bits, because a floating-point comparison may be removed by a compiler
            // told to assume finite maths. An exponent of all ones, 0x7f800000, is found in
            // infinities and NaNs and in no finite float.
            std::uint32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);

            if ((bits & 0x7f800000u) == 0x7f800000u)
                x[i] = 0.0f;
        }
    }

    // Latches once the limiter has reduced by more than 0.01 dB, which ignores rounding noise
    // around 0.
    if (meter.limiterGainDb.load (std::memory_order_relaxed) < -0.01f)
        meter.limiterActive.store (true, std::memory_order_relaxed);

    const float outputPeak = peakOf (chunk, nCh, N);
    meter.outputLevelDb.store (levelDb (outputPeak), std::memory_order_relaxed);

    if (outputPeak > 1.0f)
        meter.outputClip.store (true, std::memory_order_relaxed);
}

void AmpEngine::publishChunkLoad (const ChunkView& view, std::int64_t startTicks) noexcept
{
    auto& timers = view.timers;
    const auto outSlot = (size_t) stageTable[stageOut].loadSlot;
    const auto limitSlot = (size_t) stageTable[stageLimit].loadSlot;

    // The output row counts everything from the output trim on but the limiter.
    const auto end = nowNs();
    // With an end of 1000 ns, a trim that began at 700 and a limiter that took 100, the output row
    // gets 200. The clamp keeps the row from going negative.
    timers.ns[outSlot] = std::max<std::int64_t> (0, end - view.outStart - timers.ns[limitSlot]);
    timers.ns[totalLoadSlot] = end - timers.start;
    publishLoad (timers, view.N);

    const double chunkSeconds = view.N / std::max (rate, 1.0);

    if (chunkSeconds > 0.0)
    {
        const double elapsed = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
        // Exponential smoothing with a tenth of the new value: a chunk that takes 1 ms of its 10
        // ms is a load of 10 %, which moves a meter at 0 to 1.
        const float load = (float) (0.1 * (elapsed / chunkSeconds * 100.0) + 0.9 * meter.engineLoad.load (std::memory_order_relaxed));
        meter.engineLoad.store (load, std::memory_order_relaxed);
    }
}

//==============================================================================
void AmpEngine::routeInputs (juce::AudioBuffer<float>& chunk, int nCh, int N) noexcept
{
    const int choice = inputChoice.load (std::memory_order_relaxed);
    // Set on every chunk, even when the router is not used, so it has the current choice as soon
    // as routing becomes necessary. Any choice other than 1 or 2 falls back to the first input.
    router.setRoutingWord (choice == 1 ? InputRouter::makeRoutingWord (InputRouter::oneInput, 1, 0)
                         : choice == 2 ? InputRouter::makeRoutingWord (InputRouter::twoSummed, 0, 1)
                                       : InputRouter::makeRoutingWord (InputRouter::oneInput, 0, 0));

    const bool stereo = ! product.isBass() && nearestInt (EngineParameters::read (params.stereoMode, 1.0f)) == 1;
    const int length = routerBuffer.getNumSamples();

    if (nCh < 2 || totalInputs <= 1 || stereo || length == 0)
    {
        // Forgetting the configuration makes the router start afresh when routing is needed again,
        // instead of continuing from the state it had before the pause.
        routerConfigured = false;
        return;
    }

    // Done on the first routed chunk, not in prepare, as a layout with one input or a guitar in
    // stereo may never need it.
    if (! routerConfigured)
    {
        router.configure (rate, 3);
        routerConfigured = true;
    }

    float* out = routerBuffer.getWritePointer (0);
    float* const* ch = chunk.getArrayOfWritePointers();

    for (int offset = 0; offset < N; offset += length)
    {
        const int k = std::min (length, N - offset);
        const float* inputs[2] = { ch[0] + offset, ch[1] + offset };
        // The result goes to a separate buffer because channel 0 is also one of the inputs. Only
        // channel 0 is replaced, and it is the one that the single-channel input stages read.
        router.route (inputs, 2, &out, 1, k);
        std::memcpy (ch[0] + offset, out, sizeof (float) * (size_t) k);
    }
}

// Swaps the new clip in under a small spin lock. Just the swap and two numbers are inside the
// lock, which keeps it short, as the audio thread leaves out the clip for any chunk that finds it
// taken. The position restarts because the old one may lie beyond the end of the new clip.
void AmpEngine::setDemoClip (juce::AudioBuffer<float>&& clip, double clipRate)
{
    juce::AudioBuffer<float> old;

    // A failed exchange writes the found value into expected, so it is set back to 0 before each
    // new try; otherwise the loop could succeed on a lock that is held.
    for (int expected = 0; ! demoLock.compare_exchange_weak (expected, 1, std::memory_order_acquire); expected = 0)
        std::this_thread::yield();

    std::swap (demoClip, clip);
    demoRate = clipRate;
    demoPosition = 0.0;
    demoLock.store (0, std::memory_order_release);
    // The previous clip is freed here, on this thread.
}

void AmpEngine::playDemoClip (juce::AudioBuffer<float>& chunk, int nCh, int N) noexcept
{
    if (! demoOn.load (std::memory_order_relaxed))
        return;

    int expected = 0;

    // Tries once and never waits, so a clip being swapped cannot stall the audio thread. The live
    // input passes for that one chunk.
    if (! demoLock.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return;

    const int length = demoClip.getNumSamples();
    const int clipChannels = demoClip.getNumChannels();

    if (length > 0 && clipChannels > 0)
    {
        // Clip samples per engine sample: a 44100 Hz clip in a 48000 Hz engine advances by
        // 0.91875. The position is cut to a whole index, so the nearest earlier sample is played
        // without interpolation.
        const double step = (demoRate > 0.0 && rate > 0.0) ? demoRate / rate : 1.0;
        float* const* ch = chunk.getArrayOfWritePointers();

        for (int s = 0; s < N; ++s)
        {
            const int index = (int) demoPosition % length;

            // Overwrites the live input instead of mixing with it. Channels the clip does not have
            // repeat its last one, so a mono clip fills them all.
            for (int c = 0; c < nCh; ++c)
                ch[c][s] = demoClip.getSample (std::min (c, clipChannels - 1), index);

            demoPosition += step;

            if (demoPosition >= length)
                demoPosition -= length;
        }
    }

    demoLock.exchange (0, std::memory_order_release);
}

//==============================================================================
bool AmpEngine::fitsDryBuffer (int numChannels, int numSamples) const noexcept
{
    // When this is false a stage switches without its crossfade instead of writing past the shared
    // buffer.
    return numSamples <= stageDry.getNumSamples() && numChannels <= stageDry.getNumChannels();
}

void AmpEngine::copyToDry (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        stageDry.copyFrom (c, 0, channels[c], numSamples);
}

int AmpEngine::snapshotInterval() const noexcept
{
    // About thirty snapshots a second: 1600 samples at 48000 Hz. The floor of 8000 Hz keeps the
    // interval at 267 or more, even when the rate is zero.
    return (int) std::lround (std::max (rate, 8000.0) / 30.0);
}

void AmpEngine::tapRing (HistoryRing& ring, const float* samples, int count, int level) noexcept
{
    ring.push (samples, count);
    ring.snapshot (level, snapshotInterval());
}

// Runs the model and then the EQ while the amp is on or still fading out, and crossfades with a
// dry copy during a switch. The bypass wire is fed in every case, also when its output is not
// wanted, so that it holds the recent past when a fade begins. Once fully off, the signal is only
// delayed by the model's latency.
void AmpEngine::processAmpStage (juce::AudioBuffer<float>& preView, int preCh, int N, Timers& timers) noexcept
{
    const bool on = hasStage (stageAmp);
    const auto ramp = stageFade[stageAmp].advance (N, on);
    const bool run = on || ramp.active;
    const bool haveDry = ramp.active && fitsDryBuffer (preCh, N);
    const int d = ampModel != nullptr ? ampModel->modelLatencySamples() : 0;
    float* const* ch = preView.getArrayOfWritePointers();

    // The dry copy is delayed like the models, so the crossfade is in time and
    // a switched-off amp keeps the latency the host was told.
    if (haveDry && d > 0)
        ampWire.process (ch, stageDry.getArrayOfWritePointers(), preCh, N, d);
    else if (haveDry)
    {
        copyToDry (ch, preCh, N);
        ampWire.process (ch, nullptr, preCh, N, 0);
    }
    else if (! run && d > 0)
        ampWire.process (ch, ch, preCh, N, d);
    else
        ampWire.process (ch, nullptr, preCh, N, 0);

    if (run)
    {
        if (preCh > 0)
            tapRing (meter.ampInputHistory, ch[0], N, snapshotLevel.load (std::memory_order_relaxed));

        if (ampModel != nullptr)
            timers.time (stageTable[stageAmp].loadSlot, [&] { ampModel->processStage (preView); });

        timers.time (stageTable[stageAmp].secondLoadSlot, [&]
        {
            if (preCh > 0)
                tapRing (meter.ampRawHistory, ch[0], N, snapshotLevel.load (std::memory_order_relaxed));

            // After the raw tap, so ampRawHistory shows the model's output and ampHistory shows it
            // with the EQ and any fade included.
            eq.process (ch, preCh, N);
        });
    }

    if (haveDry)
        StageFade::mix (ch, dryPointers(), preCh, N, ramp);

    if (! run || preCh < 1)
    {
        meter.ampLevelDb.store (-90.0f, std::memory_order_relaxed);
        return;
    }

    meter.ampLevelDb.store (levelDb (peakOf (ch[0], N)), std::memory_order_relaxed);
    tapRing (meter.ampHistory, ch[0], N, snapshotLevel.load (std::memory_order_relaxed));
}

void AmpEngine::runDelayStage (float* const* ch, int postCh, int N) noexcept
{
    if (product.isBass())
    {
        if (chainPrepared)
            chain.runDelayPlace (bassSettings, ch, postCh, N);
        return;
    }

    // The switch is handed to the unit instead of skipping the call, so it sees every chunk and
    // can deal with being turned off itself.
    if (delayPrepared)
        (void) echo.process (ch, postCh, N, params.rowOn (stageDelay));
    else
        echo.reset();
}

void AmpEngine::runReverbStage (float* const* ch, int postCh, int N) noexcept
{
    if (product.isBass())
    {
        if (chainPrepared)
            chain.runReverbPlace (bassSettings, ch, postCh, N);
        return;
    }

    if (! reverbPrepared)
    {
        room.reset();
        return;
    }

    const bool on = params.rowOn (stageReverb);

    // Pushed before the reverb overwrites the channel. While the stage is off zeros are pushed
    // instead, so the input history keeps moving in step with the wet one.
    if (on && postCh > 0)
        meter.reverbInHistory.push (ch[0], N);
    else
        meter.reverbInHistory.pushZeros (N);

    meter.reverbInHistory.snapshot (11, snapshotInterval());
    (void) room.process (ch, postCh, N, on);
    tapRing (meter.reverbWetHistory, room.lastOutput(), room.lastOutputCount(), 11);
}

// Keeps the dry signal, convolves, and then blends. Everything that needs the input, meaning the
// fade copy, the bass's monitor copy and its dry blend, is taken before cab.process overwrites it.
// A guitar is muted for a missing cabinet before the crossfade, so the dry side of a switch stays
// audible; a bass is muted after its blend.
void AmpEngine::processCabStage (float* const* ch, int postCh, int N) noexcept
{
    const bool bass = product.isBass();
    const bool on = bass ? bassSettings.cabOn && params.rowOn (stageCab) : params.rowOn (stageCab);
    const auto ramp = stageFade[stageCab].advance (N, on);
    const bool run = on || ramp.active;
    const bool haveDry = ramp.active && fitsDryBuffer (postCh, N);

    if (haveDry)
        copyToDry (ch, postCh, N);

    // A bass keeps channel 0 as it reached the cabinet and taps the monitor from
    // that copy once the stage has run.
    const bool captured = bass && postCh > 0 && N <= bassCabInput.getNumSamples();

    if (captured)
        bassCabInput.copyFrom (0, 0, ch[0], N);

    if (run && postCh > 0 && ! bass)
        tapRing (meter.cabMonitor, ch[0], N, 11);

    const bool blend = bass && run && cabBlend.keepDry (ch, postCh, N, bassSettings.cabMix);

    cab.process (ch, postCh, N, run);

    if (! bass)
        muteMissingCab (ch, postCh, N, run, false);

    if (haveDry)
        StageFade::mix (ch, dryPointers(), postCh, N, ramp);

    // With the cabinet off there is nothing to blend, so the blend settles on its present setting
    // and does not catch up later with an audible ramp.
    if (blend)
        cabBlend.apply (ch, postCh, N);
    else if (bass && ! run)
        cabBlend.settle (bassSettings.cabMix);

    // A bass mutes the whole stage, its dry blend too.
    if (bass)
        muteMissingCab (ch, postCh, N, run, true);

    if (run && captured)
        tapRing (meter.cabMonitor, bassCabInput.getReadPointer (0), N, 11);

    if (bass && chainPrepared)
        chain.runPostCabFilter (bassSettings, ch, postCh, N);

    if (run && postCh > 0)
        tapRing (meter.cabHistory, ch[0], N, 11);
    else if (! run)
        cab.idle (N);

    meter.cabLevelDb.store (postCh > 0 ? levelDb (peakOf (ch[0], N)) : -90.0f, std::memory_order_relaxed);
}

// Ramps the gain to 0 when the cabinet's file is missing and back to 1 when it returns. Over a
// chunk of 4 samples, muting multiplies by 1, 0.75, 0.5 and 0.25, and the following chunks are
// filled with zeros.
void AmpEngine::muteMissingCab (float* const* ch, int numChannels, int N, bool run, bool bass) noexcept
{
    float target = cabMissing.load (std::memory_order_relaxed) ? 0.0f : 1.0f;

    // An empty chunk has no room for a ramp, so the stored gain is left alone and the change waits
    // for the next one.
    if (N < 1)
        return;

    // Off, a guitar's gain jumps to its target (the stage's fade covers the switch);
    // a bass's comes back to 1 along the chunk, so that a missing file never keeps
    // the signal muted once the cabinet is off, and it returns without a click.
    if (! run && ! bass)
    {
        cabMuteGain = target;
        return;
    }

    if (! run)
        target = 1.0f;

    // An exact comparison works here because the gain is only ever assigned 0 or 1; the values in
    // between exist just inside the loop.
    if (cabMuteGain != target)
    {
        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < N; ++j)
                ch[c][j] *= cabMuteGain + (target - cabMuteGain) * (float) j / (float) N;

        cabMuteGain = target;
    }
    else if (target < 0.5f)
    {
        for (int c = 0; c < numChannels; ++c)
            std::fill (ch[c], ch[c] + N, 0.0f);
    }
}

// Limits the chunk, or delays it by the same amount when off, so the latency told to the host
// holds either way. If the limiter could not be prepared the signal passes untouched, but the fade
// has been advanced by then and stays in step.
void AmpEngine::processLimiter (float* const* ch, int postCh, int N) noexcept
{
    const bool on = params.rowOn (stageLimit);
    const auto ramp = stageFade[stageLimit].advance (N, on);
    const bool haveDry = ramp.active && fitsDryBuffer (postCh, N);

    if (! limiterPrepared)
    {
        meter.limiterGainDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const float ceiling = EngineParameters::read (params.limiterCeiling, -0.1f);

    if (ceiling != lastCeiling)
    {
        // The threshold lies 1 dB under the ceiling: the default of -0.1 gives -1.1 dB. A value
        // that is not finite becomes -1 before the clamp, since clamping would let a NaN through.
        float threshold = ceiling - 1.0f;

        if (! std::isfinite (threshold))
            threshold = -1.0f;

        threshold = std::clamp (threshold, -200.0f, 60.0f);
        Limiter::Settings settings;
        settings.thresholdDb = threshold;
        settings.releaseMs = 60.0;
        settings.stage2ReleaseMs = 200.0;
        outputLimiter.setParameters (settings);
        outputLimiter.updateCeiling (threshold);
        lastCeiling = ceiling;
    }

    // The dry signal goes through a ring as long as the look-ahead, so it
    // stays in step with the limited one.
    if (haveDry)
    {
        // The ring reads the channels before the limiter changes them in place.
        limiterDry.process (ch, stageDry.getArrayOfWritePointers(), postCh, N);
        (void) outputLimiter.process (ch, postCh, N);
        StageFade::mix (ch, dryPointers(), postCh, N, ramp);
    }
    else if (on)
    {
        // No output is wanted here, but the ring must still be fed, or a later switch-off would
        // play old samples from it.
        limiterDry.process (ch, nullptr, postCh, N);
        (void) outputLimiter.process (ch, postCh, N);
    }
    else
    {
        // Off: the limiter keeps listening to a copy, and the signal keeps its delay.
        if (fitsDryBuffer (postCh, N))
        {
            copyToDry (ch, postCh, N);
            (void) outputLimiter.process (stageDry.getArrayOfWritePointers(), postCh, N);
        }

        limiterDry.process (ch, ch, postCh, N);
    }

    // The limiter still runs on a copy while it is off, so its reduction is reported as 0 because
    // the listener does not hear it.
    meter.limiterGainDb.store (on ? outputLimiter.gainReductionDb() : 0.0f, std::memory_order_relaxed);
}

// Fades between the processed chunk and the delayed dry copy. When the bypass is settled the copy
// replaces the chunk sample for sample, so a bypassed engine adds nothing but its latency.
void AmpEngine::processHostBypass (juce::AudioBuffer<float>& chunk, int nCh, int N) noexcept
{
    const bool bypassed = params.bypassValue() >= 0.5f;
    const auto ramp = bypassFade.advance (N, ! bypassed);

    if (! (ramp.active || bypassed) || N > hostDryDelay.getMaxBlock())
        return;

    const int channels = std::min (nCh, 8);
    std::array<const float*, 8> dry {};

    // The delay holds at most two channels, so further outputs take the first one.
    for (int c = 0; c < channels; ++c)
        dry[(size_t) c] = hostDryDelay.getOutput (c < hostDryChannels ? c : 0);

    float* const* ch = chunk.getArrayOfWritePointers();

    if (ramp.active)
        StageFade::mix (ch, dry.data(), channels, N, ramp);
    else
        for (int c = 0; c < channels; ++c)
            std::memcpy (ch[c], dry[(size_t) c], sizeof (float) * (size_t) N);
}

// Turns nanoseconds into a percentage of the time the chunk takes to play: 480 samples at 48000 Hz
// last 10 ms, so a stage that needed 2 ms has a load of 20 %. The shown value follows slowly, by 8
// % of the difference per chunk, while the peak is raised at once.
void AmpEngine::publishLoad (const Timers& timers, int N) noexcept
{
    const double chunkNs = rate > 0.0 ? N / rate * 1.0e9 : 0.0;

    // Written as a negation so that a NaN is turned away as well as zero and negative lengths.
    if (! (chunkNs > 0.0))
        return;

    for (size_t i = 0; i < (size_t) numLoadSlots; ++i)
    {
        const auto pct = (float) (timers.ns[i] / chunkNs * 100.0);
        const float old = meter.stageLoad[i].load (std::memory_order_relaxed);
        meter.stageLoad[i].store (old + (pct - old) * 0.08f, std::memory_order_relaxed);
        raiseAtomic (meter.stageLoadPeak[i], pct);
    }

    // The chunk took longer to compute than to play.
    if ((double) timers.ns[totalLoadSlot] > chunkNs)
        meter.overrunCount.fetch_add (1, std::memory_order_relaxed);

    loadWindowMax = std::max (loadWindowMax, (float) (timers.ns[totalLoadSlot] / chunkNs * 100.0));
    loadWindowCount += N;

    // Closes a window of about a thirtieth of a second and stores its worst load, so a single slow
    // chunk is not averaged away. At 48000 Hz the window is 1600 samples; with chunks of 512 it
    // closes after four, at 2048.
    if (loadWindowCount >= (int) std::lround (rate / 30.0))
    {
        const int index = (meter.loadHistoryIndex.load (std::memory_order_relaxed) + 1) % EngineMeters::loadHistorySize;
        meter.loadHistory[(size_t) index].store (loadWindowMax, std::memory_order_relaxed);
        meter.loadHistoryIndex.store (index, std::memory_order_relaxed);
        loadWindowMax = 0.0f;
        loadWindowCount = 0;
    }
}

//==============================================================================
void AmpEngine::applyDelayParameters (double bpmFromHost) noexcept
{
    using P = EngineParameters;
    // The delay's own defaults serve as fallbacks for parameters that are not available. The mix
    // is the exception and falls back to 0.
    Delay::Parameters p;
    p.sync = P::read (params.delaySync, p.sync);
    p.hostTempo = P::read (params.delayHostTempo, p.hostTempo);
    p.division = P::read (params.delayDivision, p.division);
    p.bpm = P::read (params.delayBpm, p.bpm);
    p.timeMs = P::read (params.delayTimeMs, p.timeMs);
    p.repeats = P::read (params.delayRepeats, p.repeats);
    p.dark = P::read (params.delayDark, p.dark);
    p.offset = P::read (params.delayOffset, p.offset);
    p.mix = P::read (params.delayMix, 0.0f);
    echo.applyParameters (p, bpmFromHost);
}

void AmpEngine::applyReverbParameters() noexcept
{
    using P = EngineParameters;

    // Each setter skips a value that is not finite and recomputes only on a change.
    room.setType (P::read (params.reverbType, 3.0f));
    room.setMix (P::read (params.reverbMix, 30.0f));
    room.setDecay (P::read (params.reverbDecay, 1.0f));
    room.setPredelayMs (P::read (params.reverbPredelay, 0.0f));
    room.setHighPassHz (P::read (params.reverbHpfHz, 120.0f));
    // Read after the setters, so the published tail belongs to the new type and decay.
    reverbTailSeconds.store (room.tailSeconds(), std::memory_order_relaxed);
}

// Collects the parameters and then removes what the rig does not use. A bass has no filters and no
// second or third band. If the model brings its own EQ, the gains are zeroed for a bass, and for a
// guitar in mode 0 only; the guitar's high-pass and low-pass stay in effect.
PreampEq::Settings AmpEngine::readPreampEqSettings() const noexcept
{
    using P = EngineParameters;
    const auto& e = params.eq;
    PreampEq::Settings s;

    auto slope = [] (P::Value v, float fallback)
    {
        // A negative choice is raised to 0 before it is turned into a slope.
        return PreampEq::slopeForChoice (std::max (0, nearestInt (P::read (v, fallback))));
    };

    s.hpfOn = P::read (e.hpfOn, 0.0f) > 0.5f;
    s.hpfHz = P::read (e.hpfHz, 80.0f);
    s.hpfSlope = slope (e.hpfSlope, 1.0f);
    s.lowShelfDb = P::read (e.loDb, 0.0f);
    s.lowShelfHz = P::read (e.loHz, 100.0f);
    s.b1Db = P::read (e.bandDb[0], 0.0f);
    s.b1Hz = P::read (e.bandHz[0], 400.0f);
    s.b1Q = P::read (e.bandQ[0], 0.7f);
    s.b2Db = P::read (e.bandDb[1], 0.0f);
    s.b2Hz = P::read (e.bandHz[1], 1000.0f);
    s.b2Q = P::read (e.bandQ[1], 0.7f);
    s.b3On = P::read (e.b3On, 0.0f) > 0.5f;
    s.b3Db = P::read (e.bandDb[2], 0.0f);
    s.b3Hz = P::read (e.bandHz[2], 3000.0f);
    s.b3Q = P::read (e.bandQ[2], 0.7f);
    s.highShelfDb = P::read (e.hiDb, 0.0f);
    s.highShelfHz = P::read (e.hiHz, 6000.0f);
    s.lpfOn = P::read (e.lpfOn, 0.0f) > 0.5f;
    s.lpfHz = P::read (e.lpfHz, 12000.0f);
    s.lpfSlope = slope (e.lpfSlope, 1.0f);

    const bool rigEq = ampModel != nullptr && ampModel->bringsOwnEq();

    if (product.isBass())
    {
        s.hpfOn = s.lpfOn = false;
        // The bass's mid band is kept within 200 to 3000 Hz: a stored 100 becomes 200, while the
        // default of 400 passes unchanged.
        s.b1Hz = std::clamp (s.b1Hz, 200.0, 3000.0);
        s.b2Db = s.b3Db = 0.0;
        s.b3On = false;

        if (rigEq)
            s.lowShelfDb = s.b1Db = s.highShelfDb = 0.0;
    }
    else if (nearestInt (P::read (e.mode, 0.0f)) == 0 && rigEq)
    {
        s.lowShelfDb = s.b1Db = s.b2Db = s.b3Db = s.highShelfDb = 0.0;
        s.b3On = false;
    }

    return s;
}

// Called for every chunk, so the filters are only reconfigured when some setting differs from the
// one in use.
void AmpEngine::updatePreampEq() noexcept
{
    const auto s = readPreampEqSettings();

    if (s != eq.currentSettings())
    {
        eq.configure (s, false);
        ++preampEqUpdates;
    }
}

// Gives the target that prepare starts from and applyBoost ramps to. Amp slots 0 and 1 are boosted
// when their own selector is above 0, any other slot by the common switch. A bass, or an amp row
// that is off, always gets 1, and so does a boost of 0 dB.
float AmpEngine::boostGain() const noexcept
{
    if (! params.rowOn (stageAmp) || product.isBass())
        return 1.0f;

    const int slot = activeAmpSlot.load (std::memory_order_relaxed);
    const bool engaged = (slot == 0 || slot == 1)
                             ? nearestInt (EngineParameters::read (params.ampSelect[(size_t) slot], 0.0f)) > 0
                             : EngineParameters::read (params.preampBoost, 0.0f) > 0.5f;

    return engaged ? decibelsToGain (EngineParameters::read (params.outBoost, 0.0f)) : 1.0f;
}

} // namespace tamsvik::dsp
