#pragma once

#include <optional>
#include <vector>

namespace nam
{

/** A loaded capture model that turns a stream of input samples into output
    samples, block by block, keeping its state between blocks.

    Reset (sampleRate, maxBufferSize) sizes every buffer for blocks of up to
    maxBufferSize frames and, unless switched off, prewarms the model with
    silence. process() then never allocates, locks or throws; a longer block is
    run in pieces of maxBufferSize, and before the first Reset it outputs
    silence. */
class DSP
{
public:
    DSP (int numInputChannels, int numOutputChannels, double expectedSampleRate);
    virtual ~DSP();

    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    /** Sizes the buffers, clears the state and prewarms when the prewarm-on-reset
        switch is on. The rate is recorded only: the model always computes at its
        expected rate. */
    void Reset (double sampleRate, int maxBufferSize);

    /** Runs silence through the model until it has settled: whole blocks of the
        buffer size, at least GetPrewarmSamples() frames. */
    virtual void prewarm();

    /** One channel pointer per input and per output channel. Input and output may
        be the same buffers. */
    void process (const float* const* input, float* const* output, int numFrames) noexcept;

    /** Takes over the running state of another instance of the same model, prepared
        alike, so that from here on both give the same output for the same input.
        Never allocates. False where the model cannot (then each instance must be
        run for itself). */
    virtual bool CopyStateFrom (const DSP& other) noexcept
    {
        (void) other;
        return false;
    }

    /** How many samples of silence settle the model (its receptive field). */
    virtual int GetPrewarmSamples() const { return 0; }

    virtual void SetPrewarmOnReset (bool shouldPrewarm) { prewarmOnReset = shouldPrewarm; }
    bool GetPrewarmOnReset() const noexcept { return prewarmOnReset; }

    bool HasLoudness() const noexcept { return loudness.has_value(); }
    /** The output loudness in dB; throws std::runtime_error when the model has none. */
    double GetLoudness() const;
    void SetLoudness (double decibels) { loudness = decibels; }

    bool HasInputLevel() const noexcept { return inputLevel.has_value(); }
    double GetInputLevel() const;
    void SetInputLevel (float dBu) { inputLevel = dBu; }

    bool HasOutputLevel() const noexcept { return outputLevel.has_value(); }
    double GetOutputLevel() const;
    void SetOutputLevel (float dBu) { outputLevel = dBu; }

    /** The rate the model was trained at, or -1 when the file does not say. */
    double GetExpectedSampleRate() const noexcept { return modelRate; }

    int NumInputChannels() const noexcept { return numInputs; }
    int NumOutputChannels() const noexcept { return numOutputs; }

    /** The block size given to the last Reset, 0 before the first. */
    int GetMaxBufferSize() const noexcept { return maxBlock; }
    double GetSampleRate() const noexcept { return sampleRate; }

protected:
    /** Sizes everything for blocks of up to maxBufferSize and clears the state. */
    virtual void prepare (int maxBufferSize) = 0;

    /** Processes numFrames <= the prepared block size. */
    virtual void processBlock (const float* const* input, float* const* output, int numFrames) noexcept = 0;

    /** Processes silence in whole blocks until at least the given number of frames have run. */
    void runSilence (int frames);

private:
    const int numInputs, numOutputs;
    const double modelRate;
    double sampleRate = -1.0;
    int maxBlock = 0;
    bool prewarmOnReset = true;
    std::optional<double> loudness;
    std::optional<float> inputLevel, outputLevel;

    std::vector<float> silence, discard;
    std::vector<const float*> inputPointers, silencePointers;
    std::vector<float*> outputPointers, discardPointers;
};

/** A model whose width can be chosen at run time (slimmable WaveNet, container). */
class SlimmableModel
{
public:
    virtual ~SlimmableModel() = default;

    /** Chooses the model for a size in [0, 1] and resets it when the model has
        been reset before. Call it off the audio thread, never while processing. */
    virtual void SetSlimmableSize (double size) = 0;

    /** The sizes at which the choice changes. */
    virtual std::vector<double> GetSlimmableBreakpoints() const = 0;
};

} // namespace nam
