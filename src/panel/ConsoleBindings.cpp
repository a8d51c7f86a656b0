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
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return;

    auto* shown = &key;
    auto* source = p;
    auto attachment = std::make_unique<juce::ParameterAttachment> (
        *p, [shown, source] (float value) { shown->setOn (source->convertTo0to1 (value) > 0.5f, false); }, nullptr);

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
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return {};

    return face::attach (widget, *p, surface.resetValueFor (*p));
}

template std::unique_ptr<juce::ParameterAttachment> Console::attach (ArtKnob&, const juce::String&);
template std::unique_ptr<juce::ParameterAttachment> Console::attach (PlateSlider&, const juce::String&);
template std::unique_ptr<juce::ParameterAttachment> Console::attach (ColumnFader&, const juce::String&);

juce::ParameterAttachment* Console::watchParameter (const juce::String& parameterId, std::function<void (float)> onChange)
{
    auto* p = parameter (parameterId);

    if (p == nullptr)
        return nullptr;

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
            const auto b = lever->getBounds().toFloat();
            showTag ({ b.getCentreX(), b.getY() - 24.0f }, label + "  " + text());
        },
        [this] { nameTag.showAt ({}, {}); });
}

juce::String leverDecibels (float value)
{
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
    return channels != nullptr ? channels->activeChannel() : 0;
}

void Console::bindToneKnobs()
{
    const auto channel = activeChannel();
    sectionList.channelShown (channel);

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        auto& knob = *toneKnobs[i];
        const auto id = channels != nullptr ? channels->eqParamId (channel, (int) i) : juce::String();
        auto* p = parameter (id);

        if (p == nullptr)
        {
            knob.onDragStart = nullptr;
            knob.onDragEnd = nullptr;
            knob.onValueChange = nullptr;
            toneBindings[i].reset();
            toneIds[i].clear();
            continue;
        }

        if (id == toneIds[i])
            continue;

        auto binding = face::attach (knob, *p, surface.resetValueFor (*p));
        toneBindings[i] = std::move (binding);
        toneIds[i] = id;
    }

    refreshKeys();

    if (channels != nullptr)
    {
        auto& slider = effects->getSlider (2);
        auto index = channels->cabinetIndex();

        if (index < 0)
            index = channels->currentUserCab();

        if (index >= 0)
        {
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

std::vector<KeyAssignment> Console::assignKeys (int channel) const
{
    std::vector<RigSwitch> switches;

    if (channels != nullptr)
        for (const auto& control : channels->channelControls (channel))
            switches.push_back ({ control.name, control.choices, control.setByRow });

    return face::assignKeys (switches, keyNamesFor (places.keyNames, channel), places.reservedKeySlots,
                             places.reservedKeyCaptions);
}

void Console::refreshKeys()
{
    assignments = assignKeys (activeChannel());
    keyCaptions = {};
    std::array<bool, 8> used {};

    for (const auto& a : assignments)
    {
        if (! juce::isPositiveAndBelow (a.slot, 8))
            continue;

        auto& key = *switchKeys[(size_t) a.slot];
        keyCaptions[(size_t) a.slot] = a.group.isNotEmpty() && ! a.spare ? a.group + " " + a.caption : a.caption;

        if (a.spare)
        {
            key.setOn (false, true);
            key.setVisible (false);
            continue;
        }

        used[(size_t) a.slot] = true;
        const auto selection = parameterValue (a.control == 0 ? ids::preampSel1 : ids::preampSel2);
        key.setVisible (true);
        key.setOn (juce::roundToInt (selection) == a.onChoice, false);
    }

    for (int slot = 2; slot < 8; ++slot)
        if (! used[(size_t) slot])
            switchKeys[(size_t) slot]->setVisible (false);

    applyLayout();
}

void Console::applyLayout()
{
    layout = computeLayout (activeChannel());

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        const bool shown = i < layout.knobs.size();
        toneKnobs[i]->setVisible (shown);
        toneSpots[i]->setVisible (shown);

        if (shown)
        {
            place (*toneKnobs[i], layout.knobs[i].box);
            place (*toneSpots[i], layout.knobs[i].captionBox);
        }
    }

    size_t record = (size_t) layout.firstRigKey;

    for (const auto& a : assignments)
    {
        if (a.spare || ! juce::isPositiveAndBelow (a.slot, 8) || record >= layout.keys.size())
            continue;

        place (*switchKeys[(size_t) a.slot], layout.keys[record++].box);
    }

    if (picture != nullptr)
        picture->setChannelLayout (layout);

    sectionList.layoutChanged (layout);
}

void Console::layoutToneKnobs (ChannelLayout& result, int channel) const
{
    // The tone knobs, spread over the knob row with their captions under them.
    const auto names = channels != nullptr ? channels->toneStackNames (channel) : juce::StringArray();
    const auto knobCount = juce::jmin (names.size(), (int) toneKnobs.size());
    const auto knobs = placeKeys (places.toneRow, knobCount);
    const auto knobSide = places.toneRowValues[0] > 0.0f ? places.toneRowValues[0] : places.toneRow.keySize;
    result.rowScale = knobs.scale;
    result.knobSize = knobSide > 0.0f ? knobSide * knobs.scale : 16.0f;

    for (size_t i = 0; i < knobs.centres.size(); ++i)
    {
        ChannelLayout::Knob knob;
        const auto c = knobs.centres[i];
        const auto side = knobSide * knobs.scale;
        knob.box = { c.x - side / 2.0f, c.y - side / 2.0f, side, side };
        const auto captionWidth = juce::jmax (0.0f, places.toneRow.pitch * knobs.scale - 8.0f);
        knob.captionBox = { c.x - captionWidth / 2.0f, knob.box.getBottom(), captionWidth, 28.0f };
        knob.name = names[(int) i];
        knob.toneIndex = (int) i;
        knob.parameterId = channels != nullptr ? channels->eqParamId (channel, (int) i) : juce::String();
        result.knobs.push_back (knob);
    }
}

ChannelLayout Console::computeLayout (int channel) const
{
    ChannelLayout result;
    layoutToneKnobs (result, channel);

    const auto captionUnder = [] (juce::Rectangle<float> box, float width)
    {
        return juce::Rectangle<float> (box.getCentreX() - width / 2.0f, box.getBottom(), width, 28.0f);
    };

    // The cabinet's filter keys.
    if (places.filterKeysShown)
    {
        static const char* const captions[] = { "HPF", "LPF" };

        for (int j = 0; j < 2; ++j)
        {
            ChannelLayout::Key key;
            key.box = switchKeys[(size_t) j]->getBounds().toFloat();
            key.captionBox = captionUnder (key.box, key.box.getWidth() + 16.0f);
            key.caption = captions[j];
            result.keys.push_back (key);
        }
    }

    // The rig keys over the key row.
    result.firstRigKey = (int) result.keys.size();
    const auto& keyed = channel == activeChannel() && ! assignments.empty() ? assignments : assignKeys (channel);
    std::vector<const KeyAssignment*> shown;

    for (const auto& a : keyed)
        if (! a.spare)
            shown.push_back (&a);

    const auto placed = placeKeys (places.switchRow, (int) shown.size());
    result.keyRowScale = placed.scale;
    const auto keySide = (places.keySize > 0.0f ? places.keySize : places.switchRow.keySize) * placed.scale;
    const auto pitch = places.switchRow.pitch * placed.scale;

    for (size_t k = 0; k < placed.centres.size(); ++k)
    {
        ChannelLayout::Key key;
        const auto c = placed.centres[k];
        key.box = { c.x - keySide / 2.0f, c.y - keySide / 2.0f, keySide, keySide };
        key.captionBox = captionUnder (key.box, juce::jmax (0.0f, pitch - 8.0f));
        key.caption = shown[k]->caption;
        key.litWhenOff = shown[k]->offChoice >= 0 && shown[k]->onChoice == shown[k]->offChoice;
        key.compact = placed.scale < 1.0f;
        result.keys.push_back (key);
    }

    // One caption over each run of neighbouring keys of the same switch.
    for (size_t k = 0; k < placed.centres.size();)
    {
        auto end = k + 1;

        while (end < placed.centres.size() && shown[end]->control == shown[k]->control && shown[end]->group == shown[k]->group)
            ++end;

        if (shown[k]->group.isNotEmpty())
        {
            const auto& first = result.keys[(size_t) result.firstRigKey + k].box;
            const auto& last = result.keys[(size_t) result.firstRigKey + end - 1].box;
            result.groups.push_back ({ { first.getX(), first.getY() - 30.0f, last.getRight() - first.getX(), 24.0f },
                                       shown[k]->group });
        }

        k = end;
    }

    if (places.keyFrameShown && ! placed.centres.empty())
    {
        const auto left = placed.centres.front().x - pitch / 2.0f - places.keyFrameLeft;
        const auto right = placed.centres.back().x + pitch / 2.0f + places.keyFrameRight;
        const auto height = places.keyFrameHeight > 0.0f ? places.keyFrameHeight : places.switchRow.height;
        result.frame = { left, places.switchRow.y + places.switchRow.height / 2.0f - height / 2.0f, right - left, height };
    }

    return result;
}

//==============================================================================
bool Console::selectChannel (int channel)
{
    closePendingBatch();

    if (channels == nullptr)
        return false;

    const auto result = channels->selectChannel (channel);
    auto* choice = parameter (channels->getChannelSet().parameterId);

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
        recallKeys[(size_t) r + 2]->setOn (r == active, false);

    bindToneKnobs();

    channelRefresh.request();
}

bool Console::channelIsSettled()
{
    if (channels == nullptr)
        return true;

    return channels->setNode().isValid() && ! channels->userCabFileChanged() && ! smoothingOutOfStep();
}

void Console::selectRegisterKey (int slot)
{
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

        if (addLines (menu))
            return true;
    }

    if (surface.inputChannelCount() < 2)
        return false;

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
