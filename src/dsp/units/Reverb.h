#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tamsvik::dsp
{

/** Six room types on one network of eight damped combs and four all-passes per channel,
    followed by a pre-delay, a high-pass and a wet level, added to the dry signal.
    Switching off fades only the send (5 ms); the tail keeps ringing. Audio thread only,
    except tailSeconds, which other threads may read. */
class Reverb
{
public:
    static constexpr int numTypes = 6;   // "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated"

    Reverb();

    /** False outside 1000..768000 Hz, for maxBlock < 1 or channels other than 1 and 2. */
    [[nodiscard]] bool prepare (double sampleRate, int maxBlock, int channels);
    [[nodiscard]] bool process (float* const* channelData, int numChannels, int numSamples, bool on) noexcept;
    void reset() noexcept;

    /** The network's own controls (0..1 each, width 0..1, freeze at 0.5 and above). */
    void setParameters (float roomSize, float damping, float wetLevel, float dryLevel, float width, float freeze) noexcept;

    // Parameter updates from the core; a value that is not finite is skipped.
    void setType (float index) noexcept;
    void setMix (float percent) noexcept;
    void setDecay (float value) noexcept;
    void setPredelayMs (float ms) noexcept;
    void setHighPassHz (float hz) noexcept;

    /** Room size of a type at a decay: log2 (decay) / 4 above the type's base, 0.05..0.98. */
    static float roomFor (int type, float decay) noexcept;

    float tailSeconds() const noexcept { return tail.load (std::memory_order_relaxed); }
    int getType() const noexcept       { return type; }
    float getMix() const noexcept      { return mix; }
    float getDecay() const noexcept    { return decay; }
    float getPredelayMs() const noexcept { return predelayMs; }
    bool isReady() const noexcept      { return ready; }
    /** Whether the network rests: its buffers and sends hold only zeros. */
    bool isResting() const noexcept    { return networkSilent; }
    int combLength (int channel, int comb) const noexcept { return (int) combs[(size_t) channel][(size_t) comb].buffer.size(); }

    /** Samples of the last piece of reverb output, and that output for channel 0 (the monitor reads it). */
    int lastOutputCount() const noexcept { return lastCount; }
    const float* lastOutput() const noexcept { return out[0].data(); }

private:
    struct Smoothed
    {
        float current = 0.0f, target = 0.0f, step = 0.0f;
        int32_t countdown = 0, stepsToTarget = 0;

        void setTarget (float value) noexcept;
        void jump() noexcept { current = target; countdown = 0; }
        float next() noexcept;
        void advance (int steps) noexcept;
    };

    struct Comb
    {
        std::vector<float> buffer;
        int64_t index = 0;
        float last = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> buffer;
        int64_t index = 0;
    };

    struct HighPass
    {
        double a1 = 0.0, a2 = 0.0, a3 = 0.0, m0 = 1.0, m1 = 0.0, m2 = 0.0;
        std::array<float, 16> ic1 {}, ic2 {};
    };

    void applyTypeSettings() noexcept;
    void updateTail() noexcept;
    void designHighPass() noexcept;
    void clearChannel (int channel) noexcept;
    void clearAll() noexcept;
    void runNetwork (int numChannels, int numSamples) noexcept;
    bool networkRests (int numChannels, int numSamples) noexcept;
    bool networkIsSilent() const noexcept;
    void modulate (int numChannels, int numSamples) noexcept;
    // The steps of one block, in the order process runs them.
    void moveSendRamp (int32_t target, int steps) noexcept;
    void keepTimeWithoutAudio (int numSamples, int32_t target) noexcept;
    void fillSends (const float* const* channelData, int numChannels, int start, int length, bool on, int32_t target) noexcept;
    void predelayAndFilter (int numChannels, int length) noexcept;
    void addOrDropPiece (float* const* channelData, int numChannels, int start, int length) noexcept;
    void flushHighPass() noexcept;
    template <typename Fn> void forEachSmoothed (Fn&& fn) noexcept;

    std::array<std::array<Comb, 8>, 2> combs;
    std::array<std::array<AllPass, 4>, 2> allPasses;
    Smoothed damping, feedback, dryGain, wetGain1, wetGain2;
    float gain = 0.015f;
    double coreRate = 44100.0;

    HighPass hpf;
    int32_t flushCounter = 0, type = 1;
    float mix = 0.2f, decay = 1.0f, predelayMs = 0.0f, hpfHz = 120.0f;
    std::atomic<float> tail { 0.0f };
    double rate = 48000.0;
    std::array<std::vector<float>, 2> wet, out, predelayRing, modRing;
    std::array<bool, 2> channelUsed {};
    int32_t sendRampLength = 1, sendRampPos = 0;
    float sendRampInverse = 1.0f;
    bool rampStarted = false, clear = true, ready = false;
    int32_t lastCount = 0, predelayPos = 0, modPos = 0, maxBlock = 0, channels = 2;
    float lfoPhase = 0.0f;
    // Once the sends and every comb and all-pass hold exact zeros, the network would
    // only turn zeros into zeros: it rests until a send is not zero.
    bool networkSilent = false;
    int32_t silentSends = 0;
};

} // namespace tamsvik::dsp
