#pragma once

#include "capture/block/DelayAlignment.h"
#include "capture/block/RigLoader.h"
#include "capture/device/DeviceLibrary.h"
#include "capture/rig/RigPlayer.h"
#include "dsp/engine/EngineHooks.h"
#include "dsp/engine/ScopeHistory.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tamsvik::core
{
/** The preamp block that plays a captured device: the device list, the
    selection, the rig player with its background model loads and clean-match
    fits, and the gains, silence and taps around it. Everything but
    processStage runs on the message thread, except the preparation, which a
    host may run on a thread of its own: the set-up lock keeps the two apart. */
class CapturedBlock : public dsp::AmpModelStage
{
public:
    using Pack = device::DeviceLibrary::Pack;

    CapturedBlock();
    ~CapturedBlock() override;

    /** Called at the end of a pump pass that ran its loads at once. */
    std::function<void()> onLoaded;

    /** Called on the message thread when the slots' latency may have changed. */
    std::function<void()> onLatencyChange;

    std::vector<Pack> devices;

    /** Held by whoever changes or prepares the block, never by the audio thread.
        Recursive, because the processor's set-up paths call one another. */
    using SetUpLock = std::unique_lock<std::recursive_mutex>;
    SetUpLock holdSetUp() { return SetUpLock (setUpMutex); }

    /** Plays device index (an out-of-range index plays the first device). */
    void select (int index);

    /** A saved device key that is not among the devices: plays silence until a
        present one is selected. An empty key forgets the missing one. */
    void selectByKey (const juce::String& key, int index);

    int indexOfKey (const juce::String& key) const;

    /** As indexOfKey, then the first device whose rig id is the key. */
    int indexOfDevice (const juce::String& key) const;

    /** The label indices of the device's first two channel switches (controls of the
        channel or boost role with at least two values); a negative or out-of-range index
        keeps the control's default. Plays the capture that the new setting picks. */
    void setSwitches (int first, int second);

    /** Sets a control of the loaded rig by label or by position; false when the rig
        has no such control or does not take the value. */
    bool setControl (const juce::String& name, const juce::String& label);
    bool setControlPosition (const juce::String& name, double x);

    /** Sets every control of the rig again to its current label. */
    void reapplyControls();

    /** A switch of the loaded rig: its name, value labels and default. */
    struct Choice
    {
        juce::String name;
        juce::StringArray labels;
        int defaultIndex = 0;
    };

    juce::Array<Choice> controlChoices() const;

    /** The names of the loaded rig's first two channel switches, the controls that
        setSwitches sets, in its order. */
    juce::StringArray channelSwitchNames() const;

    /** The label of the position of a tone control nearest to x (0..1); empty for an
        unknown index or a numeric control. */
    juce::String positionLabel (int controlIndex, float x) const;

    /** The index of the position nearest to x (0..1) of a control with count positions
        (at least one); ties go to the even index. */
    static int nearestPosition (float x, int count) noexcept;

    /** Gives each slot the output level of the model file it shows. */
    void syncSlotGains();

    /** Whether the loaded rig has a tone control that can change the sound. */
    void updateHasControls();

    /** Hands the next load job to the pool, or with no pool runs every pending
        job at once. */
    void pump (juce::ThreadPool* pool);

    /** Turns the background clean-match fits on (off at construction) and plans them. */
    void enableFits();
    bool fitsStarted() const noexcept { return fitsEnabled; }

    /** The blend-dirty mark and its two companions; the processor's amp-blend
        update clears all three when the first is raised. */
    std::array<bool, 3> blendDirty {};

    /** Fits gathered for the current selection, by model key. */
    const std::map<std::string, quorvane::rigplayer::CleanMatchFit>& fittedMatches() const noexcept { return fitted; }
    size_t queuedFits() const noexcept { return fitQueue.size(); }
    int fitJobsStarted() const noexcept { return fitJobs; }

    int selectedIndex = -1;
    juce::String currentKey;
    /** The device the block plays, as it was selected; null when none. */
    std::shared_ptr<const Pack> selectedDevice() const noexcept { return selected; }
    juce::String missingKey;

    /** Whether the block plays (the on/off mix follows it at each selection). */
    bool engaged = true;

    /** Sets the controls again after every selection. */
    bool reapplyOnSelect = false;

    /** Linear input gain and output level; written by the message thread. */
    std::atomic<float> inputGain { 1.0f };
    std::atomic<float> outputDb { 0.0f };

    bool isSilenced() const noexcept { return silenced.load(); }
    bool hasControls() const noexcept { return controlsPresent; }
    float slotGain (int slot) const noexcept { return slotGains[(size_t) (slot & 1)].load(); }
    const std::string& slotKey (int slot) const noexcept { return slotKeys[(size_t) (slot & 1)]; }
    int loadSerialNumber() const noexcept { return loadSerial; }

    /** The crossfade position the audio has reached, 0 = slot A .. 1 = slot B. */
    float slotPosition() const noexcept { return (float) player.crossfadePosition(); }

    quorvane::rigplayer::RigPlayer& getPlayer() noexcept { return player; }
    quorvane::rigplayer::RigLoader& getLoader() noexcept { return loader; }
    const quorvane::rigplayer::RigLoader& getLoader() const noexcept { return loader; }

    /** The last 2048 dry and processed samples of channel 0; the sequence is odd
        while a block is being written. */
    static constexpr int ringSize = 2048;
    std::array<float, ringSize> dryRing {}, wetRing {};
    std::atomic<int> ringSequence { 0 };

    ScopeHistory scope;

    // AmpModelStage
    void prepareStage (double sampleRate, int maxBlock, int numChannels) override;
    void processStage (juce::AudioBuffer<float>& buffer) noexcept override;
    int modelLatencySamples() const noexcept override;
    bool bringsOwnEq() const noexcept override { return false; }

private:
    using Loaded = quorvane::rigplayer::RigLoader::Loaded;

    void clearSelection();
    void resetSlots();
    void acceptLoaded (Loaded&& result, int serial);
    void applySwitches();
    void noteLatency();
    void loadFinished();

    /** One model to fit, with what the worker needs to read and measure it. */
    struct FitAsk
    {
        std::shared_ptr<const Pack> pack;
        std::string key;
        double inputDb = 0.0;
        int lagEstimate = 0;
        bool invertedHint = false;
    };

    using FitMap = std::map<std::string, quorvane::rigplayer::CleanMatchFit>;

    void planFits();
    void serveFit (juce::ThreadPool* pool);
    static FitMap fitOne (const FitAsk& ask);
    void fitDone (int serial, const FitMap& result);
    void applyFits (const FitMap& fits);
    static const quorvane::rigplayer::RigStage* captureStageOf (const Pack& pack);

    std::recursive_mutex setUpMutex;
    quorvane::rigplayer::RigPlayer player;
    quorvane::rigplayer::RigLoader loader { player };
    std::shared_ptr<const Pack> selected;
    std::atomic<bool> silenced { false }, rigPlaying { false };

    /** Odd while a selection empties and refills the player, which reaches the audio thread
        through several mailboxes; a chunk that may have met part of that glides like any
        other cut. */
    std::atomic<uint32_t> slotChanges { 0 };
    void beginSlotChange() noexcept { slotChanges.fetch_add (1, std::memory_order_acq_rel); }
    void endSlotChange() noexcept { slotChanges.fetch_add (1, std::memory_order_release); }
    bool wasSilenced = false;
    bool controlsPresent = false;
    std::array<std::string, 2> slotKeys;
    std::array<int, 2> switches { -1, -1 };
    std::array<std::atomic<float>, 2> slotGains { 1.0f, 1.0f };
    int loadSerial = 0;

    bool fitsEnabled = false, fitBusy = false;
    std::vector<FitAsk> fitQueue;
    FitMap fitted;
    juce::String fitCacheKey;
    std::map<juce::String, FitMap> fitCache;
    int selectionSerial = 0, fitJobs = 0;
    int lastLatency = 0;

    // Audio thread.
    void smoothCut (juce::AudioBuffer<float>& buffer, int n, bool cut) noexcept;

    static constexpr int cutGlideSamples = 256;
    std::array<float, 2> lastOutput {}, cutOffset {};
    int cutRemaining = 0;
    bool wasPlaying = false;
    uint32_t slotChangesSeen = 0;
    juce::AudioBuffer<float> dry;
    float inputGainApplied = 1.0f, appliedGain = 1.0f, muteState = 1.0f;
    juce::SmoothedValue<float> outputSmoother { 1.0f };
    int ringIndex = 0;

    std::shared_ptr<int> liveness = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (CapturedBlock)
};
} // namespace tamsvik::core
