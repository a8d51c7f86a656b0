#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace tamsvik::test
{

/** A plucked string (Karplus-Strong): a burst of noise circulating in a delay line
    one period long, each sample replaced by the mean of itself and the next, times
    the damping, as it passes. Struck on the first sample and, with a restrike
    interval, again at every interval. The noise comes from the caller's generator,
    so that strings can share one sequence. */
class PluckedString
{
public:
    struct Touch
    {
        float damping = 0.996f;   // per pass: how fast the note dies
        float level = 0.5f;       // of the noise burst, at most 1
        float smoothing = 0.0f;   // of the burst (one pole): a softer pick
        int restrikeEvery = 0;    // samples; 0 strikes once
    };

    PluckedString (double sampleRate, double frequency, juce::Random& noiseSource, Touch touchToUse)
        : noise (noiseSource), touch (touchToUse), line ((size_t) std::lround (sampleRate / frequency))
    {
    }

    float next() noexcept
    {
        if (touch.restrikeEvery > 0 ? played % touch.restrikeEvery == 0 : played == 0)
            strike();

        ++played;
        const auto here = line[position];
        const auto after = line[(position + 1) % line.size()];
        line[position] = touch.damping * 0.5f * (here + after);
        position = (position + 1) % line.size();
        return here;
    }

private:
    void strike() noexcept
    {
        auto smoothed = 0.0f;

        for (auto& v : line)
            v = smoothed = touch.smoothing * smoothed + touch.level * (noise.nextFloat() * 2.0f - 1.0f);
    }

    juce::Random& noise;
    Touch touch;
    std::vector<float> line;
    size_t position = 0;
    int played = 0;
};

} // namespace tamsvik::test
