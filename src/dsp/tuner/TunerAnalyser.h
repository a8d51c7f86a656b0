#pragma once

#include "TunerFilters.h"
#include "TunerRing.h"

#include <array>
#include <complex>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsvik
{

class StringFit;

/** One row of the tuner's tuning table. */
struct Tuning
{
    const char* id = "";
    const char* displayName = "";
    int stringCount = 0;
    std::array<int, 6> notes {};   // MIDI notes from the lowest string; 0 = empty slot
};

/** The nine tunings: four guitar rows, then five bass rows. */
const std::array<Tuning, 9>& tuningTable() noexcept;

/** The row of id within the product's group (guitar or bass), or the group's
    first row when id is empty or not in that group. */
const Tuning& findTuning (const std::string& id, bool bassProduct) noexcept;

/** The tuner's analyser for several strings at once: keeps a decimated copy of
    the ring's signal, detects plucks, and analyses windows of 1 to 1.7 s with FFT
    spectra and a fit of every string's partials, telling for each string of the
    tuning whether it sounds and how far it lies from its target.

    Message thread only. Analyses are spread over ticks by a work budget, and
    every buffer is sized in setup(), so a tick never stalls or allocates.
*/
class TunerAnalyser
{
public:
    struct StringResult
    {
        uint8_t state = 0;   // 0 silent, 1 ringing not measured, 2 within 100 cents, 3 further off
        std::array<uint8_t, 3> flags {};   // [0] shares partials with another string, [1] candidate kind, [2] reserved
        float cents = 0.0f;
        float frequencyHz = 0.0f;
        float targetHz = 0.0f;
        float uncertaintyCents = 0.0f;
        float levelDb = -200.0f;
    };

    struct Results
    {
        int resultCount = 0;
        std::array<StringResult, 6> strings {};
        float windowMs = 0.0f;   // 0 = no result yet
        double endSeconds = 0.0;
        int pluckCount = 0;
        bool singleString = false;
    };

    /** One item of the stretch fit: y = c + 0.5 x ln (1 + B x). */
    struct FitItem
    {
        double x = 0.0, y = 0.0, variance = 0.0;
        bool used = false;
    };

    struct FitResult
    {
        bool valid = false;
        double c = 0.0, B = 0.0;
        double varianceC = 0.0, covarianceCB = 0.0, varianceB = 0.0;
    };

    struct Peak
    {
        double frequency = 0.0;
        double amplitude = 0.0;
        int flags = 0;
    };

    static constexpr int decimatedSize = 16384;
    static constexpr int fftSize = 8192;
    static constexpr int maxPeaks = 1024;
    static constexpr double workBudget = 2000000.0;

    TunerAnalyser();
    ~TunerAnalyser();

    /** Every tick: takes the tuning and reference when either changed. */
    void followTuning (const std::string& tuningId, float referenceHzIn, bool bassProduct);

    void setTuning();
    void setup (double rate);
    void resetTracking();

    /** Display modes 2 and 3: reads the ring, pushes, analyses, and in mode 3
        makes the automatic choice between the chord view and the needle. */
    void feedAndChoose (const TunerRing& ring, double rate, double floorDb, int displayMode);
    void feed (const TunerRing& ring, double rate, double floorDb);
    void push (const float* samples, int count);
    bool analyse();

    /** The closing of a tick in another mode: clears the chord flags and, when
        the analyser was fed since the last closing, resets its tracking. */
    void closeTick();

    void clearStrings() noexcept;
    void clearTrackers() noexcept;
    static FitResult fitStretch (const FitItem* items, int count) noexcept;

    // Read by the face and the automatic choice.
    Tuning tuning;
    double referenceHz = 440.0;
    std::array<double, 6> stringHz {};
    std::array<int, 6> stringOrder {};
    double highestHz = 0.0;
    double limitHz = 0.0;
    double inputRate = 48000.0;
    double decimatedRate = 2400.0;
    int decimation = 20;
    double floorAmplitude = 0.001;
    Results results;
    bool polyActive = false;
    bool fed = false;
    bool decided = false;
    bool shown = false;
    bool chordFlags = false;
    double humHz = 0.0;
    uint32_t humHarmonics = 0;
    int pluckCount = 0;
    uint64_t decimatedCount = 0;
    double work = 0.0;

private:
    struct Biquad
    {
        BiquadCoefficients f;
        double z1 = 0, z2 = 0;
        double process (double x) noexcept;
    };

    struct Analysis
    {
        bool running = false;
        uint64_t start = 0;
        int length = 0;
        int pluckCount = 0;
        int stage = 0;
        int window = 0;
        uint64_t startedAt = 0;
        std::array<Results, 3> windows {};   // whole, first half, second half
        std::array<bool, 3> haveWindow {};
        std::array<std::array<double, 6>, 3> decayRates {};
        std::array<bool, 6> shared {};
    };

    void pushDecimated (double d, double highEnergy);
    void detectPluck();
    void estimateHum();
    bool startAnalysis();
    bool runStage();
    int spectrum (uint64_t start, int length);
    double noiseFloor (int n);
    void findPeaks (int n, double floor);
    void finish();
    void cancelAnalysis() noexcept { analysis.running = false; }

    std::string lastTuningId;
    float lastReference = -1.0f;
    bool haveTuning = false;

    std::array<Biquad, 4> lowpass {};
    Biquad highpass;
    int decimationCounter = 0;
    double highEnergySum = 0.0;

    double energyCoef = 0.0, powerCoef = 0.0;
    double energy1 = 0.0, energy2 = 0.0, power = 0.0, powerMax = 0.0;

    int pluckStep = 4;
    std::array<double, 15> pluckHistory {};
    int pluckHistoryCount = 0;
    bool plucked = false;
    uint64_t pluckAt = 0;
    uint64_t lastPluckStart = 0;
    bool havePluck = false;
    uint64_t lastHumAt = 0;

    int minSpan = 2400, settle = 600, spacing = 480;
    Analysis analysis;
    uint64_t lastStart = 0;
    bool everStarted = false;

    std::vector<float> decimated;
    std::vector<std::complex<double>> fftA, fftB;
    std::vector<std::complex<double>> twiddles;
    std::vector<double> magnitudes;
    std::vector<double> powerScratch;   // scratch of the noise floor
    std::vector<float> humScratch;
    std::vector<Peak> peaks;
    int spectrumLength = 0;   // the transform length of the current window
    int windowSamples = 0;    // its sample count

    std::vector<float> readBuffer;
    int32_t readerPosition = 0;
    bool started = false;
    double lastRate = 0.0;
    double lastFloor = 1.0;
    bool haveFloor = false;
    int decidedPluckCount = 0;

    std::unique_ptr<StringFit> stringFit;

    friend class StringFit;
};

} // namespace tamsvik
