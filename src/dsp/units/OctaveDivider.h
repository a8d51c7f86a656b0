#pragma once

#include "dsp/units/EnvelopeTiming.h"
#include "dsp/units/FilterSections.h"

#include <array>
#include <cstdint>

namespace tamsvik::dsp
{

/** Flip-flop octave divider: follows the period of the played note and adds a square
    wave one octave (and one two octaves) down, shaped by the note's envelope and
    filtered, to every channel. Audio thread only, after prepare. */
class OctaveDivider
{
public:
    struct Settings
    {
        float level1 = 1.25f;      // one octave down, 0..2
        float level2 = 0.0f;       // two octaves down, 0..2
        float toneHz = 120.0f;     // voices' low-pass, 30..2000
        float widthHz = 25.0f;     // voices' high-pass, 10..80
        float thresholdDb = -50.0f;// tracking threshold, -90..-20

        bool operator== (const Settings& o) const noexcept
        {
            return level1 == o.level1 && level2 == o.level2 && toneHz == o.toneHz
                && widthHz == o.widthHz && thresholdDb == o.thresholdDb;
        }
        bool operator!= (const Settings& o) const noexcept { return ! (*this == o); }
    };

    OctaveDivider();

    /** False unless 8000 <= rate <= 768000, maxBlock >= 1 and 1 <= channels <= 2. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    void applySettings (const Settings& settings) noexcept;
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples) noexcept;

    bool isLocked() const noexcept { return locked; }
    bool isSleeping() const noexcept { return sleeping; }
    int expectedPeriod() const noexcept { return expected; }

private:
    struct Ramp
    {
        double value = 0.0, target = 0.0, step = 0.0;
        int left = 0, length = 1;

        void start (double to) noexcept { target = to; left = length; step = (target - value) / length; }
        double next() noexcept { if (left > 0) value = --left == 0 ? target : value + step; return value; }
    };

    void setConstants() noexcept;
    void clearState() noexcept;
    void designVoices() noexcept;
    // The steps of one sample, in the order process runs them.
    void triggerOnRawInput (double x) noexcept;
    double gateTracking (double tracking) noexcept;
    void followTracking (double tracking) noexcept;
    void detectPeriod (double level) noexcept;
    double voicesWhileLocked (double level, double g1, double g2) noexcept;
    void flushPiece() noexcept;
    void startPeriod (double fraction) noexcept;

    double rate = 48000.0;
    int maxBlock = 0, maxChannels = 2;
    bool prepared = false;

    SvfSection inputHighPass, inputLowPass;
    std::array<SvfSection, 2> voiceLowPass, voiceHighPass;
    EnvelopeTiming detector;

    Ramp level1, level2, toneLog2, widthLog2;
    double inputGain = 1.0;
    double thresholdLevel = 0.0, halfThreshold = 0.0, floorThreshold = 0.0;
    double designedTone = 0.0, designedWidth = 0.0;

    // Rate-dependent constants.
    int shortestPeriod = 100, longestPeriod = 2182, gateHoldLength = 2400, fadeLength = 192;
    double dcCoefficient = 0.0, peakDecay = 0.0, smoothCoefficient = 0.0, trackerDecay = 0.0;
    double envelopeRise = 0.0, envelopeFall = 0.0;

    // Tracker state.
    double dc = 0.0, inputPeak = 0.0, smoothed = 0.0, previousSmoothed = 0.0, positivePeak = 0.0, negativePeak = 0.0;
    double envelope = 0.0;
    bool schmittHigh = false, crossedUp = false, gateOpen = false, armed = true, locked = false, voicesClear = true;
    int gateHold = 0, sinceStart = 0, periodsSeen = 0, expected = 0, timeout = 0;
    std::array<int, 3> periods {};
    double sign1 = 1.0, sign2 = 1.0, firstSampleScale = 1.0;
    int fade = 0, pieceCounter = 0;
    bool sleeping = false;
};

} // namespace tamsvik::dsp
