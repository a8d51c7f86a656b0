#pragma once

#include "TunerRing.h"

#include <array>
#include <cstdint>

namespace tamsvik
{

/** Drives the tuner's strobe view: locks to the exact target of the note the
    needle found and demodulates the signal at harmonics 1, 2 and 4, keeping for
    each a display phase that turns as fast as the signal drifts against the
    target (still when in tune).

    Message thread only; reads every new sample of the tuner ring through its
    own reader position.
*/
class StrobeDisplay
{
public:
    struct Partial
    {
        bool active = false;
        double phase = 0.0;          // cycles, 0 <= phase < 1
        double step = 0.0;           // cycles per sample
        double oscCos = 1.0, oscNegSin = 0.0;
        double stepCos = 1.0, stepNegSin = 0.0;
        std::array<double, 4> lowRe {}, lowIm {};
        double prevRe = 0.0, prevIm = 0.0;
        double magnitude = 0.0;
        int lockCount = 0;
        bool locked = false;
        double drift = 0.0;          // cycles of the fundamental
        double displayPhase = 0.0;   // 0 <= x < 1
        double driftRate = 0.0;      // Hz referred to 440 Hz
        float relLevel = 0.0f;       // 0 .. 1
    };

    static constexpr std::array<int, 3> harmonics { 1, 2, 4 };

    /** What the strobe takes from the needle step on each tick. */
    struct NeedleReading
    {
        float frequencyHz = 0.0f;   // 0 = no pitch
        float referenceHz = 440.0f;
        float floorDb = -60.0f;
    };

    void reset() noexcept;
    void advance (int samples) noexcept;
    void clear() noexcept;
    void setSampleRate (double rate) noexcept;

    /** One strobe tick: follows the needle, then demodulates what is new in the ring. */
    void tick (const TunerRing& ring, const NeedleReading& needle) noexcept;

    double sampleRate = 0.0;
    double smoothing = 0.0;
    double targetHz = 0.0;
    double peakMagnitude = 0.0;
    double decay = 1.0;
    double powerFloor = 1e-6;
    double envFast = 0.0;
    double floorTrack = 0.0;
    double fastCoef = 1.0;
    double energyAcc = 0.0;
    double envSlow = 0.0;
    double slowCoef = 1.0;
    double dipLevel = 0.0;
    bool gateOpen = false;
    bool dipped = false;
    int dipCount = 0;
    int holdSamples = 0;
    int note = -1;
    float reference = 0.0f;
    bool locked = false;
    bool restart = true;
    bool active = false;
    bool running = false;
    int32_t readerPosition = 0;
    uint32_t sampleCount = 0;
    int settleSamples = 0;
    std::array<Partial, 3> partials {};

private:
    void retune (int midiNote, float referenceHz) noexcept;
    void followNeedle (const NeedleReading& needle) noexcept;
    void runLevelGate() noexcept;
    void demodulate (Partial& partial, int harmonic, double x) noexcept;

    std::array<float, TunerRing::size> buffer {};
};

} // namespace tamsvik
