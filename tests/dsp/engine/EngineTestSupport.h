/*
 * Gives the engine tests their parameters, amp, input signal and playback loop. ParameterSet owns
 * the atomic values and hands out pointers to them through bindTo, so it has to live as long as
 * the engine reads them. SpyAmp takes the amp's place in the engine and records what reaches it.
 * After the engine is prepared, playThroughCabinet makes the cabinet neutral; then playThrough can
 * send a testSignal through in blocks and collect the output.
 */
#pragma once

#include "dsp/engine/AmpEngine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tamsvik::test
{

/** Gives the cabinet a unit impulse and lets its switch to it end on silence, so the
    stage passes the signal as it is. A prepared cabinet holds no response. */
inline void playThroughCabinet (dsp::AmpEngine& engine, int block, std::vector<float> ir = { 1.0f })
{
    auto& cabinet = engine.cabinet();
    {
        // The mutex is held only while the response is handed over, and is free again before
        // process runs below.
        const std::lock_guard<std::mutex> lock (cabinet.getIrMutex());
        cabinet.playPreparedIr (std::move (ir));
    }

    // A block of 0 would give empty buffers and a loop that never moves on.
    block = std::max (1, block);
    std::vector<float> left ((size_t) block), right ((size_t) block);
    float* channels[2] = { left.data(), right.data() };

    // Runs for at least 50 ms. At 48 kHz and blocks of 64 that is 38 calls, 2432 samples for the
    // 2400 needed.
    for (int done = 0; done <= (int) std::lround (cabinet.getRate() * 0.05); done += block)
    {
        // The cabinet works in place, so its last output is cleared before each pass.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        cabinet.process (channels, cabinet.getChannels(), block, true);
    }
}

/** A set of live parameter values, looked up by id like the processor's
    parameter tree; ids that were never set are missing. */
class ParameterSet
{
public:
    ParameterSet()
    {
        for (const auto& [id, value] : guitarDefaults())
            set (id, value);
    }

    static std::vector<std::pair<std::string, float>> guitarDefaults()
    {
        // Preamp, cabinet and limiter start on, the other stages off. An id not listed here stays
        // missing until a test sets it.
        return { { "tuner_on", 0 }, { "gate_on", 0 }, { "preamp_on", 1 }, { "delay_on", 0 }, { "delay_present", 1 },
                 { "reverb_on", 0 }, { "reverb_present", 1 }, { "cab_on", 1 }, { "limiter_on", 1 },
                 { "in_trim", 0 }, { "out_trim", 0 }, { "tuner_mute", 0 }, { "stereo_mode", 1 },
                 { "gate_threshold", -60 }, { "gate_pos", 0 }, { "gate_decay", 0 }, { "delay_place", 0 },
                 { "reverb_place", 0 }, { "limiter_ceiling", -0.1f }, { "out_boost", 0 }, { "preamp_boost", 0 },
                 { "preamp_sel1", 0 }, { "preamp_sel2", 0 }, { "delay_mix", 0 }, { "delay_sync", 0 },
                 { "delay_time_ms", 350 }, { "reverb_mix", 30 }, { "reverb_type", 3 }, { "preamp_eq_mode", 1 } };
    }

    void set (const std::string& id, float value)
    {
        // A new id gets a null slot first. A known one keeps its atomic and only changes the
        // value, so pointers already given out by find stay valid.
        auto& slot = values[id];

        if (slot == nullptr)
            slot = std::make_unique<std::atomic<float>> (value);
        else
            slot->store (value);
    }

    // Destroys the atomic, so a pointer found earlier is dead afterwards. Remove ids before
    // binding an engine.
    void remove (const std::string& id) { values.erase (id); }

    std::atomic<float>* find (const char* id)
    {
        const auto it = values.find (id);
        return it == values.end() ? nullptr : it->second.get();
    }

    void bindTo (dsp::AmpEngine& engine, juce::AudioProcessorParameter* bypass = nullptr)
    {
        engine.parameters().bypass = bypass;
        engine.bindParameters ([this] (const char* id) { return find (id); });
    }

private:
    std::map<std::string, std::unique_ptr<std::atomic<float>>> values;
};

/** A captured amp for the engine's tests: a gain, a true delay of a chosen
    latency, and a record of the chunk sizes it was given. */
class SpyAmp final : public dsp::AmpModelStage
{
public:
    // Sizes the delay lines so the amp can run at once, then clears the count so that prepares
    // shows only later calls.
    SpyAmp() { prepareStage (0.0, 0, 0); prepares = 0; }

    float gain = 1.0f;
    // Atomic because a test may change it while another thread is in processStage.
    std::atomic<int> latency { 0 };
    float lastInputPeak = 0.0f;
    bool ownEq = false;
    std::array<int, 64> chunkSizes {};
    std::array<int, 64> chunkChannels {};
    int calls = 0;
    int prepares = 0;

    void prepareStage (double, int, int) override
    {
        ++prepares;
        for (auto& line : lines)
            line.assign (1 << 16, 0.0f);
        position = 0;
    }

    void processStage (juce::AudioBuffer<float>& b) noexcept override
    {
        // Only the first 64 calls are recorded; later ones still count in calls.
        if (calls < (int) chunkSizes.size())
        {
            chunkSizes[(size_t) calls] = b.getNumSamples();
            chunkChannels[(size_t) calls] = b.getNumChannels();
        }
        ++calls;
        lastInputPeak = b.getMagnitude (0, b.getNumSamples());
        // Read once, so the delay stays the same for the whole block.
        const int d = latency.load();

        // The line length is a power of two, so the mask wraps both ends. With p = 10 and d = 17
        // the difference is -7, which becomes 65529, seven samples before the end. The latency
        // must stay below 65536.
        const int mask = (1 << 16) - 1;
        int p = position;

        for (int i = 0; i < b.getNumSamples(); ++i, p = (p + 1) & mask)
            for (int c = 0; c < std::min (2, b.getNumChannels()); ++c)
            {
                auto& line = lines[(size_t) c];
                // Written before it is read, so a latency of 0 returns the current sample.
                line[(size_t) p] = b.getSample (c, i);
                b.setSample (c, i, gain * line[(size_t) ((p - d) & mask)]);
            }

        position = p;
    }

    int modelLatencySamples() const noexcept override { return latency; }
    bool bringsOwnEq() const noexcept override { return ownEq; }

private:
    std::array<std::vector<float>, 2> lines;
    int position = 0;
};

/** A deterministic test signal: a few sines and a little noise. */
inline std::vector<float> testSignal (int length, double rate, int seed = 1, float level = 0.3f)
{
    std::vector<float> x ((size_t) length);
    // The fixed seed makes each run produce the same noise. The noise stays within 0.005 whatever
    // the level, which scales only the sines.
    juce::Random random (seed);

    for (int i = 0; i < length; ++i)
        x[(size_t) i] = level * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate)
                                         + 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 1330.0 * i / rate))
                        + 0.01f * (random.nextFloat() - 0.5f);

    return x;
}

/** Plays a signal (same on every channel) through processBlock in host blocks
    of blockSize, returning every output channel end to end. */
inline std::vector<std::vector<float>> playThrough (dsp::AmpEngine& engine, const std::vector<float>& signal,
                                                    int numChannels, int blockSize)
{
    std::vector<std::vector<float>> out ((size_t) numChannels, std::vector<float> (signal.size()));
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (size_t offset = 0; offset < signal.size(); offset += (size_t) blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 480 give 480, 480 and 40.
        const int n = (int) std::min ((size_t) blockSize, signal.size() - offset);
        // The last argument keeps the allocated memory when the block shrinks. Old contents don't
        // matter, as each channel is filled again below.
        buffer.setSize (numChannels, n, false, false, true);

        for (int c = 0; c < numChannels; ++c)
            buffer.copyFrom (c, 0, signal.data() + offset, n);

        engine.processBlock (buffer, midi);

        for (int c = 0; c < numChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + (long) offset);
    }

    return out;
}

} // namespace tamsvik::test
