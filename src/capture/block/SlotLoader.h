#pragma once

#include "capture/model/NamStage.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::rigplayer
{

/** The two model slots of a rig and their loads. The message thread loads a
    rig's model list, says which stage each slot should hold, hands out one load
    job at a time and installs finished ones; a worker builds the runner; the
    audio thread asks for the stages it is missing, picks up published ones and
    crossfades between the slots. Results of an earlier rig are dropped by the
    request serial. */
class SlotLoader
{
public:
    using Bytes = std::vector<uint8_t>;
    using SharedBytes = std::shared_ptr<const Bytes>;
    using ByteProvider = std::function<Bytes (const std::string& key)>;

    struct ModelEntry
    {
        std::string key;
        SharedBytes bytes;
    };

    struct LoadJob
    {
        uint32_t slot = 0;
        uint64_t stageId = 0;
        std::string key;
        SharedBytes bytes;
        ByteProvider provider;
        double rate = 48000.0;
        int block = 512;
        int channels = 2;
        uint64_t serial = 0;
    };

    struct Loaded
    {
        LoadJob job;
        SharedBytes bytes;
        bool fetched = false;
        nam::RunnerHolder runner;
    };

    SlotLoader();
    ~SlotLoader();

    //==============================================================================
    // Message thread.

    /** Sizes both slots; not while audio runs. */
    void prepare (double rate, int block, int channels);

    /** Empties the rig; results of earlier jobs will be dropped. */
    void clear();

    /** Loads a rig's model list: one entry per distinct key of the files, in
        the order the files first name them. */
    void load (const std::vector<std::string>& fileKeys, ByteProvider provider);

    /** The stage (file index + 1, 0 none) each slot should play and the crossfade
        position, 0 = A .. 1 = B. */
    void setWanted (int fileA, int fileB, float position);

    /** A single capture goes to the slot that is not heard, so that its load never
        changes what plays; the audio then crossfades to it. */
    void setWantedSingle (int file);

    std::optional<LoadJob> takeLoadJob();

    /** Worker: builds the runner; touches nothing of the loader. */
    static Loaded runLoadJob (LoadJob&& job);

    void install (Loaded&& result);

    /** Lets both slots free runners the audio thread has left. */
    void collect();

    bool isRigLoaded() const noexcept { return rigLoaded; }
    bool isJobInFlight() const noexcept { return jobInFlight; }
    uint64_t requestSerial() const noexcept { return serial; }
    uint64_t cachedByteCount() const noexcept { return cachedBytes; }
    size_t modelCount() const noexcept { return models.size(); }
    int stageOfFile (int file) const noexcept;
    int latencySamples() const noexcept;

    //==============================================================================
    // Audio thread.

    /** Plays the slots over the channels in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The crossfade position the audio thread has reached, 0 = A .. 1 = B. */
    float slotPosition() const noexcept { return heardPosition.load (std::memory_order_relaxed); }

    /** Samples of a crossfade between the slots. */
    static constexpr int crossfadeSamples = 1024;

private:
    uint64_t keyOf (uint64_t stageId) const noexcept { return stageId == 0 ? 0 : (serial << 24) | stageId; }
    void publishStage (unsigned slot, uint64_t stageKey);
    void acknowledge (uint32_t slot);

    std::vector<ModelEntry> models;
    std::vector<int> fileToStage;
    ByteProvider provider;
    uint64_t serial = 1, cachedBytes = 0;
    bool jobInFlight = false, rigLoaded = false;
    double rate = 48000.0;
    int block = 512, channels = 2;

    std::unique_ptr<nam::NamStage> stages[2];

    // Message thread -> audio thread.
    std::atomic<uint64_t> wanted[2] {};
    std::atomic<float> wantedPosition { 0.0f };
    std::atomic<uint64_t> shownKey[2] {};
    std::atomic<uint8_t> shownChanged { 0 };
    std::atomic<uint64_t> promotion { 0 }; // (stage key << 1) | slot, 0 none

    // Audio thread.
    uint64_t heard[2] {};
    float position = 0.0f;
    std::atomic<float> heardPosition { 0.0f };
    juce::AudioBuffer<float> slotB;
};

} // namespace quorvane::rigplayer
