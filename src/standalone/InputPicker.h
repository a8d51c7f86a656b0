#pragma once

#include "dsp/engine/InputRouter.h"
#include "appkit/InputList.h"
#include "standalone/InputPicks.h"
#include "standalone/StandaloneHolder.h"

#include <array>
#include <functional>
#include <string>

namespace tamsvik::standaloneInputs
{
/** Chooses which device inputs of the stand-alone program feed the amp,
    routes and meters them on the audio thread through the holder's hook, and
    remembers the choice per device in the program's settings.

    One per process (`getInstance`); it lives until JUCE's shutdown and finds
    its holder through `StandaloneHolder::getInstance`, so it outlives the
    holder safely. */
class Picker : public StandaloneHolder::InputPicker,
               public juce::DeletedAtShutdown,
               private juce::Timer
{
public:
    explicit Picker (StandaloneHolder& holder);
    ~Picker() override;

    static Picker* getInstance() noexcept;

    void prepare (juce::AudioIODevice* device) override;
    void route (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                int numSamples) noexcept override;

    /** Re-reads the device and brings the routing in line with the picks. */
    void refresh();
    /** A click on input i of the list; shift adds (one amp) or sets the right amp. */
    void click (int input, bool shift);

    int getChannelCount() const noexcept { return channelCount; }
    const Pick& getCurrentPick() const noexcept { return currentPick; }
    bool isDualAmp() const noexcept { return dualAmp; }
    const juce::String& getDeviceName() const noexcept { return deviceName; }
    /** The decaying peak of input i shown by the list (0 outside 0..63). */
    float displayLevel (int input) const noexcept;
    const InputRouter& getRouter() const noexcept { return router; }

    /** The menu items of the input list, added when a picker with at least one input exists. */
    static void addTo (juce::PopupMenu& menu);
    static constexpr int listItemId = 0x7f000000, hintItemId = 0x7f000001;

    /** The list's badge of input i: "L", "R" or "LR" with two amps, "+" when summed. */
    juce::String badgeOf (int input) const;
    bool isPicked (int input) const noexcept;

    /** Called by the 30 Hz timer: takes the meters, then refreshes. */
    void tick();

private:
    void timerCallback() override { tick(); }
    void ensureActive (std::uint64_t mask);
    bool computeDualAmp() const;
    juce::AudioIODevice* currentDevice() const;

    InputRouter router;
    std::function<std::string (const std::string&)> readSetting;
    std::function<void (const std::string&, const std::string&)> writeSetting;
    juce::String deviceName;
    int channelCount = 0;
    std::uint64_t activeMask = 0;
    Pick singlePick { Pick::single, 0, 0 }, dualPick { Pick::twoAmps, 0, 1 }, currentPick { Pick::single, 0, 0 };
    bool dualAmp = false;
    std::array<float, maxInputs> displayPeaks {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Picker)
};
} // namespace tamsvik::standaloneInputs
