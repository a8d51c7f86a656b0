#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tamsvik
{

/** Picks one or two of up to 64 input channels and mixes them into up to
    three output buses; a new choice glides over 20 ms. Keeps a peak meter
    per input channel. One thread routes; the routing word and the meters are
    single words that another thread may touch. */
class InputRouter
{
public:
    static constexpr int maxChannels = 64;
    static constexpr int numBuses = 3;

    enum Mode : int { oneInput = 0, twoSummed = 1, pair = 2 };

    /** byte 2 = mode, byte 1 = first channel, byte 0 = second (64+ = none). */
    static int makeRoutingWord (int mode, int first, int second) noexcept
    {
        return ((mode & 0xff) << 16) | ((first & 0xff) << 8) | (second & 0xff);
    }

    InputRouter() noexcept;

    void configure (double sampleRate, std::uint64_t enabledMask) noexcept;
    void route (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs, int numSamples) noexcept;
    void setRouting (int mode, int first, int second) noexcept;

    void setRoutingWord (int word) noexcept  { routingWord.store (word, std::memory_order_relaxed); }
    int getRoutingWord() const noexcept      { return routingWord.load (std::memory_order_relaxed); }

    /** Takes the peak of an input channel since the last take. */
    float takeMeter (int channel) noexcept   { return meters[(size_t) channel].exchange (0.0f); }
    float peekMeter (int channel) const noexcept { return meters[(size_t) channel].load(); }

    int slotOf (int channel) const noexcept  { return slots[(size_t) channel]; }
    float currentGain (int bus, int channel) const noexcept { return currentGains[(size_t) bus][(size_t) channel]; }

private:
    void setTargets() noexcept;
    void mixBus (int bus, float* dest, const float* const* inputs, int numInputs, int numSamples) noexcept;

    std::array<int, maxChannels> slots {};
    std::atomic<int> routingWord { 0 };
    std::array<std::atomic<float>, maxChannels> meters;
    std::array<std::array<float, maxChannels>, numBuses> currentGains {}, targetGains {};
    int mode = 0, first = 0, second = 0;
    int rampCount = 0;
    float rampStep = 0.0f;
};

} // namespace tamsvik
