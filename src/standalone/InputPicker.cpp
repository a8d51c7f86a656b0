/*
 * Routes the audio device's inputs to the amp by turning a stored pick into one routing word for
 * the router. tick() updates the meters and then calls refresh(), which re-reads the device, its
 * active inputs and the amp's mode, and writes to the router only when something differs. A click
 * in the popup list changes the stored pick, saves it under a key made from the device name, and
 * goes through the same refresh(). The holder singleton gives access to the settings, processor
 * and device manager, and may be null.
 */
#include "standalone/InputPicker.h"

#include "core/EditorSurface.h"
#include "core/ParameterIds.h"

#include <cmath>

namespace tamsvik::standaloneInputs
{
namespace
{
Picker* currentPicker = nullptr;

// Bit i of the result stands for input i, so inputs 0 and 2 give 5. BigInteger reads bits past its
// end as false, so a short set needs no length check.
std::uint64_t maskOf (const juce::BigInteger& bits)
{
    std::uint64_t mask = 0;

    for (int i = 0; i < maxInputs; ++i)
        if (bits[i])
            mask |= std::uint64_t (1) << i;

    return mask;
}

juce::PropertiesFile* holderSettings()
{
    auto* holder = StandaloneHolder::getInstance();
    return holder != nullptr ? holder->getSettings() : nullptr;
}
} // namespace

Picker::Picker (StandaloneHolder& holder)
{
    currentPicker = this;

    // Both callbacks look the holder up on each call instead of capturing it. They must be set
    // before refresh() below, which may use them at once.
    readSetting = [] (const std::string& key) -> std::string
    {
        if (auto* settings = holderSettings())
            return settings->getValue (juce::String (juce::CharPointer_UTF8 (key.c_str()))).toStdString();

        return {};
    };

    writeSetting = [] (const std::string& key, const std::string& value)
    {
        if (auto* settings = holderSettings())
            settings->setValue (juce::String (juce::CharPointer_UTF8 (key.c_str())),
                                juce::String (juce::CharPointer_UTF8 (value.c_str())));
    };

    refresh();

    {
        auto& manager = holder.getDeviceManager();
        // Keeps the audio callback out while a device that is already open has its router
        // configured. The holder learns of this picker only afterwards.
        const juce::ScopedLock lock (manager.getAudioCallbackLock());

        if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->isOpen())
            prepare (device);
    }

    holder.setInputPicker (this);
    startTimerHz (30);
}

Picker::~Picker()
{
    stopTimer();

    // Unregisters only itself, so a picker that has since taken its place stays registered.
    if (auto* holder = StandaloneHolder::getInstance(); holder != nullptr && holder->getInputPicker() == this)
        holder->setInputPicker (nullptr);

    if (currentPicker == this)
        currentPicker = nullptr;
}

Picker* Picker::getInstance() noexcept
{
    return currentPicker;
}

void Picker::prepare (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return;

    // JUCE packs the callback's buffers to the active inputs: with inputs 0 and 2 active, buffer 1
    // carries input 2. The mask keeps that relation.
    router.configure (device->getCurrentSampleRate(), maskOf (device->getActiveInputChannels()));
}

void Picker::route (const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                    int numSamples) noexcept
{
    router.route (inputs, numInputs, outputs, numOutputs, numSamples);
}

float Picker::displayLevel (int input) const noexcept
{
    return input >= 0 && input < maxInputs ? displayPeaks[(size_t) input] : 0.0f;
}

void Picker::tick()
{
    // A louder peak shows at once, while silence fades by 15% a tick: 1.0, 0.85, 0.7225.
    for (int i = 0; i < channelCount; ++i)
        displayPeaks[(size_t) i] = std::max (displayPeaks[(size_t) i] * 0.85f, router.takeMeter (i));

    refresh();
}

juce::AudioIODevice* Picker::currentDevice() const
{
    auto* holder = StandaloneHolder::getInstance();

    if (holder == nullptr)
        return nullptr;

    auto* device = holder->getDeviceManager().getCurrentAudioDevice();
    return device != nullptr && device->isOpen() ? device : nullptr;
}

bool Picker::computeDualAmp() const
{
    // Two amps need two main inputs and a guitar product in "Stereo".
    auto* holder = StandaloneHolder::getInstance();
    auto* amp = holder != nullptr ? dynamic_cast<EditorSurface*> (holder->getProcessor()) : nullptr;

    if (amp == nullptr || amp->getProduct().isBass() || amp->inputChannelCount() < 2)
        return false;

    auto* stereoMode = amp->getParameterState().getRawParameterValue (ids::stereoMode);
    // The choice index is held as a float; rounding takes 0.9999 to 1, where a plain cast would
    // give 0.
    return stereoMode != nullptr && (int) std::lround (stereoMode->load()) == 1;
}

void Picker::refresh()
{
    auto* device = currentDevice();
    auto* holder = StandaloneHolder::getInstance();

    if (device == nullptr || holder == nullptr)
    {
        channelCount = 0;
        return;
    }

    channelCount = std::min (device->getInputChannelNames().size(), maxInputs);
    activeMask = maskOf (device->getActiveInputChannels());

    const auto name = holder->getDeviceManager().getAudioDeviceSetup().inputDeviceName;

    // Settings are read only when the device name changes. Until then the picks in memory count,
    // and click() keeps them in step with the settings.
    if (name != deviceName)
    {
        deviceName = name;
        const auto oneKey = singleKey (name).toStdString(), twoKey = dualKey (name).toStdString();

        // A single pick that doesn't parse marks the device as new: both picks get first-use
        // values and every input is switched on.
        if (! parsePick (juce::String (juce::CharPointer_UTF8 (readSetting (oneKey).c_str()))))
        {
            auto* amp = dynamic_cast<EditorSurface*> (holder->getProcessor());
            const auto picks = firstUsePicks (activeMask, amp != nullptr ? amp->getInputMode() : 0);
            writeSetting (oneKey, pickText (picks.single).toStdString());
            writeSetting (twoKey, pickText (picks.dual).toStdString());

            // Four channels give 15. A full count takes all ones directly, because shifting a
            // 64-bit value by 64 is undefined.
            const auto all = channelCount >= maxInputs ? ~std::uint64_t (0) : (std::uint64_t (1) << channelCount) - 1;
            ensureActive (all);

            // Changing the setup can close or replace the device, so the earlier pointer must not
            // be used after ensureActive().
            if ((device = currentDevice()) == nullptr)
            {
                channelCount = 0;
                return;
            }

            activeMask = maskOf (device->getActiveInputChannels());
        }

        auto stored = [this] (const std::string& key) { return parsePick (juce::String (juce::CharPointer_UTF8 (readSetting (key).c_str()))); };
        singlePick = stored (oneKey).value_or (Pick { Pick::single, 0, 0 });
        dualPick = stored (twoKey).value_or (Pick { Pick::twoAmps, 0, 1 });
    }

    dualAmp = computeDualAmp();
    // The resolved pick goes to currentPick alone; the stored one is not overwritten here, so it
    // can apply again once its inputs are active.
    const auto result = resolvePick (dualAmp ? dualPick : singlePick, activeMask);

    // The router's own word is compared too, so an unchanged pick is still sent again if the
    // router holds another word.
    if (result.sameAs (currentPick) && router.getRoutingWord() == result.routingWord())
        return;

    currentPick = result;
    router.setRoutingWord (result.routingWord());
}

// Only adds inputs, never switches one off. With mask 5 and active mask 1, input 2 is missing and
// the device setup is changed; if nothing is missing, the device is left alone.
void Picker::ensureActive (std::uint64_t mask)
{
    if ((mask & ~activeMask) == 0)
        return;

    auto* holder = StandaloneHolder::getInstance();

    if (holder == nullptr)
        return;

    auto& manager = holder->getDeviceManager();
    auto setup = manager.getAudioDeviceSetup();
    // With the default flag left on, JUCE would choose the channels itself and ignore the bits set
    // below.
    setup.useDefaultInputChannels = false;

    for (int i = 0; i < channelCount; ++i)
        if (((mask >> i) & 1u) != 0)
            setup.inputChannels.setBit (i);

    manager.setAudioDeviceSetup (setup, true);
    holder->saveAudioDeviceState();

    // Read back from the device, which may not have opened every input asked for.
    if (auto* device = currentDevice())
        activeMask = maskOf (device->getActiveInputChannels());
}

// The second input counts only when the mode uses it; a single pick may still carry a value there.
bool Picker::isPicked (int input) const noexcept
{
    return input == currentPick.first || (currentPick.mode != Pick::single && input == currentPick.second);
}

juce::String Picker::badgeOf (int input) const
{
    if (currentPick.mode == Pick::twoAmps)
    {
        // One input may feed both amps; it then gets a joint badge, as the test below would show
        // only "L".
        if (currentPick.first == currentPick.second)
            return input == currentPick.first ? "LR" : "";

        return input == currentPick.first ? "L" : (input == currentPick.second ? "R" : "");
    }

    if (currentPick.mode == Pick::summed && isPicked (input))
        return "+";

    return {};
}

namespace
{
/** The popup item that shows the list at its top-left corner, sized to it. */
class ListItem : public juce::PopupMenu::CustomComponent
{
public:
    // Passing false stops the menu from treating a click as choosing the item, so it stays open
    // while inputs are clicked.
    explicit ListItem (std::unique_ptr<quorvane::appkit::InputList> listToShow)
        : juce::PopupMenu::CustomComponent (false), list (std::move (listToShow))
    {
        addAndMakeVisible (*list);
        setSize (list->getWidth(), list->getHeight());
    }

    void getIdealSize (int& width, int& height) override
    {
        width = list->getWidth();
        height = list->getHeight();
    }

    void resized() override { list->setTopLeftPosition (0, 0); }

private:
    std::unique_ptr<quorvane::appkit::InputList> list;
};
} // namespace

void Picker::addTo (juce::PopupMenu& menu)
{
    auto* picker = getInstance();

    if (picker == nullptr || picker->channelCount < 1)
        return;

    quorvane::appkit::InputList::Callbacks callbacks;
    // Each callback fetches the picker anew and has a fallback for null, so an open menu doesn't
    // depend on the picker's lifetime.
    callbacks.picked = [] (int i) { auto* p = getInstance(); return p != nullptr && p->isPicked (i); };
    callbacks.badge = [] (int i) { auto* p = getInstance(); return p != nullptr ? p->badgeOf (i) : juce::String(); };
    callbacks.level = [] (int i) { auto* p = getInstance(); return p != nullptr ? p->displayLevel (i) : 0.0f; };
    callbacks.click = [] (int i, const juce::ModifierKeys& mods)
    {
        if (auto* p = getInstance())
            p->click (i, mods.isShiftDown());
    };

    juce::PopupMenu::Item list;
    list.itemID = listItemId;
    // The menu item holds the component by reference count and so owns it.
    list.customComponent = new ListItem (std::make_unique<quorvane::appkit::InputList> (
        picker->deviceName, picker->channelCount, quorvane::appkit::InputListStyle {}, std::move (callbacks)));
    menu.addItem (std::move (list));

    menu.addItem (hintItemId,
                  picker->dualAmp ? "Click: the left amp's input, Shift-click: the right one's"
                                  : "Shift-click adds a second input: the two together, which combs a DI with a mic",
                  false);
}

void Picker::click (int input, bool shift)
{
    if (input < 0 || input >= channelCount)
        return;

    // Must come before clickedPick(), which works from the active mask that this call updates.
    ensureActive (std::uint64_t (1) << input);

    // A reference, so the assignment changes the member that refresh() resolves next. The key
    // below follows the same dualAmp choice.
    auto& stored = dualAmp ? dualPick : singlePick;
    stored = clickedPick (stored, activeMask, dualAmp, input, shift);
    writeSetting ((dualAmp ? dualKey (deviceName) : singleKey (deviceName)).toStdString(), pickText (stored).toStdString());
    refresh();
}
} // namespace tamsvik::standaloneInputs
