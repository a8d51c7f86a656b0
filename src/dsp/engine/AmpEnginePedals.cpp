// The pedal stages of the chain that a product descriptor may enable: octave,
// compressor and drive before the amp, the phaser before or after the cabinet.
#include "dsp/engine/AmpEngine.h"

#include <algorithm>
#include <cmath>

// The units below run only once prepared, with the channels they were prepared
// for; a unit that still refuses a chunk leaves it as it came, so their process
// results carry nothing the chain acts on.
namespace tamsvik::dsp
{

namespace
{
    // Maps a float parameter to a choice index from 0 to highest. With highest 2, a value of 1.6
    // rounds to 2 and 7.0 is clamped to 2. For NaN or infinity the fallback is returned without
    // clamping, so a caller must pass one already in range.
    int roundedChoice (const EngineParameters::Value p, float fallback, int highest) noexcept
    {
        const float v = EngineParameters::read (p, fallback);
        return std::isfinite (v) ? std::clamp ((int) std::nearbyint (v), 0, highest) : (int) fallback;
    }

    float finiteOr (const EngineParameters::Value p, float fallback) noexcept
    {
        const float v = EngineParameters::read (p, fallback);
        return std::isfinite (v) ? v : fallback;
    }

    // Largest absolute sample over the channels, for the meters. A NaN sample fails the comparison
    // inside std::max and is passed over, while an infinite one makes the whole peak infinite and
    // is reported as 0.
    float peakOver (const float* const* ch, int numChannels, int numSamples) noexcept
    {
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                peak = std::max (peak, std::abs (ch[c][i]));

        return std::isfinite (peak) ? peak : 0.0f;
    }
}

// Each stage gets a prepared flag here, and the run methods test it before touching their unit. A
// stage that is not needed, or any of these stages on a bass product, ends with its flag false and
// is skipped during processing.
void AmpEngine::preparePedals (double sampleRate, int block, int channels)
{
    auto& p = pedals;
    const int pedalChannels = std::clamp (channels, 1, 2);

    p.compPrepared = false;

    if (stageNeedsPrepare (stageComp) && ! product.isBass() && params.pedals.comp != nullptr)
    {
        // Both compressors must accept the rate, since the second is used as soon as two channels
        // arrive.
        p.compPrepared = p.comp[0].prepare (sampleRate, block) && p.comp[1].prepare (sampleRate, block);
        p.comp[0].setAmount (finiteOr (params.pedals.comp, 0.0f));
        // Only the first compressor gets its amount here; with this flag false, runCompStage
        // resets the second one and sets its amount on the first block with two channels.
        p.secondCompActive = false;
    }

    p.octavePrepared = stageNeedsPrepare (stageOctave) && ! product.isBass()
                       && p.octave.prepare (sampleRate, block, pedalChannels);
    // Forces the next applyOctaveSettings to hand the settings over even when they equal the last
    // ones applied before this prepare.
    p.octaveApplyPending = true;

    if (p.octavePrepared)
        octaveFollower.scope.prepare (sampleRate);

    p.drivePrepared = false;

    if (stageNeedsPrepare (stageDrive) && ! product.isBass())
    {
        bool pedalsReady = true;

        for (auto& pedal : p.drive)
        {
            // The call to prepare stands left of the && so that the second pedal is prepared even
            // when the first has refused.
            pedalsReady = pedal.prepare (sampleRate, block) && pedalsReady;
            pedal.reset();
        }

        p.driveFirstUse = { true, true };
        p.driveWire.prepare (DrivePedal::latencySamples);
        // This length is the limit for the drive: runDriveStage leaves any longer block
        // unprocessed.
        p.driveDry.setSize (2, block, false, true, false);
        p.driveWireInUse = false;
        p.driveState = 0;
        // A pedal that refuses the rate keeps the stage out.
        p.drivePrepared = pedalsReady;
    }

    p.phaserPrepared = false;

    if (stageNeedsPrepare (stagePhaser) && ! product.isBass())
    {
        // A zero, negative or NaN rate fails the comparison and becomes 48000, which keeps the
        // divisions below valid.
        const double r = sampleRate > 0.0 ? sampleRate : 48000.0;
        p.phaser.rate = r;
        // Decay factor per sample for a time constant of 20 ms: at 48000 Hz that is 960 samples
        // and about 0.99896. The next line does the same with 50 ms, 2400 samples and about
        // 0.99958.
        p.phaser.smoothing = std::exp (-1.0 / (0.02 * r));
        p.phaser.rateSmoothing = std::exp (-1.0 / (0.05 * r));
        p.phaser.reset (readPhaserSettings());
        p.phaserRunning = false;
        p.phaserPrepared = true;
    }
}

//==============================================================================
OctaveDivider::Settings AmpEngine::readOctaveSettings() const noexcept
{
    // A stage that is switched off reads as amount 0; the divider still runs, with its level at
    // zero.
    const float raw = hasStage (stageOctave) ? EngineParameters::read (params.pedals.octave, 0.0f) : 0.0f;
    const float a = std::isfinite (raw) ? std::clamp (raw, 0.0f, 1.0f) : 0.0f;
    // Average of the amount and its square, which makes the lower half of the range gentler: 0.5
    // gives 0.375 and so a level1 of about 0.47, while 1.0 gives 1.0 and a level1 of 1.25.
    const float c = (a * a + a) * 0.5f;

    OctaveDivider::Settings s;
    s.level1 = c * 1.25f;
    s.level2 = 0.0f;
    s.toneHz = EngineParameters::read (params.pedals.octaveToneHz, 120.0f);
    s.widthHz = 10.0f;
    // While the gate row is on, the divider shares the gate's threshold, held between -90 and -20
    // dB; a setting of -100 becomes -90. Otherwise it uses -50 dB.
    s.thresholdDb = params.rowOn (stageGate)
                        ? std::clamp (EngineParameters::read (params.gateThreshold, -50.0f), -90.0f, -20.0f)
                        : -50.0f;
    return s;
}

void AmpEngine::applyOctaveSettings() noexcept
{
    const auto s = readOctaveSettings();

    // Compared on each block, so the unit is reconfigured only when a value has changed or a
    // prepare has just happened.
    if (pedals.octaveApplyPending || s != pedals.octaveApplied)
    {
        pedals.octave.applySettings (s);
        pedals.octaveApplied = s;
        pedals.octaveApplyPending = false;
    }
}

// Runs the divider in place, for both the guitar and the bass chain. With feedFollower the block
// is cut into pieces that fit the follower's input buffer, because the scope needs the signal from
// before and after the divider side by side. That buffer must not be empty, as its size is the
// loop step.
void AmpEngine::runOctavePieces (OctaveDivider& unit, float* const* ch, int k, int N, bool feedFollower) noexcept
{
    if (! feedFollower)
    {
        (void) unit.process (ch, k, N);
        return;
    }

    auto& follower = octaveFollower;
    const int pieceLength = (int) follower.input.size();

    for (int offset = 0; offset < N; offset += pieceLength)
    {
        const int n = std::min (pieceLength, N - offset);
        // Channel 0 must be saved first, since process overwrites it.
        std::copy (ch[0] + offset, ch[0] + offset + n, follower.input.begin());
        float* piece[2] = { ch[0] + offset, k > 1 ? ch[1] + offset : nullptr };
        (void) unit.process (piece, k, n);
        follower.scope.push (follower.input.data(), ch[0] + offset, n);
    }
}

void AmpEngine::runOctaveStage (float* const* ch, int preCh, int N) noexcept
{
    if (! pedals.octavePrepared)
        return;

    applyOctaveSettings();
    const int k = std::min (preCh, 2);
    // The follower is fed only when there is a channel and the applied level is above zero.
    // applyOctaveSettings has to come first, as this reads what it stored.
    runOctavePieces (pedals.octave, ch, k, N, k > 0 && pedals.octaveApplied.level1 > 0.0f);
}

//==============================================================================
void AmpEngine::runCompStage (float* const* ch, int preCh, int N) noexcept
{
    auto& p = pedals;

    if (! p.compPrepared || preCh < 1)
        return;

    const auto& q = params.pedals;
    const float amount = finiteOr (q.comp, 0.0f);
    const bool on = hasStage (stageComp) && amount > 0.0f;
    // The fade advances on each block, on or off. After switching off, the compressor keeps
    // running until the ramp ends, and only then does the branch below skip it.
    const auto ramp = stageFade[stageComp].advance (N, on);

    if (! on && ! ramp.active)
    {
        // Without this the meter would hold the last gain reduction from before the stage went
        // silent.
        meter.compGainDb.store (0.0f, std::memory_order_relaxed);
        return;
    }

    const int attack = roundedChoice (q.compAttack, 1.0f, 2);
    const int release = roundedChoice (q.compRelease, 0.0f, 2);
    const int character = roundedChoice (q.compCharacter, 0.0f, 4);
    const double threshold = EngineParameters::read (q.compThreshold, -20.0f);
    const double ratio = EngineParameters::read (q.compRatio, 4.0f);

    // Only the first compressor feeds the monitor and the gain meter, so with two channels the
    // display shows channel 0.
    p.comp[0].monitor = pedalMonitor.load (std::memory_order_relaxed) ? 1 : 0;
    p.comp[0].process (ch[0], N, amount, ramp, attack, release, character, threshold, ratio);
    pushCompressorMonitor (p.comp[0], character);

    if (preCh >= 2)
    {
        // The second compressor stood still while the signal was mono, so its state is stale when
        // a second channel returns. It is cleared once on that change and then runs on from block
        // to block.
        if (! p.secondCompActive)
        {
            p.comp[1].reset();
            p.comp[1].setAmount (amount);
            p.secondCompActive = true;
        }

        p.comp[1].process (ch[1], N, amount, ramp, attack, release, character, threshold, ratio);
    }
    else
    {
        p.secondCompActive = false;
    }

    meter.compGainDb.store (p.comp[0].gainReductionDb, std::memory_order_relaxed);
}

void AmpEngine::pushCompressorMonitor (const Compressor& comp, int character) noexcept
{
    const auto view = comp.monitorView();

    // A view without input or samples adds nothing to the history.
    if (view.input == nullptr || view.length < 1)
        return;

    // The characters that detect by mean square show their levels as RMS.
    const bool rms = character == Compressor::smooth || character == Compressor::opto;
    compHistory.push (view.input, view.wet, view.mixed, view.gainDb, view.length, rms);
}

//==============================================================================
void AmpEngine::runDriveStage (float* const* ch, int preCh, int N) noexcept
{
    auto& p = pedals;

    // When the stage is absent altogether, even the delay wire is left out. Clearing the state,
    // the wire flag and the fade makes a later return start with an emptied wire, reset pedals and
    // a fade from zero.
    if (! p.drivePrepared || ! (product.hasDrive && ! product.isBass())
        || ! EngineParameters::isOn (params.stagePresent[stageDrive]))
    {
        p.driveState = 0;
        p.driveWireInUse = false;
        stageFade[stageDrive].value = 0.0f;
        return;
    }

    const int k = std::min (preCh, 2);

    if (! p.driveWireInUse)
    {
        // Silence through the whole wire clears what an earlier use left in it.
        p.driveWire.process (nullptr, nullptr, 0, DrivePedal::latencySamples, 0);
        p.driveWireInUse = true;
    }

    // The wire writes N samples per channel into the dry buffer, so a longer block must not go
    // past this point.
    if (k < 1 || N > p.driveDry.getNumSamples())
        return;

    // Must be taken before the pedals or the dry copy overwrite the channels.
    raiseAtomic (meter.driveInputPeak, peakOver (ch, k, N));

    float* const* dry = p.driveDry.getArrayOfWritePointers();
    // Fed whether the drive is on or off, so the delayed copy has no gap when the stage is
    // switched. Its delay equals the pedal's latency, which lines the two up for the mix at the
    // end.
    p.driveWire.process (ch, dry, k, N, DrivePedal::latencySamples);

    const bool on = hasStage (stageDrive);
    const auto ramp = stageFade[stageDrive].advance (N, on);

    if (! on && ! ramp.active)
    {
        // Off: the signal keeps the pedal's delay, so switching never shifts timing.
        p.driveState = 0;

        for (int c = 0; c < k; ++c)
            std::copy (dry[c], dry[c] + N, ch[c]);

        raiseAtomic (meter.driveOutputPeak, peakOver (ch, k, N));
        return;
    }

    // driveState is 0 while idle and otherwise the channel count of the last processed block. On a
    // start both pedals are reset and 2 is stored, so the check below does not reset the second
    // one again.
    if (p.driveState == 0)
    {
        for (auto& pedal : p.drive)
            pedal.reset();

        p.driveState = 2;
    }

    // Going from one channel to two: the second pedal sat out the mono blocks, so its old state is
    // dropped while the first plays on.
    if (k > p.driveState)
        p.drive[1].reset();

    p.driveState = k;

    DrivePedal::Controls targets;
    targets.mode = 0;
    targets.gain = finiteOr (params.driveGain, 5.0f);
    targets.tone = finiteOr (params.pedals.driveTone, 5.0f);
    targets.volumeDb = finiteOr (params.pedals.driveVolume, 0.0f);

    for (int c = 0; c < k; ++c)
    {
        auto& pedal = p.drive[(size_t) c];

        if (! pedal.isReady())
            continue;

        // The first-use flag is kept per channel, so the second pedal still gets it on its own
        // first block, even long after the first pedal started.
        pedal.setTargets (targets, p.driveFirstUse[(size_t) c]);
        p.driveFirstUse[(size_t) c] = false;

        for (int offset = 0; offset < N; offset += DrivePedal::maxPiece)
        {
            const int n = std::min (DrivePedal::maxPiece, N - offset);
            // Controls are updated once per piece, with the piece's share of a full one: 1.0 for a
            // full piece, 0.5 for a last piece half as long.
            pedal.control ((float) n / (float) DrivePedal::maxPiece);
            pedal.process (ch[c] + offset, n);
        }

        pedal.guard();
    }

    // Outside a fade the pedal output stands alone and the delayed copy is not used.
    if (ramp.active)
        StageFade::mix (ch, dry, k, N, ramp);

    raiseAtomic (meter.driveOutputPeak, peakOver (ch, k, N));
}

//==============================================================================
Phaser::Settings AmpEngine::readPhaserSettings() const noexcept
{
    const auto& q = params.pedals;
    Phaser::Settings s;
    // The mix parameter is a percentage: 35 becomes 0.35.
    s.mix = EngineParameters::read (q.phaserMix, 0.0f) / 100.0f;
    s.rate = EngineParameters::read (q.phaserRate, 0.5f);
    s.depth = EngineParameters::read (q.phaserDepth, 0.5f);
    s.feedback = EngineParameters::read (q.phaserFeedback, 0.0f);
    // A switch stored as a float: above 0.5 selects six stages, anything else, NaN included, four.
    s.stages = EngineParameters::read (q.phaserStages, 0.0f) > 0.5f ? 6 : 4;
    return s;
}

void AmpEngine::runPhaserStage (float* const* ch, int c, int N) noexcept
{
    auto& p = pedals;

    if (! p.phaserPrepared || params.pedals.phaserMix == nullptr || c < 1)
        return;

    const bool on = ! product.isBass() && product.hasPhaser && hasStage (stagePhaser);
    const auto ramp = stageFade[stagePhaser].advance (N, on);

    if (! on && ! ramp.active)
    {
        // Marks the end of a run, so that the next start resets the phaser instead of resuming
        // from old state.
        p.phaserRunning = false;
        return;
    }

    const auto settings = readPhaserSettings();

    if (! p.phaserRunning)
    {
        p.phaser.reset (settings);
        p.phaserRunning = true;
    }

    const int k = std::min (c, 2);

    // Blending needs a copy of the input. Without a fade, or when the block does not fit the dry
    // buffer, the phaser output is used unblended.
    if (! ramp.active || ! fitsDryBuffer (k, N))
    {
        (void) p.phaser.process (ch, k, N, settings);
        return;
    }

    // The copy has to precede process, which works in place.
    copyToDry (ch, k, N);
    (void) p.phaser.process (ch, k, N, settings);
    StageFade::mix (ch, dryPointers(), k, N, ramp);
}

} // namespace tamsvik::dsp

namespace tamsvik::dsp
{

//==============================================================================
// The bass chain: its own gate, compressor and filter tap 1, octave and tap 2 and
// the envelope filter on channel 0 before the amp; the chorus after the spread.
void AmpEngine::runBassGate (float* const* ch, int preCh, int N, float inputDb, bool beforeAmp) noexcept
{
    const auto& s = bassSettings;
    auto& gate = chain.gate();

    // The detector hears the input as it came, before the gate closes on it.
    bassDetector.setThresholdDb (EffectsChain::trackingThresholdDb (s));
    bassDetector.process (preCh > 0 ? ch[0] : nullptr, N, s.bassHpfOn);
    // Written back into the shared settings so that the bass stages later in the block, which are
    // passed bassSettings, see the detector's decision. This happens even when the chain is not
    // prepared.
    bassSettings.hpfHold = bassDetector.holdsHighPass();

    if (! chainPrepared)
        return;

    // The gate is reconfigured only when the decay choice changes; its other settings are read
    // back and kept.
    if (s.gateDecay != bassGateDecay)
    {
        bassGateDecay = s.gateDecay;
        auto settings = gate.getSettings();
        settings.decayMs = NoiseGate::decayMsForChoice ((float) s.gateDecay);
        gate.configure (settings);
    }

    (void) gate.analyse (ch, preCh, N, s.gateOn, s.gateThresholdDb);
    meter.gateGainDb.store (levelDb (gate.getOutputGain()), std::memory_order_relaxed);

    // Flags the gate as attenuating by more than about 0.9 dB while the input is still above the
    // threshold. The flag is only ever raised here, not cleared.
    if (gate.getOutputGain() < 0.9f && inputDb > s.gateThresholdDb)
        meter.gateClosing.store (true, std::memory_order_relaxed);

    // The gain is analysed and metered in either case; with beforeAmp false the channels leave
    // this method unchanged.
    if (beforeAmp)
        (void) gate.apply (ch, preCh, N);
}

void AmpEngine::runBassComp (float* const* ch, int preCh, int N) noexcept
{
    if (! chainPrepared || preCh < 1)
        return;

    const auto& s = bassSettings;
    const bool on = s.compOn && s.compAmount > 0.0f;
    // Advanced before the prepared check, so the fade follows the switch even while the compressor
    // cannot run.
    const auto ramp = bassCompFade.advance (N, on);

    if (chain.isCompressorPrepared() && (on || ramp.active))
    {
        auto& comp = chain.compressor();
        comp.monitor = pedalMonitor.load (std::memory_order_relaxed) ? 1 : 0;
        comp.process (ch[0], N, s.compAmount, ramp, s.compAttack, s.compRelease, s.compCharacter,
                      s.compThresholdDb, s.compRatio);
        pushCompressorMonitor (comp, s.compCharacter);
        meter.compGainDb.store (comp.gainReductionDb, std::memory_order_relaxed);
    }
    else
    {
        meter.compGainDb.store (0.0f, std::memory_order_relaxed);
    }

    // Outside the branch above, so the tap filters channel 0 whether or not the compressor ran.
    chain.runFilterTap (1, s, ch[0], N);
}

// A stage counts as active only when it is switched on and its amount is above zero. The two
// envelope status flags are not derived from settings and keep their defaults here.
AmpEngine::BassStageFlags AmpEngine::activeBassStages (const StageSettings& s) noexcept
{
    BassStageFlags flags;
    flags.octaveActive = s.octaveOn && s.octaveAmount > 0.0f;
    flags.envelopeActive = s.envelopeOn && s.envelopeAmount > 0.0f;
    flags.chorusActive = s.chorusOn && s.chorusAmount > 0.0f;
    return flags;
}

// Each flag is loaded on its own with relaxed order, so a set read during a block may mix old and
// new values.
AmpEngine::BassStageFlags AmpEngine::bassStageFlags() const noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
    BassStageFlags flags;
    flags.octaveActive = bassFlags.octave.load (relaxed);
    flags.envelopeActive = bassFlags.envelope.load (relaxed);
    flags.chorusActive = bassFlags.chorus.load (relaxed);
    flags.envelopeTracking = bassFlags.envelopeTracking.load (relaxed);
    flags.envelopeIdle = bassFlags.envelopeIdle.load (relaxed);
    return flags;
}

// Called by the octave, envelope and chorus stages, so the flags are refreshed even when one of
// those returns early.
AmpEngine::BassStageFlags AmpEngine::publishBassStages() noexcept
{
    const auto flags = activeBassStages (bassSettings);
    bassFlags.octave.store (flags.octaveActive, std::memory_order_relaxed);
    bassFlags.envelope.store (flags.envelopeActive, std::memory_order_relaxed);
    bassFlags.chorus.store (flags.chorusActive, std::memory_order_relaxed);
    return flags;
}

void AmpEngine::runBassOctave (float* const* ch, int preCh, int N) noexcept
{
    if (! chainPrepared || preCh < 1)
        return;

    if (chain.isOctavePrepared())
    {
        chain.applyDynamicsSettings (bassSettings);
        // The divider runs even when the octave is inactive; only the follower is tied to the
        // active flag.
        runOctavePieces (chain.octave(), ch, 1, N, publishBassStages().octaveActive);
    }

    chain.runFilterTap (2, bassSettings, ch[0], N);
}

void AmpEngine::runBassEnvelope (float* const* ch, int preCh, int N) noexcept
{
    if (! chainPrepared || ! chain.isEnvelopePrepared() || preCh < 1)
        return;

    const bool active = publishBassStages().envelopeActive;
    auto& display = chain.envelopeDisplay();
    auto& unit = chain.envelope();

    // The filter follows the gated input kept before the compressor and the octave.
    const float* key = bassKeyCopied ? bassKey.getReadPointer (0) : nullptr;

    if (! active)
    {
        // Clearing this makes the next active block restart the display. The unit still processes
        // the whole block meanwhile, but publishes no cutoff.
        bassFlags.envelopeTracking.store (false, std::memory_order_relaxed);
        chain.applyEnvelopeSettings (bassSettings);
        float* mono[] = { ch[0] };
        (void) unit.process (mono, 1, N, key != nullptr ? &key : nullptr, key != nullptr ? 1 : 0);
    }
    else
    {
        // Publication starts afresh each time the filter starts playing.
        if (! bassFlags.envelopeTracking.load (std::memory_order_relaxed))
        {
            display.restart();
            bassFlags.envelopeTracking.store (true, std::memory_order_relaxed);
        }

        // In sub-blocks up to each hop's end, so that the cutoff is published once per hop.
        for (int offset = 0; offset < N;)
        {
            // With 40 samples left in the hop and 128 in the block, the first piece is 40 long.
            // remaining() must stay above zero, or the loop would not move on.
            const int n = std::min (display.remaining(), N - offset);
            chain.applyEnvelopeSettings (bassSettings);
            float* mono[] = { ch[0] + offset };
            // The key moves with the same offset as the audio, which keeps both in step.
            const float* keyPiece = key != nullptr ? key + offset : nullptr;
            (void) unit.process (mono, 1, n, keyPiece != nullptr ? &keyPiece : nullptr, keyPiece != nullptr ? 1 : 0);
            // Read after process, so the display gets the frequency reached at the end of the
            // piece.
            display.advance (n, unit.currentFrequency());
            offset += n;
        }
    }

    // Idle unless the unit is both switched on and split.
    bassFlags.envelopeIdle.store (! (unit.isSwitchedOn() && unit.isSplit()), std::memory_order_relaxed);
}

void AmpEngine::runBassChorus (float* const* ch, int postCh, int N) noexcept
{
    if (! chainPrepared || ! chain.isChorusPrepared() || postCh < 1)
        return;

    chain.applyChorusSettings (bassSettings);
    // Limited to two channels and to the number the chain has, whichever is smaller.
    const bool ran = chain.chorus().process (ch, std::min ({ postCh, 2, chain.getNumChannels() }), N);

    // The phase record is kept only while a note sounds through a running chorus;
    // it restarts, marked as a break, when it resumes.
    const bool active = publishBassStages().chorusActive;
    const bool record = bassDetector.showsDisplay() && active;
    // The second argument is true only on the first block of a resumed record, which marks the
    // break. A block the chorus refused counts as 0 samples, so the phase does not advance for it.
    chain.chorus().recordPhase (chain.chorusSettings(), record && ! chorusRecording, ran ? N : 0, record);
    // Kept for the next block, where it tells a resumed record from a continuing one.
    chorusRecording = record;
}

} // namespace tamsvik::dsp
