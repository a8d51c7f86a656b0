#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tamsvik::test
{

inline constexpr double pi = 3.141592653589793238;

inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-30)); }
inline float fromDb (double db)  { return static_cast<float> (std::pow (10.0, db / 20.0)); }

inline std::vector<float> sine (double frequency, double rate, int length, float amplitude, int start = 0)
{
    std::vector<float> s ((size_t) length, 0.0f);
    for (int i = start; i < length; ++i)
        s[(size_t) i] = amplitude * static_cast<float> (std::sin (2.0 * pi * frequency * (i - start) / rate));
    return s;
}

inline std::vector<float> noise (int length, unsigned seed, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> s ((size_t) length);
    for (auto& x : s)
        x = distribution (generator);
    return s;
}

inline float peakOf (const float* x, int from, int to)
{
    auto p = 0.0f;
    for (int i = from; i < to; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline double rmsOf (const float* x, int from, int to)
{
    auto sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / std::max (1, to - from));
}

/** Owns a few channels and hands out the pointer table that the units take. */
struct Channels
{
    Channels (int numChannels, int length) : data ((size_t) numChannels, std::vector<float> ((size_t) length, 0.0f))
    {
        for (auto& c : data)
            pointers.push_back (c.data());
    }

    explicit Channels (std::vector<std::vector<float>> channels) : data (std::move (channels))
    {
        for (auto& c : data)
            pointers.push_back (c.data());
    }

    float* const* get() { return pointers.data(); }
    float* operator[] (size_t ch) { return data[ch].data(); }
    int length() const { return (int) data[0].size(); }

    /** Pointers into every channel, starting at `offset`. */
    std::vector<float*> from (int offset)
    {
        std::vector<float*> p;
        for (auto& c : data)
            p.push_back (c.data() + offset);
        return p;
    }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

/** Magnitude response in dB of an impulse response, through a 2^16-point FFT,
    read at the bin nearest to `frequency`. */
inline double responseDb (const std::vector<float>& impulseResponse, double rate, double frequency)
{
    constexpr int order = 16;
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> buffer ((size_t) size * 2, 0.0f);
    std::copy_n (impulseResponse.begin(), std::min ((int) impulseResponse.size(), size), buffer.begin());
    fft.performFrequencyOnlyForwardTransform (buffer.data());
    const auto bin = (size_t) std::lround (frequency * size / rate);
    return toDb (buffer[bin]);
}

/** Steady-state gain (dB) of a process for a sine: the peak of the last `measure`
    samples of output over the input amplitude. */
template <typename Process>
double sineGainDb (Process&& process, double frequency, double rate, int settle, int measure)
{
    auto signal = sine (frequency, rate, settle + measure, 0.5f);
    process (signal.data(), (int) signal.size());
    return toDb (peakOf (signal.data(), settle, settle + measure) / 0.5);
}

} // namespace tamsvik::test
