#pragma once

#include "capture/model/ModelLoading.h"
#include "capture/model/PolyphaseResampler.h"

#include <atomic>
#include <memory>
#include <vector>

namespace quorvane::nam
{

/** One channel's way through the model: host rate to model rate, the model,
    and back. */
struct ChannelPath
{
    ChannelPath();

    PolyphaseResampler in, out;
    std::vector<float> modelIn, modelOut;
};

/** One loaded model ready to run at the host's rate and block size, with a
    second instance for the right channel (built on the first stereo prepare
    from the kept model bytes). Converts to and from the model's rate, applies
    the loudness gain and drains a channel's tail with silence once it stops
    being fed. prepare and flush run off the audio thread; process allocates
    nothing. */
class ModelRunner
{
public:
    ModelRunner (ModelPointer (&models)[2], std::shared_ptr<const std::vector<uint8_t>> keptBytes,
                 const ModelInfo& info, float levelOffsetDb);
    ~ModelRunner();

    ModelRunner (const ModelRunner&) = delete;
    ModelRunner& operator= (const ModelRunner&) = delete;

    /** Sizes everything for the host and flushes; false (not ready) when the
        right model cannot be built or the rates or block do not fit. */
    [[nodiscard]] bool prepare (double hostRate, int block, int channels);

    /** In place; numChannels 0 or 1 drains the channels not fed. While the two
        channels have carried bit-identical samples since the last prepare, the
        left model runs for both. */
    [[nodiscard]] bool process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Runs the pending tails out with silence and restarts the resamplers. */
    void flush();

    /** Turns each model's own prewarm on reset on or off. */
    void setModelPrewarm (bool shouldPrewarm);

    /** Where the runner's stage keeps its gain switch and sample counters. */
    void attach (const std::atomic<bool>* gainSwitch, std::atomic<uint64_t>* drained, std::atomic<uint64_t>* flushed) noexcept;
    void setLiveCount (int* counter) noexcept { liveCount = counter; }

    bool isReady() const noexcept { return ready; }
    int numModels() const noexcept { return models[1] != nullptr ? 2 : 1; }
    double getHostRate() const noexcept { return hostRate; }
    int getBlock() const noexcept { return block; }
    bool isResampling() const noexcept { return resampling; }
    uint32_t getDelay() const noexcept { return delay; }
    uint32_t getTail() const noexcept { return tail; }
    int32_t getTailBase() const noexcept { return tailBase; }
    uint32_t getModelBlock() const noexcept { return modelBlock; }
    double getModelRate() const noexcept { return modelRate; }
    double getLoudness() const noexcept { return loudness; }
    bool hasLoudness() const noexcept { return modelHasLoudness; }
    float getGain() const noexcept { return gain; }
    bool isLstm() const noexcept { return lstm; }
    /** Whether the left model is running for both channels. */
    bool isTwinned() const noexcept { return twinned; }
    uint32_t getIdentity() const noexcept { return identity; }
    bool keepsBytes() const noexcept { return keptBytes != nullptr; }
    ::nam::DSP* getModel (int index) const noexcept { return models[index & 1].get(); }

private:
    bool buildRightModel();
    [[nodiscard]] bool configure (double rate);
    void processChannel (ChannelPath& path, ::nam::DSP& model, float* data, int count, float g) noexcept;
    void drain (int channel, int count) noexcept;
    void separateTwins() noexcept;
    static bool alike (const float* left, const float* right, int count) noexcept;

    ModelPointer models[2];
    std::shared_ptr<const std::vector<uint8_t>> keptBytes;
    const std::atomic<bool>* gainSwitch = nullptr;
    std::atomic<uint64_t>* drainCounter = nullptr;
    std::atomic<uint64_t>* flushCounter = nullptr;
    int* liveCount = nullptr;
    bool ready = false;
    float gain = 1.0f;
    double modelRate = -1.0;
    double loudness = 0.0;
    bool modelHasLoudness = false;
    int32_t tailBase = 0;
    double hostRate = 48000.0;
    int block = 512;
    bool resampling = false;
    double runRate = 48000.0;
    uint32_t delay = 0;
    uint32_t modelBlock = 1024;
    uint32_t tail = 0;
    int32_t extraTail = 0;
    bool lstm = false;
    uint32_t identity = 0;
    uint32_t drainLeft = 0, drainRight = 0;
    bool activeLeft = false, activeRight = false;
    // While both channels have carried the same samples since the models were
    // reset, the right model's state is the left's: the left runs for both, and
    // the right takes over its state where they part.
    bool canTwin = false, twinned = false;
    std::vector<float> scratch;
    ChannelPath paths[2];
};

/** The delay a runner adds at a host rate for a model of the given rate (0 or less: the
    required 48 kHz): its resamplers' when the rates differ, else none. Known before the
    runner is built. */
uint32_t resamplingDelay (double hostRate, double modelRate) noexcept;

/** Owns one runner, or none. */
using RunnerHolder = std::unique_ptr<ModelRunner>;

/** Loads the model bytes and prepares a runner for the host; empty on any
    failure (bad bytes, a model that is not one in, one out, or whose rate is
    further than 0.5 Hz from 48 kHz). sharedBytes, when given, holds the same
    bytes and is kept instead of a copy. quick skips the models' own prewarm. */
RunnerHolder buildRunner (const uint8_t* bytes, size_t length, std::shared_ptr<const std::vector<uint8_t>> sharedBytes,
                          double hostRate, int block, float levelOffsetDb, int channels, bool quick);

/** buildRunner over the vector's bytes, level offset 0 and quick: the load job's form. */
RunnerHolder buildRunnerForJob (std::shared_ptr<const std::vector<uint8_t>> bytes, double hostRate, int block, int channels);

} // namespace quorvane::nam
