#pragma once

#include "capture/rig/RigPackage.h"
#include "dsp/filters/FilterSection.h"
#include "dsp/units/RigFilterDesign.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvane::rigplayer
{

/** Delays one or two channels by 0 .. 128 samples, gliding linearly from the old tap to the
    new one when the delay changes. */
class AlignDelay
{
public:
    static constexpr int maxDelay = 128;

    void clear() noexcept;

    /** Zeroes one channel's history only. */
    void clearChannel (int channel) noexcept;

    void setTarget (int delay, int glideSamples) noexcept;

    /** Delays one channel (0 or 1) in place; scratch holds at least n samples. */
    void process (int channel, float* samples, int n, float* scratch) noexcept;

    /** Glide bookkeeping once all channels of a chunk ran. */
    void advance (int n) noexcept;

    int currentDelay() const noexcept { return current; }
    int targetDelay() const noexcept { return target; }
    bool isGliding() const noexcept { return position < length; }

private:
    float history[2][maxDelay] {};
    int current = 0, previous = 0, target = 0;
    int position = 0, length = 0;
};

/** Decides per chunk how much of model slot A and B is heard, dips the level while no
    playable slot is audible, parks silent slots and asks for promotions. */
struct SlotFade
{
    struct Request
    {
        uint64_t stageA = 0, stageB = 0;
        double position = 0.0;
    };

    struct Params
    {
        double stepPerChunk = 0.25;
        int64_t idleHold = 0;
        bool dip = false;
        int64_t dipDown = 1, dipUp = 1;
    };

    struct Step
    {
        double mixFrom = 0.0, mixTo = 0.0, levelFrom = 1.0, levelTo = 1.0;
        bool promotion = false;
        uint32_t promotionSlot = 0;
        uint64_t promotionStage = 0;
        int levelRampLength = 0;
    };

    struct Flags
    {
        bool muted = false, aOnly = false, bOnly = false;
    };

    uint64_t stage[2] {};
    int64_t warm[2] {};
    int64_t prewarm[2] {};
    bool pending[2] {};
    bool idle[2] {};
    int64_t idleCount[2] {};
    uint64_t lastStageA = 0, lastStageB = 0;
    double lastPosition = 0.0;
    uint64_t pendingStage[2] {};
    uint64_t servedStage[2] {};
    double position = 0.0, level = 0.0;

    static Step& advance (Step& out, SlotFade& state, const Request& request, int n, const Params& params) noexcept;
    static Step& advanceDip (Step& out, SlotFade& state, const Request& request, int n, const Params& params) noexcept;

    /** Loads a stage into a slot with cleared counters. */
    void load (int slot, uint64_t newStage, int64_t prewarmSamples) noexcept;
};

/** Mixes slot B into slot A's output (one channel) by a crossfade step. */
void mixSlots (float* a, const float* b, int n, const SlotFade::Step& step, SlotFade::Flags flags) noexcept;

/** Up to four Butterworth sections of a high- or low-pass cut, two channels. */
struct CutFilter
{
    Biquad sections[4] {};
    double s1[2][4] {}, s2[2][4] {};
    int count = 0;

    void design (bool highPass, double cutoffHz, int order, double rate) noexcept;
    void resetState() noexcept;
    void process (float** channels, int numChannels, int numSamples) noexcept;
};

/** One EQ band section: {b0, b1, b2, a1, a2}. */
using BandSection = Biquad;

/** The common biquad shelf and peak formulas; tilt is a high shelf turned about its pivot. */
BandSection designBand (int type, double hz, double gainDb, double q, double rate, double pivot) noexcept;

/** A swept band at position w (-1 .. 1 about its reference); hz and q, when positive, come
    from the tone that drives the band. */
BandSection designSweptBand (const SweptBand& band, double w, double rate, double hz, double q) noexcept;

/** The fixed bands of the control position named by the label; empty when none matches. */
std::vector<BandSection> fixedBandsOf (const ToneControl& control, const std::string& label, double rate);

/** The sections the tone controls of a place (0 pre, 1 post) give at their value labels
    (values first, then each control's default, then its reference). */
std::vector<BandSection> bandsOfPlace (int place, const std::vector<ToneControl>& tones, const TextMap& values, double rate);

constexpr int maxBands = 24;

struct BandSet
{
    int count = 0;
    BandSection sections[maxBands];
};

BandSet initBandSet() noexcept;

/** Runs the active band set of one place, gliding changed coefficients. */
class BandRunner
{
public:
    void prepare (double rate) noexcept { sampleRate = rate > 0.0 ? rate : 48000.0; }
    void takeSet (const BandSet& set) noexcept;
    void process (float** channels, int numChannels, int n) noexcept;
    void clearStates() noexcept;
    void reset() noexcept;
    int activeCount() const noexcept { return active.count; }

private:
    struct Band
    {
        BandSection target {}, start {}, current {};
        int glidePosition = 0, glideLength = 0;
        BandSection perChannel[2] {};
        float s1[2] {}, s2[2] {};
    };

    void runBand (Band& band, float** channels, int numChannels, int offset, int count) noexcept;
    int glideLengthFor (const BandSection& from, const BandSection& to) const noexcept;

    double sampleRate = 48000.0;
    BandSet active = initBandSet();
    Band bands[maxBands];
    int counter = 0;
};

/** Mixes a clean signal, lined up with each model slot, into the low band of the output. */
class WindowRing
{
public:
    struct SlotRun
    {
        bool aRan = false, bRan = false;
        SlotFade::Flags flags;
    };

    void prepare (double rate, int block, int channels);
    void reset() noexcept;
    void clearChannel (int channel) noexcept;

    void write (const float* const* delayedDry, int n) noexcept;

    /** Sets the lag glides of both slots before render. */
    void setLags (const int lags[2], const uint64_t stages[2], const SlotFade::Step& fade) noexcept;

    void render (int numChannels, int n, const SlotFade::Step& fade, const bool flip[2], const float allpass[2][2],
                 const SlotRun& run) noexcept;
    void blend (float** channels, int n) noexcept;

    float* matched (int channel) noexcept { return matchedBuffers[(std::size_t) channel].data(); }
    AlignDelay& alignDelay (int slot) noexcept { return align[slot]; }
    void zeroAllpassStates (int slot) noexcept;

    // Settings of the set-up side.
    float crossoverHz = 20000.0f;
    float cleanAmount = 0.0f;
    float cleanGain = 1.0f;

    bool active = false, suspended = false, snap = false, enabled = false;
    bool slotSnap[2] {};
    float engagement = 0.0f, cleanWeight = 0.0f, wetWeight = 1.0f;
    float cutoff = 1.0f;

    int channelCount() const noexcept { return channels; }

private:
    /** The gain and all-pass coefficient ramps of one render. */
    struct Ramps
    {
        float newGain[2] {}, gainStep[2] {}, newCoef[2][2] {}, coefStep[2][2] {};
        bool allpassActive[2][2] {};
    };

    // The steps of render, in its order.
    Ramps planRamps (int n, const bool flip[2], const float allpass[2][2]) noexcept;
    void readLagged (int channel, int slot, float* out, int n) const noexcept;
    void runAllpasses (int channel, int slot, float* out, int n, const Ramps& ramps) noexcept;
    void commitRamps (const Ramps& ramps) noexcept;

    double rate = 48000.0;
    int channels = 1, block = 0;
    float gains[2] {};
    float coefficients[2][2] { { 1.0f, 1.0f }, { 1.0f, 1.0f } };
    float x1[2][2][2] {}, y1[2][2][2] {};
    float lastSetCutoff = -1.0f;
    bool wasNoCrossover = true;
    int lagGlideLength = 1;

    struct LagGlide
    {
        int current = 0, previous = 0, position = 0, target = 0;
        uint64_t stage = ~uint64_t (0);
    } lags[2];

    tamsvik::FilterCascade crossover;
    int counter = 0;
    std::vector<float> rings[2];
    std::vector<float> matchedBuffers[2];
    std::vector<float> slotScratch, alignScratch;
    uint64_t mask = 0, total = 0;
    AlignDelay align[2];
};

} // namespace quorvane::rigplayer
