/*
 * Runs the tone knobs, the filter and preamp switch keys and the recall keys, and works out the
 * layout they share. The constructor only creates and adds the widgets; bindKeys and bindKnobs
 * connect them to parameters. A change of channel or selector leads to refreshKeys, which assigns
 * the keys anew, sets their light and visibility and calls applyLayout. That stores the result of
 * computeLayout, moves the widgets to it and hands it to onLayout. The assignments list is the
 * shared state: layout, tips and key presses all read it.
 */
#include "panel/sections/ToneSection.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"
#include "face/Attachments.h"
#include "face/KeyRows.h"
#include "panel/ConsoleReadouts.h"
#include "panel/FaceActions.h"
#include "panel/Places.h"
#include "panel/TapTempo.h"

#include <algorithm>

namespace tamsvik::face
{

ToneSection::HoverSpot::~HoverSpot()
{
    onHover = nullptr;
}

void ToneSection::HoverSpot::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover (true);
}

void ToneSection::HoverSpot::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover (false);
}

//==============================================================================
ToneSection::ToneSection (const SectionContext& contextToUse) : Section (contextToUse)
{
    buildWidgets();
    const auto& places = context.places;

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        // The knob and the spot over its caption report the same index, so either one brings up
        // the same tip.
        const auto index = (int) i;
        context.canvas.addAndMakeVisible (*toneKnobs[i]);
        context.canvas.addAndMakeVisible (*toneSpots[i]);
        toneKnobs[i]->onHover = [this, index] (bool entered) { toneKnobTip (index, entered); };
        toneSpots[i]->onHover = [this, index] (bool entered) { toneKnobTip (index, entered); };
    }

    for (size_t j = 0; j < switchKeys.size(); ++j)
    {
        auto& key = *switchKeys[j];
        context.canvas.addChildComponent (key);

        // The first two keys are the filter keys. They get their place here once and for all,
        // while the keys from slot 2 on are placed by applyLayout each time the assignments
        // change.
        if (j < 2 && places.filterKeysShown)
        {
            key.setVisible (true);
            // Width and height fall back to the common key size separately, so a skin may give
            // just one of them.
            const auto w = places.filterKeyWidth > 0.0f ? places.filterKeyWidth : places.keySize;
            const auto h = places.filterKeyHeight > 0.0f ? places.filterKeyHeight : places.keySize;
            key.setBounds (centredRect (places.filterKeyCentres[j], w, h));
            // The key's own word is kept as its hint, which switchKeyTip uses later. The other
            // keys keep an empty hint.
            keyHints[j] = key.getWord();
        }

        const auto index = (int) j;
        key.onHover = [this, index] (bool entered) { switchKeyTip (index, entered); };
    }

    for (size_t k = 0; k < recallKeys.size(); ++k)
    {
        auto& key = *recallKeys[k];
        // These keys trigger an action and hold no state, so they must not stay down.
        key.latching = false;
        context.canvas.addAndMakeVisible (key);

        // An explicit rectangle takes precedence; without one the key is a square around its
        // centre.
        if (isPresent (places.recallKeyRects[k]))
            place (key, places.recallKeyRects[k]);
        else
            key.setBounds (centredRect (places.recallKeyCentres[k], places.recallKeySize, places.recallKeySize));
    }
}

void ToneSection::buildWidgets()
{
    const auto& look = context.look;

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        toneKnobs[i] = std::make_unique<ArtKnob> (look.toneKnobSprite,
                                                  KnobPointer { look.toneKnobArt[0], look.toneKnobArt[1], look.toneKnobArt[2] });
        toneSpots[i] = std::make_unique<HoverSpot>();
    }

    // Only the filter keys have fixed words. The rest change their meaning with the channel, and
    // their captions come from the layout.
    static const char* const words[] = { "HIGHPASS", "LOWPASS", "", "", "", "", "", "" };

    for (size_t j = 0; j < switchKeys.size(); ++j)
        switchKeys[j] = std::make_unique<PushButton> (words[j]);

    static const char* const recallWords[] = { "UNDO", "REDO", "A", "B", "C", "D" };

    for (size_t k = 0; k < recallKeys.size(); ++k)
        recallKeys[k] = std::make_unique<PushButton> (recallWords[k]);
}

void ToneSection::bindKeys()
{
    // Hidden filter keys are left unbound, so nothing on this face switches those filters.
    if (context.places.filterKeysShown)
    {
        subscriptions.bindSwitch (*switchKeys[0], ids::cabHpfOn);
        subscriptions.bindSwitch (*switchKeys[1], ids::cabLpfOn);
    }

    // Slots from 2 on are not bound to a parameter directly, because what a slot writes depends on
    // the current assignment, which is looked up at each press.
    for (int slot = 2; slot < switchKeyCount; ++slot)
        switchKeys[(size_t) slot]->onChange = [this, slot] (bool) { pressPreampKey (slot); };

    // Both selectors lead to a full refresh, so a choice made by the host or a preset lights the
    // right key as well.
    subscriptions.watch (ids::preampSel1, [this] (float) { refreshKeys(); });
    subscriptions.watch (ids::preampSel2, [this] (float) { refreshKeys(); });
}

int ToneSection::activeChannel() const
{
    // Channel 0 stands in when the product has no channel store.
    return context.channels != nullptr ? context.channels->activeChannel() : 0;
}

//==============================================================================
void ToneSection::bindKnobs (int channel)
{
    // Binds each knob to the tone parameter that the store names for this channel. Calling it
    // again for the same channel is cheap, since knobs whose parameter id has not changed are
    // passed over.
    auto* store = context.channels;

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        auto& knob = *toneKnobs[i];
        const auto id = store != nullptr ? store->eqParamId (channel, (int) i) : juce::String();
        auto* p = context.parameter (id);

        if (p == nullptr)
        {
            // A knob without a parameter loses its callbacks, so turning it can no longer write to
            // the previous channel's parameter.
            knob.onDragStart = nullptr;
            knob.onDragEnd = nullptr;
            knob.onValueChange = nullptr;
            toneBindings[i].reset();
            // The id is cleared along with the binding; otherwise the comparison below would take
            // the knob for bound when the same id returns.
            toneIds[i].clear();
            continue;
        }

        if (id == toneIds[i])
            continue;

        auto binding = face::attach (knob, *p, context.surface.resetValueFor (*p));
        toneBindings[i] = std::move (binding);
        toneIds[i] = id;
    }

    // The keys and the layout follow activeChannel(), not the argument, so knobs and keys agree
    // only if the channel passed in is the active one.
    refreshKeys();
}

std::vector<KeyAssignment> ToneSection::assignKeys (int channel) const
{
    // The switches keep the order in which the store lists the channel's controls. Without a store
    // the list is empty, and the assignment rests on the skin's names and reserved slots alone.
    std::vector<RigSwitch> switches;

    if (context.channels != nullptr)
        for (const auto& control : context.channels->channelControls (channel))
            switches.push_back ({ control.name, control.choices, control.setByRow });

    const auto& places = context.places;
    // The qualified name is needed, because inside the class the member of the same name hides the
    // free function.
    return face::assignKeys (switches, keyNamesFor (places.keyNames, channel), places.reservedKeySlots,
                             places.reservedKeyCaptions);
}

void ToneSection::refreshKeys()
{
    assignments = assignKeys (activeChannel());
    std::array<bool, switchKeyCount> used {};

    for (const auto& a : assignments)
    {
        // A slot outside the key array is skipped, since it would index past its end.
        if (! juce::isPositiveAndBelow (a.slot, switchKeyCount))
            continue;

        auto& key = *switchKeys[(size_t) a.slot];

        if (a.spare)
        {
            // A spare key is switched off as well as hidden, so that it does not come back lit
            // from an earlier channel.
            key.setOn (false, true);
            key.setVisible (false);
            continue;
        }

        used[(size_t) a.slot] = true;
        // Control 0 reads the first selector and any other control the second.
        const auto* selector = context.parameter (a.control == 0 ? ids::preampSel1 : ids::preampSel2);
        const auto selection = selector != nullptr ? selector->convertFrom0to1 (selector->getValue()) : 0.0f;
        key.setVisible (true);
        // The selector's value is a float and is rounded before the comparison: with an onChoice
        // of 2, a value of 1.9999 still lights the key.
        key.setOn (juce::roundToInt (selection) == a.onChoice, false);
    }

    // Hides the keys that no assignment claimed. Counting starts at 2 because the filter keys show
    // by the skin's choice, not by assignment.
    for (int slot = 2; slot < switchKeyCount; ++slot)
        if (! used[(size_t) slot])
            switchKeys[(size_t) slot]->setVisible (false);

    // Comes after the assignments have been replaced, because the layout is worked out from them.
    applyLayout();
}

void ToneSection::applyLayout()
{
    layout = computeLayout (activeChannel());

    for (size_t i = 0; i < toneKnobs.size(); ++i)
    {
        // The layout holds only as many knobs as the channel has tone controls; the remaining
        // knobs and their spots are hidden.
        const bool shown = i < layout.knobs.size();
        toneKnobs[i]->setVisible (shown);
        toneSpots[i]->setVisible (shown);

        if (shown)
        {
            place (*toneKnobs[i], layout.knobs[i].box);
            place (*toneSpots[i], layout.knobs[i].captionBox);
        }
    }

    // The filter keys come first in layout.keys, so firstRigKey skips them. From there the records
    // stand in the order of the assignments that are not spare, and record advances only when a
    // key has been placed.
    size_t record = (size_t) layout.firstRigKey;

    for (const auto& a : assignments)
    {
        if (a.spare || ! juce::isPositiveAndBelow (a.slot, switchKeyCount) || record >= layout.keys.size())
            continue;

        place (*switchKeys[(size_t) a.slot], layout.keys[record++].box);
    }

    // Told last, so that a listener finds the widgets already at their new places.
    if (onLayout)
        onLayout (layout);
}

void ToneSection::layoutToneKnobs (ChannelLayout& result, int channel) const
{
    // The tone knobs, spread over the knob row with their captions under them.
    const auto& places = context.places;
    auto* store = context.channels;
    const auto names = store != nullptr ? store->toneStackNames (channel) : juce::StringArray();
    // Names beyond the number of knobs are left out, and without a store the row is empty.
    const auto count = juce::jmin (names.size(), (int) toneKnobs.size());
    const auto knobs = placeKeys (places.toneRow, count);
    // A positive first value of toneRowValues overrides the row's key size. With a side of 60 and
    // a row scale of 0.8 each knob is 48 wide.
    const auto knobSide = places.toneRowValues[0] > 0.0f ? places.toneRowValues[0] : places.toneRow.keySize;
    result.rowScale = knobs.scale;
    result.knobSize = knobSide > 0.0f ? knobSide * knobs.scale : 16.0f;

    for (size_t i = 0; i < knobs.centres.size(); ++i)
    {
        ChannelLayout::Knob knob;
        const auto c = knobs.centres[i];
        const auto side = knobSide * knobs.scale;
        knob.box = { c.x - side / 2.0f, c.y - side / 2.0f, side, side };
        // The caption takes the scaled pitch less 8 pixels of gap: a pitch of 90 at scale 0.8
        // gives 72 and so 64. A very tight row ends at zero, not at a negative width.
        const auto captionWidth = juce::jmax (0.0f, places.toneRow.pitch * knobs.scale - 8.0f);
        knob.captionBox = { c.x - captionWidth / 2.0f, knob.box.getBottom(), captionWidth, 28.0f };
        knob.name = names[(int) i];
        knob.toneIndex = (int) i;
        knob.parameterId = store != nullptr ? store->eqParamId (channel, (int) i) : juce::String();
        result.knobs.push_back (knob);
    }
}

namespace
{
    // Gives a strip 28 high, centred right under the box, so filter and rig keys get captions of
    // one height.
    juce::Rectangle<float> captionUnder (juce::Rectangle<float> box, float width)
    {
        return { box.getCentreX() - width / 2.0f, box.getBottom(), width, 28.0f };
    }
} // namespace

void ToneSection::layoutFilterKeys (ChannelLayout& result) const
{
    if (! context.places.filterKeysShown)
        return;

    static const char* const captions[] = { "HPF", "LPF" };

    for (int j = 0; j < 2; ++j)
    {
        ChannelLayout::Key key;
        // Reads back the bounds that the constructor set, so the filter keys are reported to the
        // layout but never moved by it.
        key.box = switchKeys[(size_t) j]->getBounds().toFloat();
        key.captionBox = captionUnder (key.box, key.box.getWidth() + 16.0f);
        key.caption = captions[j];
        result.keys.push_back (key);
    }
}

ChannelLayout ToneSection::computeLayout (int channel) const
{
    const auto& places = context.places;
    ChannelLayout result;
    // The filter keys must be in the list before firstRigKey is read below: it is 2 when they are
    // shown and 0 otherwise.
    layoutToneKnobs (result, channel);
    layoutFilterKeys (result);

    // The rig keys over the key row.
    result.firstRigKey = (int) result.keys.size();
    // The active channel reuses the stored assignments unless they are empty; any other channel
    // gets its own without touching the stored ones. The conditional yields a temporary in both
    // cases, which the reference keeps alive to the end of the method, so the pointers in shown
    // stay valid until then.
    const auto& keyed = channel == activeChannel() && ! assignments.empty() ? assignments : assignKeys (channel);
    std::vector<const KeyAssignment*> shown;

    for (const auto& a : keyed)
        if (! a.spare)
            shown.push_back (&a);

    const auto placed = placeKeys (places.switchRow, (int) shown.size());
    result.keyRowScale = placed.scale;
    // The skin's common key size takes precedence over that of the row, and either one shrinks
    // with the row's scale.
    const auto keySide = (places.keySize > 0.0f ? places.keySize : places.switchRow.keySize) * placed.scale;
    const auto pitch = places.switchRow.pitch * placed.scale;

    for (size_t k = 0; k < placed.centres.size(); ++k)
    {
        ChannelLayout::Key key;
        const auto c = placed.centres[k];
        key.box = { c.x - keySide / 2.0f, c.y - keySide / 2.0f, keySide, keySide };
        key.captionBox = captionUnder (key.box, juce::jmax (0.0f, pitch - 8.0f));
        key.caption = shown[k]->caption;
        // Marks a key whose on and off positions select the same choice. A negative offChoice
        // means that there is no off position and does not count.
        key.litWhenOff = shown[k]->offChoice >= 0 && shown[k]->onChoice == shown[k]->offChoice;
        key.compact = placed.scale < 1.0f;
        result.keys.push_back (key);
    }

    // One caption over each run of neighbouring keys of the same switch.
    for (size_t k = 0; k < placed.centres.size();)
    {
        auto end = k + 1;

        // A run ends where either the control or the group name changes. Groups X, X, Y of one
        // switch give a run of two keys and a run of one.
        while (end < placed.centres.size() && shown[end]->control == shown[k]->control && shown[end]->group == shown[k]->group)
            ++end;

        // Keys without a group name get no caption but are still stepped over as a run.
        if (shown[k]->group.isNotEmpty())
        {
            const auto& first = result.keys[(size_t) result.firstRigKey + k].box;
            const auto& last = result.keys[(size_t) result.firstRigKey + end - 1].box;
            // The caption spans from the first key's left edge to the last one's right edge. Keys
            // 40 wide at x 100 and 160 with their top at 200 give a strip from 100 to 200, between
            // y 170 and 194.
            result.groups.push_back ({ { first.getX(), first.getY() - 30.0f, last.getRight() - first.getX(), 24.0f },
                                       shown[k]->group });
        }

        k = end;
    }

    if (places.keyFrameShown && ! placed.centres.empty())
    {
        // The frame reaches half a pitch beyond the outer key centres, plus the skin's margins.
        // Centres at 100 and 220 with a pitch of 60 and margins of 10 give 60 to 260.
        const auto left = placed.centres.front().x - pitch / 2.0f - places.keyFrameLeft;
        const auto right = placed.centres.back().x + pitch / 2.0f + places.keyFrameRight;
        const auto height = places.keyFrameHeight > 0.0f ? places.keyFrameHeight : places.switchRow.height;
        // The frame is centred on the middle of the key row, so a height of its own grows evenly
        // upwards and downwards.
        result.frame = { left, places.switchRow.y + places.switchRow.height / 2.0f - height / 2.0f, right - left, height };
    }

    return result;
}

//==============================================================================
void ToneSection::toneKnobTip (int index, bool entered)
{
    const auto names = context.channels != nullptr ? context.channels->toneStackNames (activeChannel()) : juce::StringArray();

    // Leaving the knob, or an index without a name on this channel, clears the tag and does not
    // leave an old name standing.
    if (! entered || ! juce::isPositiveAndBelow (index, juce::jmin (names.size(), (int) toneKnobs.size())))
    {
        context.frame.showTag ({}, {});
        return;
    }

    const auto at = toneKnobs[(size_t) index]->getBounds().toFloat();
    context.frame.showTag ({ at.getCentreX(), at.getCentreY() - 26.0f }, names[index]);
}

void ToneSection::switchKeyTip (int index, bool entered)
{
    if (! entered || ! juce::isPositiveAndBelow (index, (int) switchKeys.size()))
    {
        context.frame.showTag ({}, {});
        return;
    }

    auto& key = *switchKeys[(size_t) index];
    // A key counts as bound if an assignment with a real control holds its slot; a negative
    // control marks one without a switch behind it.
    const auto bound = std::any_of (assignments.begin(), assignments.end(),
                                    [index] (const KeyAssignment& a) { return a.slot == index && a.control >= 0; });
    const auto text = face::switchKeyTip (keyHints[(size_t) index], key.isEnabled(), key.isOn(), bound, disabledKeyNote);
    const auto at = key.getBounds().toFloat();
    context.frame.showTag ({ at.getCentreX(), at.getCentreY() - 40.0f }, text);
}

void ToneSection::pressPreampKey (int slot)
{
    const auto found = std::find_if (assignments.begin(), assignments.end(),
                                     [slot] (const KeyAssignment& a) { return a.slot == slot; });

    // A press on a key without an assignment or a control changes no parameter.
    if (found == assignments.end() || found->control < 0 || ! juce::isPositiveAndBelow (slot, (int) switchKeys.size()))
        return;

    auto& key = *switchKeys[(size_t) slot];
    // The key already shows its new state when this runs, so being on means it was just pressed
    // in. With an onChoice of 2 and an offChoice of 0, pressing writes 2 and releasing writes 0.
    const auto value = key.isOn() ? found->onChoice : found->offChoice;

    if (value < 0)
    {
        // A key of one choice cannot be released: it lights again at once.
        key.setOn (true, false);
        key.setLightLevel (1.0f);
        key.repaint();
        return;
    }

    // The choice is written to the parameter as one gesture. The watches set in bindKeys then
    // refresh the keys, so other keys of the same switch go dark without being touched here.
    if (auto* selector = context.parameter (found->control == 0 ? ids::preampSel1 : ids::preampSel2))
        setAsGesture (*selector, (float) value);
}

} // namespace tamsvik::face
