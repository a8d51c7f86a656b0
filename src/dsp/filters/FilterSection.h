#pragma once

namespace tamsvik
{

enum class FilterType : int
{
    bell = 0,
    lowShelf = 1,
    highShelf = 2,
    highPass = 3,
    lowPass = 4,
    bandPass = 5,
    notch = 6,
    allPass = 7,
    through = 8
};

/** Second-order state-variable filter in trapezoidal (zero-delay-feedback) form:
    one coefficient set, independent state for up to 16 channels. Embedded by
    value and run per sample; design() is the only place that computes
    coefficients. */
class FilterSection
{
public:
    static constexpr int maxChannels = 16;

    /** Stores the rate, clamps the channel count to 1..16 and clears the state. */
    void init (double sampleRate, int numChannels) noexcept;

    /** Clears the state of all 16 channels. */
    void reset() noexcept;

    /** Clears one channel's state. */
    void clearChannel (int channel) noexcept;

    /** Designs the section. Frequency is held to 1 Hz .. 0.49 x rate, Q to at least
        0.001 and the gain to +-60 dB. A type outside the enumeration keeps the
        current output mix and recomputes the rest with k = 1/Q. */
    void design (FilterType type, double frequency, double q, double gainDb) noexcept;

    float processSample (int channel, float x) noexcept
    {
        const double v3 = (double) x - s2[channel];
        const double band = a1 * s1[channel] + a2 * v3;
        const double low = s2[channel] + a2 * s1[channel] + a3 * v3;
        s1[channel] = (float) (2.0 * band - s1[channel]);
        s2[channel] = (float) (2.0 * low - s2[channel]);
        return (float) (m0 * x + m1 * band + m2 * low);
    }

    /** Clears a channel's state when either value is not finite. */
    void flushNonFinite() noexcept;

    /** As flushNonFinite, and also sets state values below 1e-15 in magnitude to 0. */
    void flushTiny() noexcept;

    /** True when every state value of the channels in use is exactly +0. */
    bool isAtRest() const noexcept;

    double getSampleRate() const noexcept { return rate; }
    int getChannels() const noexcept { return channels; }

private:
    double rate = 48000.0;
    int channels = 1;
    double a1 = 0.0, a2 = 0.0, a3 = 0.0;
    double m0 = 1.0, m1 = 0.0, m2 = 0.0;
    float s1[maxChannels] {}, s2[maxChannels] {};
};

/** A fourth-order Linkwitz-Riley crossover: two low-pass sections in cascade give
    the low band, two high-pass sections the high band. */
class FilterCascade
{
public:
    void init (double sampleRate, int numChannels) noexcept;
    void setCutoff (float frequency) noexcept;

    float processLow (int channel, float x) noexcept { return sections[1].processSample (channel, sections[0].processSample (channel, x)); }
    float processHigh (int channel, float x) noexcept { return sections[3].processSample (channel, sections[2].processSample (channel, x)); }

    void reset() noexcept;
    void clearChannel (int channel) noexcept;
    /** Zeroes non-finite states with their partners in every section. */
    void flushNonFinite() noexcept;
    /** As flushNonFinite, and also zeroes states below 1e-15 in magnitude. */
    void flushTiny() noexcept;
    float getCutoff() const noexcept { return cutoff; }

private:
    float cutoff = 1000.0f;
    FilterSection sections[4];
};

} // namespace tamsvik
