/*
 * Mixes selected input channels into three buses, ramping gains so that a routing change does not
 * click, and keeps a peak per channel. configure maps channels to input positions and sets the
 * gains at once. After that, route measures the inputs, compares routingWord with the routing in
 * use, and has setRouting pick new targets that mixBus approaches sample by sample.
 */
#include "dsp/engine/InputRouter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsvik
{

InputRouter::InputRouter() noexcept
{
    for (auto& m : meters)
        m.store (0.0f);

    configure (48000.0, ~std::uint64_t (0));
}

void InputRouter::configure (double sampleRate, std::uint64_t enabledMask) noexcept
{
    int position = 0;

    // Inputs arrive packed, with disabled channels left out. A mask of binary 1011 gives channels
    // 0, 1 and 3 the slots 0, 1 and 2, and channel 2 gets -1.
    for (int i = 0; i < maxChannels; ++i)
        slots[(size_t) i] = ((enabledMask >> i) & 1u) != 0 ? position++ : -1;

    for (auto& m : meters)
        m.store (0.0f, std::memory_order_relaxed);

    // A full move from 0 to 1 takes 20 ms, which is 960 samples at 48 kHz.
    rampStep = (float) (1.0 / (std::max (sampleRate, 1.0) * 0.02));

    const int word = routingWord.load (std::memory_order_relaxed);
    mode = (word >> 16) & 0xff;
    first = (word >> 8) & 0xff;
    second = word & 0xff;
    setTargets();
    currentGains = targetGains;
    rampCount = 0;
}

void InputRouter::setTargets() noexcept
{
    for (auto& bus : targetGains)
        bus.fill (0.0f);

    auto add = [this] (int bus, int channel, float gain)
    {
        // Gains add up, so summing a channel with itself gives 0.5 + 0.5 = 1. A channel out of
        // range contributes nothing.
        if (channel >= 0 && channel < maxChannels)
            targetGains[(size_t) bus][(size_t) channel] += gain;
    };

    for (int bus = 0; bus < numBuses; ++bus)
    {
        if (mode == twoSummed)
        {
            add (bus, first, 0.5f);
            add (bus, second, 0.5f);
        }
        else if (mode == pair)
        {
            // In this mode the third bus keeps its zero gains and falls silent.
            if (bus == 0) add (bus, first, 1.0f);
            if (bus == 1) add (bus, second, 1.0f);
        }
        else
        {
            add (bus, first, 1.0f);
        }
    }
}

void InputRouter::setRouting (int newMode, int newFirst, int newSecond) noexcept
{
    mode = newMode;
    first = newFirst;
    second = newSecond;
    setTargets();
    // Covers the longest ramp plus two samples of margin for rounding. The current gains are left
    // alone, so a change in mid-ramp continues from where they stand.
    rampCount = (int) std::ceil (1.0f / rampStep) + 2;
}

void InputRouter::mixBus (int bus, float* dest, const float* const* inputs, int numInputs, int numSamples) noexcept
{
    auto& current = currentGains[(size_t) bus];
    const auto& target = targetGains[(size_t) bus];

    auto towards = [] (float g, float t, float by)
    {
        return g < t ? std::min (t, g + by) : std::max (t, g - by);
    };

    // Clearing comes before any input is read, so dest must not share memory with the inputs.
    if (dest != nullptr)
        std::fill (dest, dest + numSamples, 0.0f);

    for (int k = 0; k < maxChannels; ++k)
    {
        float g = current[(size_t) k];
        const float t = target[(size_t) k];

        if (! (g > 0.0f || t > 0.0f))
            continue;

        if (dest == nullptr)
        {
            // With nowhere to write, the gain still moves by a whole block's worth and keeps pace
            // with the other buses.
            current[(size_t) k] = towards (g, t, (float) numSamples * rampStep);
            continue;
        }

        const int slot = slots[(size_t) k];
        const float* src = (slot >= 0 && slot < numInputs) ? inputs[slot] : nullptr;

        for (int s = 0; s < numSamples; ++s)
        {
            // The gain also moves when the channel has no source, so the ramp ends on time.
            g = towards (g, t, rampStep);

            if (src != nullptr)
                dest[s] += g * src[s];
        }

        current[(size_t) k] = g;
    }
}

void InputRouter::route (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    for (int i = 0; i < maxChannels; ++i)
    {
        const int slot = slots[(size_t) i];

        if (slot < 0 || slot >= numInputs || inputs[slot] == nullptr)
            continue;

        float peak = 0.0f;

        for (int s = 0; s < numSamples; ++s)
            peak = std::max (peak, std::abs (inputs[slot][s]));

        auto& meter = meters[(size_t) i];
        float stored = meter.load (std::memory_order_relaxed);

        // A failed exchange reloads stored, so the peak is retried only while it is still the
        // higher one.
        while (peak > stored && ! meter.compare_exchange_weak (stored, peak, std::memory_order_relaxed))
        {
        }
    }

    const int word = routingWord.load (std::memory_order_relaxed);
    const int newMode = (word >> 16) & 0xff, newFirst = (word >> 8) & 0xff, newSecond = word & 0xff;

    // One input ignores the second channel, so a change there starts no ramp.
    if (newMode != mode || newFirst != first || (newMode != oneInput && newSecond != second))
        setRouting (newMode, newFirst, newSecond);

    // Only outputs that exist are written (a shorter output list is never overrun).
    float* bus0 = numOutputs >= 1 ? outputs[0] : nullptr;
    float* bus1 = numOutputs >= 2 ? outputs[1] : nullptr;
    float* bus2 = nullptr;
    int bus2Index = -1;

    for (int i = 2; i < numOutputs; ++i)
        if (outputs[i] != nullptr)
        {
            bus2 = outputs[i];
            bus2Index = i;
            break;
        }

    // A bus without an output is mixed all the same, because its gains must follow the routing.
    mixBus (0, bus0, inputs, numInputs, numSamples);
    mixBus (1, bus1, inputs, numInputs, numSamples);
    mixBus (2, bus2, inputs, numInputs, numSamples);

    for (int i = bus2Index + 1; bus2 != nullptr && i < numOutputs; ++i)
        if (outputs[i] != nullptr && outputs[i] != bus2)
            std::memcpy (outputs[i], bus2, sizeof (float) * (size_t) numSamples);

    rampCount = std::max (0, rampCount - numSamples);

    // Once the count runs out, this removes any rounding left by the repeated steps.
    if (rampCount == 0)
        currentGains = targetGains;
}

} // namespace tamsvik
