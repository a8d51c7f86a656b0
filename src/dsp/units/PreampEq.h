#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tamsvik::dsp
{

/** Tone stage after the captured amplifier: high-pass, low shelf, three peaking bands,
    high shelf and low-pass in up to thirteen second-order sections on one or two
    channels. Settings change without smoothing and keep the filter states. */
class PreampEq
{
public:
    struct Settings
    {
        bool hpfOn = false;
        double hpfHz = 80.0;
        int32_t hpfSlope = 12;
        double lowShelfDb = 0.0, lowShelfHz = 100.0;
        double b1Db = 0.0, b1Hz = 400.0, b1Q = 1.0;
        double b2Db = 0.0, b2Hz = 2500.0, b2Q = 1.0;
        bool b3On = false;
        double b3Db = 0.0, b3Hz = 3000.0, b3Q = 8.0;
        double highShelfDb = 0.0, highShelfHz = 8000.0;
        bool lpfOn = false;
        double lpfHz = 10000.0;
        int32_t lpfSlope = 12;

        bool operator== (const Settings&) const noexcept;
        bool operator!= (const Settings& other) const noexcept { return ! (*this == other); }
    };

    static constexpr int numSections = 13;
    using Coefficients = std::array<double, 5>;   // b0, b1, b2, a1, a2

    /** Slope in dB per octave from the slope choice index (6, 12, 18, 24). */
    static int32_t slopeForChoice (int32_t index) noexcept;

    void prepare (double sampleRate, int32_t numChannels) noexcept;
    void configure (const Settings& settings, bool resetStates) noexcept;
    void process (float* const* channelData, int32_t numChannels, int32_t numSamples) noexcept;

    const Settings& currentSettings() const noexcept { return current; }
    bool isActive (int section) const noexcept       { return active[(size_t) section]; }
    const Coefficients& design (int section) const noexcept { return designs[(size_t) section]; }

private:
    struct Section
    {
        Coefficients c { 1.0, 0.0, 0.0, 0.0, 0.0 };
        float z1 = 0.0f, z2 = 0.0f;
    };

    void designPass (int first, bool on, bool highPass, double frequency, int32_t slope) noexcept;
    void designShelf (int index, double gainDb, double frequency, bool high) noexcept;
    double clampFrequency (double f) const noexcept;

    std::array<bool, numSections> active {};
    std::array<Coefficients, numSections> designs {};
    std::array<std::array<Section, 2>, numSections> sections {};
    double rate = 48000.0;
    int32_t channels = 2;
    Settings current;
};

} // namespace tamsvik::dsp
