#pragma once

#include "dsp/convolution/Convolver.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace tamsvik
{

/** How the cabinet shapes its impulse response before playing it. */
struct CabIrSettings
{
    bool trimOn = false;
    float trimLength = 1.0f;   // kept fraction, 0.001 .. 1
    bool hpfOn = false;
    float hpfHz = 80.0f;
    int hpfSlope = 12;         // dB per octave: 6, 12, 18, 24 or 48
    bool lpfOn = false;
    float lpfHz = 8000.0f;
    int lpfSlope = 12;
    bool invertIr = false;

    bool operator== (const CabIrSettings&) const noexcept;
    bool operator!= (const CabIrSettings& other) const noexcept { return ! operator== (other); }
};

/** The cabinet stage: convolves one or two channels with the cabinet's impulse
    response through a convolver of five seconds' capacity, guards the output
    against non-finite samples and lets the tail ring out after the stage goes off.

    Audio side (this library): prepare() while audio is stopped, with the caller
    holding getIrMutex(); process(), idle(), flush() on the audio thread, never
    allocating or locking.

    Response side (defined in the cabinet library, src/cabinet/ir): loadIrFile(),
    clearIr(), applySettings() and setBassWeighting() run off the audio thread and
    take the response mutex themselves; prepareIr() expects the caller to hold it.
    The response reaches the audio thread only through the convolver's slot
    hand-over, and the stage learns of it through an atomic flag. */
class CabConvolver
{
public:
    static constexpr double capacitySeconds = 5.0;

    CabConvolver() = default;

    //==============================================================================
    /** Prepares for a rate, largest block and channel count (clamped to 1..2).
        Empties the loaded response: it must be loaded again afterwards. The caller
        holds getIrMutex(). */
    void prepare (double sampleRate, int maxBlock, int numChannels);

    /** Convolves the first min(numChannels, prepared channels) arrays in place when
        on; does nothing when off. */
    void process (float* const* channelData, int numChannels, int numSamples, bool on) noexcept;

    /** Called once per chunk while the stage is off, so the tail drains and a
        response that arrives meanwhile is handed over. */
    void idle (int numSamples) noexcept;

    /** Samples needed to flush the current response out of the convolver. */
    int tailSamples() const noexcept;

    /** Runs the convolver on silence and drops its output. */
    void flush (int numSamples) noexcept;

    /** Plays a response that is ready at the playback rate: leading and trailing
        samples below 1e-4 are dropped (one zero sample when nothing is left), the
        response is staged in the convolver, and the new-response flag is raised
        when it was. Off the audio thread; the caller holds getIrMutex(). */
    void playPreparedIr (const std::vector<float>& ir);

    bool isReady() const noexcept { return ready; }
    bool isSettled() const noexcept { return settled; }
    int getChannels() const noexcept { return channels; }
    double getRate() const noexcept { return rate; }
    const quorvane::rigplayer::Convolver& getConvolver() const noexcept { return convolver; }

    //==============================================================================
    /** Decodes WAV or AIFF bytes (first channel, 8000..768000 Hz, at most 5 s, all
        samples finite) and plays them. On refusal the previous response keeps
        playing, false is returned and, when given, error says why. */
    [[nodiscard]] bool loadIrFile (const void* bytes, size_t size, juce::String* error = nullptr);

    /** Plays silence: one zero sample at 48 kHz. */
    void clearIr();

    /** Changes the shaping settings, preparing the response again when they changed. */
    void applySettings (const CabIrSettings& newSettings);

    /** Chooses the bass loudness weighting, preparing the response again when it changed. */
    void setBassWeighting (bool bass);

    /** Stages a response that was held back while a switch ran; raises the new-response
        flag when it staged. True when nothing waits any more. Message thread. */
    bool applyPendingIr();

    /** Turns the raw response into the one the convolver plays. Caller holds getIrMutex(). */
    void prepareIr();

    /** Trim with fade, filters and polarity, in place, at the given rate. Caller holds getIrMutex(). */
    void shapeIr (std::vector<float>& ir, double irSampleRate) const;

    /** A high- or low-pass cascade for a slope in dB per octave, in place. */
    static void applySlopeFilter (std::vector<float>& ir, double irSampleRate, bool highPass, float cutoffHz, int slope);

    std::mutex& getIrMutex() noexcept { return irMutex; }
    float getIrSeconds() const noexcept { return irSeconds.load (std::memory_order_relaxed); }
    bool hasIr() const;

private:
    // Audio side
    bool settled = true;
    int idleCountdown = 0;
    int muteCountdown = 0;
    double rate = 48000.0;
    std::vector<float> silence;
    std::atomic<bool> irChanged { false };
    std::atomic<float> irSeconds { 0.0f };
    quorvane::rigplayer::Convolver convolver;
    bool ready = false;
    int channels = 1;
    std::vector<float> scratch;

    // Response side, guarded by irMutex
    mutable std::mutex irMutex;
    std::vector<float> rawIr;
    double irRate = 48000.0;
    std::vector<float> resampledIr;
    CabIrSettings settings;
    bool bassWeighting = false;
};

} // namespace tamsvik
