// How the Console ties its widgets to parameters, follows the active
// channel with the tone knobs and rig keys, and lays out the channel's face.
#include "panel/Console.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "face/Attachments.h"
#include "face/UnitValue.h"
#include "panel/DragReadout.h"
#include "panel/sections/EffectsSection.h"

#include <cmath>

namespace tamsvik::face
{

//==============================================================================
void Console::bindButton (PushButton& key, const char* parameterId)
{
    // Ties a key to a parameter in both directions: the attachment carries parameter changes to
    // the key, and the key's onChange writes back. An unknown id leaves the key unbound.
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return;

    auto* shown = &key;
    auto* source = p;
    // The half-way test is made on the normalised value, so the parameter's own range does not
    // matter. With a linear range of 0 to 10, a value of 7 normalises to 0.7 and shows as on, and
    // pressing the key writes 10 or 0.
    auto attachment = std::make_unique<juce::ParameterAttachment> (
        *p, [shown, source] (float value) { shown->setOn (source->convertTo0to1 (value) > 0.5f, false); }, nullptr);

    // The raw pointer stays good after the move below, because moving a unique_ptr does not move
    // the attachment itself. The key must not fire once attachments has let go of it.
    auto* gestures = attachment.get();
    key.onChange = [gestures, source] (bool on)
    {
        gestures->setValueAsCompleteGesture (source->convertFrom0to1 (on ? 1.0f : 0.0f));
    };

    attachment->sendInitialUpdate();
    attachments.push_back (std::move (attachment));
}

template <typename Widget>
std::unique_ptr<juce::ParameterAttachment> Console::attach (Widget& widget, const juce::String& parameterId)
{
    // Unlike bindButton and watchParameter, this hands the attachment to the caller, and the
    // binding ends when the caller drops it. An unknown id gives an empty pointer.
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return {};

    return face::attach (widget, *p, surface.resetValueFor (*p));
}

// The template's body lives in this source file, so other sources can link only against the widget
// types instantiated here. A new widget type needs its own line.
template std::unique_ptr<juce::ParameterAttachment> Console::attach (ArtKnob&, const juce::String&);
template std::unique_ptr<juce::ParameterAttachment> Console::attach (PlateSlider&, const juce::String&);
template std::unique_ptr<juce::ParameterAttachment> Console::attach (ColumnFader&, const juce::String&);

juce::ParameterAttachment* Console::watchParameter (const juce::String& parameterId, std::function<void (float)> onChange)
{
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return nullptr;

    // The Console keeps the attachment and the caller gets a pointer it must not delete. On the
    // message thread the initial update calls onChange before this method returns, so whatever the
    // callback touches must already exist.
    auto attachment = std::make_unique<juce::ParameterAttachment> (*p, std::move (onChange), nullptr);
    attachment->sendInitialUpdate();
    attachments.push_back (std::move (attachment));
    return attachments.back().get();
}


void Console::sayLeverAs (ColumnFader& fader, const juce::String& label, std::function<juce::String()> text)
{
    auto* lever = &fader;
    sayWhileDragged (
        fader,
        [this, lever, label, text]
        {
            // The bounds are in the space of the fader's parent while showTag expects canvas
            // points, so the fader has to sit directly on the canvas. Position and text are read
            // anew at each call, which lets the tag follow the lever.
            const auto b = lever->getBounds().toFloat();
            showTag ({ b.getCentreX(), b.getY() - 24.0f }, label + "  " + text());
        },
        [this] { nameTag.showAt ({}, {}); });
}

juce::String leverDecibels (float value)
{
    // Values that would round to zero become a plain zero, so -0.03 reads "0.0 dB" without a stray
    // minus sign, and 3 reads "+3.0 dB". Infinity and NaN also read as zero.
    if (! std::isfinite (value) || std::abs (value) < 0.05f)
        value = 0.0f;

    return (value > 0.0f ? "+" : "") + juce::String (value, 1) + " dB";
}

void Console::sayLever (ColumnFader& fader, const juce::String& label, std::function<float()> value)
{
    sayLeverAs (fader, label, [value] { return leverDecibels (value()); });
}

//==============================================================================
int Console::activeChannel() const
{
    // Without a channel store the face behaves as if channel 0 were active.
    return channels != nullptr ? channels->activeChannel() : 0;
}

void Console::bindToneKnobs()
{
    const auto channel = activeChannel();
    // The sections hear of the channel before the tone knobs are bound to it.
    sectionList.channelShown (channel);

    if (tone != nullptr)
        tone->bindKnobs (channel);

    if (channels != nullptr)
    {
        auto& slider = effects->getSlider (2);
        // A negative cabinetIndex means no such cabinet is chosen, and the current user cabinet is
        // tried instead. If that is negative too, the selector stays where it is.
        auto index = channels->cabinetIndex();

        if (index < 0)
            index = channels->currentUserCab();

        if (index >= 0)
        {
            // At least two steps are assumed so that the division below never divides by zero.
            // With 5 steps, index 2 gives 2 / 4 = 0.5, and an index past the last step is clamped
            // to the end.
            const auto steps = juce::jmax (2, slider.stepCount);
            const auto value = unitClamp ((float) index / (float) (steps - 1));

            if (movedEnough (value, slider.getValue()))
            {
                slider.setValue (value);
                slider.repaint();
            }
        }
    }

    refreshCabinetLegend();
}

//==============================================================================
bool Console::selectChannel (int channel)
{
    closePendingBatch();

    if (channels == nullptr)
        return false;

    // The parameter and the knobs follow the store's active channel afterwards, not the requested
    // number, so they stay right even when the store refuses the request.
    const auto result = channels->selectChannel (channel);
    auto* choice = parameter (channels->getChannelSet().parameterId);

    // The host is notified only if the engine is on another channel than the store.
    if (choice != nullptr && channels->activeChannel() != engine->currentChannel())
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) channels->activeChannel()));

    engine->markApplied();
    bindToneKnobs();
    return result;
}

bool Console::smoothingOutOfStep() const
{
    return face::smoothingOutOfStep (surface.getParameterState(), driveStepsOn);
}

void Console::syncSmoothing()
{
    face::syncSmoothing (surface.getParameterState(), driveStepsOn);
}

void Console::refreshHistory()
{
    auto& snapshots = surface.getSnapshots();
    const auto active = snapshots.getActiveSlot();

    if (picture != nullptr)
        picture->setHistoryMarks ({ snapshots.canUndo(), snapshots.canRedo(), active });

    for (int r = 0; r < 4; ++r)
        tone->getRecallKey (r + 2).setOn (r == active, false);

    bindToneKnobs();

    channelRefresh.request();
}

bool Console::channelIsSettled()
{
    if (channels == nullptr)
        return true;

    // Settled means three things at once: the store has a valid node, the user cabinet file has
    // not changed, and the smoothing agrees with driveStepsOn. Without a store there is nothing to
    // wait for.
    return channels->setNode().isValid() && ! channels->userCabFileChanged() && ! smoothingOutOfStep();
}

void Console::selectRegisterKey (int slot)
{
    // The tap sequence ends even when the checks below then leave the register alone.
    endTapSequence();
    auto& snapshots = surface.getSnapshots();

    if (snapshots.isBusy() || ! juce::isPositiveAndBelow (slot, snapshots.getSlotCount())
        || slot == snapshots.getActiveSlot())
        return;

    snapshots.switchTo (slot);
}

//==============================================================================
juce::String Console::describeInputs() const
{
    // The standalone's own description wins, but an empty one falls through to the plugin's
    // wording.
    if (auto& describe = standaloneHooks().describeInputs)
        if (auto text = describe(); text.isNotEmpty())
            return text;

    if (surface.inputChannelCount() < 2 || parameterValue (ids::stereoMode) > 1.5f)
        return "both, in Stereo";

    static const char* const names[] = { "Left", "Right", "L+R" };
    return names[juce::jlimit (0, 2, surface.getInputMode())];
}

bool Console::addInputLines (juce::PopupMenu& menu, bool withHeader)
{
    if (auto& addLines = standaloneHooks().addInputLines)
    {
        if (withHeader)
            menu.addSectionHeader ("IN  " + describeInputs());

        // A hook that adds no lines returns false, and the plain input choices below get their
        // turn.
        if (addLines (menu))
            return true;
    }

    if (surface.inputChannelCount() < 2)
        return false;

    // With a hook present the header has already been added above, so adding it here would show it
    // twice.
    if (withHeader && ! standaloneHooks().addInputLines)
        menu.addSectionHeader ("IN  " + describeInputs());

    const bool applies = parameterValue (ids::stereoMode) < 1.5f;
    static const char* const names[] = { "Left", "Right", "L+R, combs a DI with a mic" };

    for (int mode = 0; mode < 3; ++mode)
        menu.addItem (choiceItem (names[mode], surface.getInputMode() == mode, applies,
                                  [mode] (Console& console) { console.surface.setInputMode (mode); }));

    return true;
}

void Console::showInputMenu()
{
    closePendingBatch();
    juce::PopupMenu menu;

    if (addInputLines (menu, true))
        showMenuAt (std::move (menu), nullptr);
    else
        showSettingsMenu();
}

juce::PopupMenu::Item Console::choiceItem (const juce::String& text, bool ticked, bool enabled,
                                           std::function<void (Console&)> action)
{
    juce::PopupMenu::Item item (text);
    item.isTicked = ticked;
    item.isEnabled = enabled;
    // The item may be clicked after the Console is gone, so it holds a weak reference and passes
    // the live Console to the action. Actions should use that argument rather than capture this.
    item.action = [weak = juce::WeakReference<Console> (this), action = std::move (action)]
    {
        if (auto* console = weak.get(); console != nullptr && action)
            action (*console);
    };
    return item;
}

void Console::addChoice (juce::PopupMenu& menu, const juce::String& text, bool ticked,
                         std::function<void (Console&)> action, bool enabled)
{
    menu.addItem (choiceItem (text, ticked, enabled, std::move (action)));
}

} // namespace tamsvik::face
