#pragma once

#include "core/InstrumentRecords.h"
#include "dsp/fft/RadixTwoFft.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace tamsvik::face
{

/** The face's small screen: what the amp hears (the dry tap, its input) and
    what it makes (the wet tap, the model's output), as a spectrum, a rolling
    wave, a triggered shape, an envelope or a transfer curve.

    Its timer reads the records on the message thread; every buffer is sized
    at construction for the largest transform, so a tick allocates nothing. */
class Monitor : public juce::Component, private juce::Timer
{
public:
    enum Mode { none = 0, spectrum = 1, wave = 2, shape = 3, envelope = 4, transfer = 5 };

    /** The records may be null: the screen then stays empty. */
    explicit Monitor (MonitorRecords* records);
    ~Monitor() override;

    /** One tap's spectrum: Hann window, prebuilt transforms of orders 10 to
        14, a smoothed and a held curve in dB per bin. */
    class Analysis
    {
    public:
        static constexpr int lowestOrder = 10, highestOrder = 14;
        static constexpr int largestSize = 1 << highestOrder;
        static constexpr int largestBins = largestSize / 2 + 1;
        static constexpr int usedOrder = 11;
        static constexpr int staleLimit = 16;
        static constexpr float floorDb = -200.0f;

        Analysis();

        /** Takes the tap's block when it is fresh (of order 11 only) or lets the curves decay. */
        void step (MonitorRecords& records, int tap) noexcept;
        /** The step with a block already read: analyses it, or decays without one. */
        void take (const AnalysisBlock* block) noexcept;

        int getOrder() const noexcept { return order; }
        int getSize() const noexcept { return size; }
        int getBins() const noexcept { return bins; }
        int getStaleTicks() const noexcept { return staleTicks; }
        float smoothedAt (int bin) const noexcept { return smoothed[(size_t) bin]; }
        float heldAt (int bin) const noexcept { return held[(size_t) bin]; }
        /** A hash of the held curve as the screen can show it: equal while it stands still there. */
        std::uint64_t heldSignature() const noexcept;

        float peakFall = 0.8f;
        float smoothing = 0.25f;
        /** The next block starts the curves afresh. */
        bool reset = false;

    private:
        void analyse (int blockOrder) noexcept;
        void decay() noexcept;
        void buildWindow() noexcept;

        std::array<RadixTwoFft, highestOrder - lowestOrder + 1> transforms;
        int order = usedOrder, size = 1 << usedOrder, bins = (1 << usedOrder) / 2 + 1;
        std::vector<float> window, input, packed, smoothed, held;
        int staleTicks = 0;
    };

    void setMode (int mode);
    int getMode() const noexcept { return mode; }
    /** The rate the current mode paces its timer at: 30 a second for the
        spectrum, 60 for the other modes, 0 when it shows nothing. */
    int tickRate() const noexcept { return mode == none ? 0 : (mode == spectrum ? 30 : 60); }
    /** The timer's rate while it runs, else 0. */
    int ticksPerSecond() const noexcept { return isTimerRunning() ? 1000 / std::max (1, getTimerInterval()) : 0; }

    /** One tick of the timer at a time on the millisecond clock. */
    void tick (double nowMs);

    /** The area drawn in; empty means the local bounds. */
    juce::Rectangle<float> band;
    /** Added to the band's position in the web description. */
    juce::Point<int> bandOffset;
    /** The Shape mode fades out in silence. */
    bool fades = true;

    const Analysis& analysis (int tap) const noexcept { return analysers[(size_t) juce::jlimit (0, 1, tap)]; }
    double fadeLevel() const noexcept { return fade; }

    /** Where the Shape mode triggers in a tap: the last rising zero crossing of
        dry in its later half, or its end. */
    static int triggerIndex (const float* dry, int count) noexcept;
    /** The Wave mode's level curve: dB (floor -80) to 0..1, with the value's sign. */
    static float levelCurve (float value) noexcept;

    juce::var describeForWeb() const;

    void paint (juce::Graphics&) override;

    static constexpr int tapSize = MonitorRecords::tapSize;
    static constexpr int envelopeColumns = 128;

private:
    void timerCallback() override;
    bool readTap() noexcept;
    void followSilence (double nowMs, bool freshTap) noexcept;
    juce::Rectangle<float> drawingBand() const noexcept;
    double rate() const noexcept;

    void paintGrid (juce::Graphics&, juce::Rectangle<float>) const;
    void paintSpectrum (juce::Graphics&, juce::Rectangle<float>);
    void paintWave (juce::Graphics&, juce::Rectangle<float>);
    void paintShape (juce::Graphics&, juce::Rectangle<float>);
    void paintEnvelope (juce::Graphics&, juce::Rectangle<float>);
    void paintTransfer (juce::Graphics&, juce::Rectangle<float>);
    void spectrumPath (juce::Path& path, const Analysis&, juce::Rectangle<float>) const;

    MonitorRecords* records;
    int mode = none;
    std::array<Analysis, MonitorRecords::tapCount> analysers;
    double analysedRate = 0.0;
    std::uint64_t shownSpectrum = 0; // the curves' signature at the last repaint

    std::vector<float> dryTap, wetTap;
    bool haveTap = false;

    double fade = 1.0;
    double lastTickMs = -1.0;
    double quietSinceMs = -1.0;
    float dryPeak = 0.0f;

    // Kept between paints so that their storage is reused.
    juce::Path dryPath, wetPath, fillPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Monitor)
};

} // namespace tamsvik::face
