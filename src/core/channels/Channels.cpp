/*
 * Swaps a product's live parameter values as its active channel changes, keeping the other
 * channels' values in the processor's parameter state. One node there holds the active number,
 * with a child per channel, or per even/odd pair when twins share values. A switch copies live
 * values into the outgoing child, moves the active number and writes the incoming child's values
 * back as parameters; the channel's row, then the parameter default, fill what was not stored.
 * Helpers such as readKnobs() ask for the active number themselves, so they must run before it
 * moves.
 */
#include "core/channels/Channels.h"

#include "core/ParameterIds.h"
#include "core/prefs/Preferences.h"

#include <cmath>

namespace tamsvik::channels
{
namespace
{
namespace props
{
    const juce::Identifier channel ("channel"), active ("active"), i ("i"), cabinet ("cabinet"),
        cabinetSlot ("cabinet_slot"), played ("played");
    const juce::Identifier cabIrUser ("cab_ir_user"), cabIrName ("cab_ir_name"), cabIrFrom ("cab_ir_from");
} // namespace props

// Property names of knob values kept by position, so that twins whose knobs drive different
// parameters can still exchange them.
const juce::Identifier knobIds[] = { "knob_1", "knob_2", "knob_3", "knob_4", "knob_5" };
const juce::Identifier voicingFlags[] = { "fat", "bright", "depth", "presence" };
// Stands in when the reverb type parameter is not a choice parameter. The order matters, because a
// name's index becomes the value.
const juce::StringArray fallbackReverbTypes { "Ambience", "Room", "Hall", "Plate", "Spring", "Modulated" };

// Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundToNearestEven (float value)
{
    return (int) std::nearbyint (value);
}

// Positions without a selector parameter give an empty id.
juce::String selectorId (int position)
{
    return juce::isPositiveAndBelow (position, (int) ids::preampSelects.size()) ? ids::preampSelects[(size_t) position]
                                                                               : juce::String();
}

/** The normalised default position of a capture control. */
float defaultPositionOf (const device::DeviceLibrary::Control& control)
{
    // The second default label wins over the first whenever it is present.
    const auto& name = control.secondDefaultLabel.isNotEmpty() ? control.secondDefaultLabel : control.defaultLabel;

    // Without steps the control is a list of labels and the position is the label's place in it:
    // the third of five labels gives 2 / 4 = 0.5. A lone label gives 0, which also avoids a
    // division by zero; an unlisted name gives the middle.
    if (control.steps < 1)
    {
        const auto count = (int) control.labels.size();

        for (int j = 0; j < count; ++j)
            if (control.labels[(size_t) j] == name)
                return count < 2 ? 0.0f : (float) j / (float) (count - 1);

        return 0.5f;
    }

    // With steps the label is itself the step number: "3" of 10 steps gives 0.3. Text that is not
    // a plain number gives the middle, and a number above the step count is clamped to 1.
    const auto value = parseShortDecimal (name);
    return value < 0 ? 0.5f : juce::jlimit (0.0f, 1.0f, (float) value / (float) control.steps);
}

/** A bass device's controls by role, as indices into its control list. */
struct BassControls
{
    // Stays -1 when no control qualifies as the level.
    int level = -1;
    // In device order; the place in this list is the knob number and the entry is the control's
    // index.
    std::vector<int> tones;
    int withCaptureData = 0; // controls that are neither level nor tone but carry capture data

    /** Without tone or other captured controls the preamp EQ stands in as the tone stack. */
    bool usesPreampEq() const noexcept { return tones.empty() && withCaptureData == 0; }
};

// Works in two passes because the level must be known before the rest is sorted. The level control
// may have steps itself, and would otherwise be listed as a tone too.
BassControls classifyBassControls (const std::vector<device::DeviceLibrary::Control>& controls)
{
    BassControls roles;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& c = controls[i];

        // The level is the first control with capture data, no labels and a first capture value
        // above zero; later ones that also fit are sorted as ordinary controls.
        if (! c.captures.empty() && c.labels.empty() && c.captures.front() > 0.0)
        {
            roles.level = (int) i;
            break;
        }
    }

    for (size_t i = 0; i < controls.size(); ++i)
    {
        if ((int) i == roles.level)
            continue;

        if (controls[i].steps >= 1)
            roles.tones.push_back ((int) i);
        else if (! controls[i].captures.empty())
            ++roles.withCaptureData;
    }

    return roles;
}

// Same order as the names "Bass", "Middle", "Treble" that toneStackNames() gives for this case.
const char* const preampEqIds[] = { ids::preampEqLoDb, ids::preampEqB1Db, ids::preampEqHiDb };
} // namespace

// Returns -1 for anything but one to six digits, so "12" gives 12 while "-3", "2.5" and "1234567"
// give -1. The length limit keeps the result within int.
int parseShortDecimal (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > 6 || ! trimmed.containsOnly ("0123456789"))
        return -1;

    return trimmed.getIntValue();
}

// An "off"-like label wins wherever it stands, else the first label is taken. The label comes back
// in its original spelling, since channelControls() looks it up again among the choices.
juce::String defaultSelectorLabel (const device::DeviceLibrary::Selector& selector)
{
    for (const auto& label : selector.labels)
    {
        const auto lower = juce::String (label).trim().toLowerCase();

        if (lower == "off" || lower == "no" || lower == "false")
            return juce::String (label);
    }

    return selector.labels.empty() ? juce::String() : juce::String (selector.labels.front());
}

// Collects the ids that make up a channel's stored sound. The host must already be able to list
// its devices here, because the tone ids are derived from each channel's device.
Channels::Channels (ChannelHost& owner, const ChannelSet& set) : host (&owner), channelSet (&set)
{
    storedIds = { ids::preampGain, ids::preampBoost };
    const auto rows = (int) channelSet->channels.size();

    // Takes the union over all channels: a parameter that only one channel uses as a knob must
    // still be stored, and reset by applyKnobs(), for the others.
    for (int k = 0; k < 6; ++k)
        for (int n = 0; n < rows; ++n)
            if (const auto id = eqParamId (n, k); id.isNotEmpty())
                eqIds.addIfNotAlreadyThere (id);

    storedIds.addArray (eqIds);

    // On the bass product the level control is not a tone knob, so the loop above misses it and it
    // is added here.
    if (host->isBassProduct())
    {
        for (int n = 0; n < rows; ++n)
        {
            const auto roles = classifyBassControls (deviceControls (n));

            if (roles.level >= 0)
                storedIds.addIfNotAlreadyThere (measureParamId (roles.level));

            for (auto tone : roles.tones)
                storedIds.addIfNotAlreadyThere (measureParamId (tone));
        }
    }

    storedIds.addArray ({ ids::preampSel1, ids::preampSel2, ids::cabHpfOn, ids::cabLpfOn, ids::reverbMix, ids::reverbType, ids::delayMix, ids::delayDiv });

    for (const auto& id : channelSet->extraIds)
        storedIds.addIfNotAlreadyThere (id);

    refreshCabFiles();
}

// An empty set also gives 0, so a result of 0 does not prove that a row exists; rowOf() checks for
// that.
int Channels::clampChannel (int n) const noexcept
{
    const auto rows = (int) channelSet->channels.size();
    return n < 0 ? 0 : juce::jmax (0, juce::jmin (n, rows - 1));
}

// With shared values, channels 4 and 5 both give 4; otherwise each channel stands for itself.
int Channels::pairOf (int n) const noexcept
{
    return channelSet->twinsShareValues ? n - n % 2 : n;
}

int Channels::childKey (int c) const noexcept
{
    return pairOf (c);
}

// Never fails: an empty set yields a static blank row, so the reference stays valid.
const ChannelSpec& Channels::rowOf (int n) const
{
    static const ChannelSpec empty;
    return channelSet->channels.empty() ? empty : channelSet->channels[(size_t) clampChannel (n)];
}

// Invalid until the node is first created. Readers use this rather than channelNode(), because
// matchDeviceToChannel() takes a missing node as the sign that no channel has been set up yet.
juce::ValueTree Channels::setNode() const
{
    return host->parameterState().state.getChildWithName (channelSet->treeType);
}

juce::ValueTree Channels::channelNode()
{
    auto& tree = host->parameterState().state;
    auto node = tree.getChildWithName (channelSet->treeType);

    if (! node.isValid())
    {
        node = juce::ValueTree (channelSet->treeType);
        node.setProperty (props::active, clampChannel (channelSet->defaultChannel), nullptr);
        tree.appendChild (node, nullptr);
    }

    return node;
}

// Gives 0 without a node. The clamp guards against a stored number beyond the current rows.
int Channels::activeChannel() const
{
    return clampChannel ((int) setNode().getProperty (props::active, 0));
}

// Invalid when nothing was stored for the channel or its pair; callers then fall back to row
// values.
juce::ValueTree Channels::childOf (int c) const
{
    return setNode().getChildWithProperty (props::i, childKey (c));
}

juce::ValueTree Channels::childFor (int c)
{
    auto node = channelNode();
    auto child = node.getChildWithProperty (props::i, childKey (c));

    if (! child.isValid())
    {
        child = juce::ValueTree (props::channel);
        child.setProperty (props::i, childKey (c), nullptr);
        node.appendChild (child, nullptr);
    }

    return child;
}

void Channels::setParam (const juce::String& id, float value)
{
    channels::setParam (host->parameterState(), id, value);
}

// The twin to return to when a pair is chosen. The active channel answers for its own pair, since
// its child is only written on leaving. A stored number that is out of range or belongs to another
// pair is ignored in favour of the even twin.
int Channels::lastPlayedInPair (int n) const
{
    const auto p = pairOf (clampChannel (n));
    const auto active = activeChannel();

    if (p == pairOf (active))
        return active;

    const auto played = (int) childOf (p).getProperty (props::played, p);
    const auto rows = (int) channelSet->channels.size();
    return juce::isPositiveAndBelow (played, rows) && pairOf (played) == p ? played : p;
}

// The value a channel starts with when nothing is stored. Row values come from the even twin, but
// selectors from the channel's own row, as that is where twins may differ. The row is asked first,
// then the device's control defaults, then the parameter's own default; an unknown id gives 0.
float Channels::channelValue (int n, const juce::String& id) const
{
    const auto& row = rowOf (pairOf (clampChannel (n)));
    auto& state = host->parameterState();

    if (id == ids::reverbType)
    {
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (id));
        const auto& names = choice != nullptr ? choice->choices : fallbackReverbTypes;
        // A type name that is not listed gives -1, which becomes the first type.
        return (float) juce::jmax (0, names.indexOf (row.reverbType));
    }

    if (id == ids::reverbMix && row.reverbMix)
        return *row.reverbMix;
    if (id == ids::delayMix)
        return row.delayMix;
    if (id == ids::ampBlendWet && row.ampBlend)
        return *row.ampBlend;
    if (id == ids::preampGain && row.gain)
        return *row.gain;

    for (const auto& control : channelControls (n))
        if (id == selectorId (control.position))
            return (float) control.selected;

    const auto controls = deviceControls (pairOf (clampChannel (n)));

    for (size_t k = 0; k < controls.size(); ++k)
        if (id == measureParamId ((int) k))
            return defaultPositionOf (controls[k]);

    if (auto* parameter = state.getParameter (id))
        return parameter->convertFrom0to1 (parameter->getDefaultValue());

    return 0.0f;
}

// Looks the key up anew on each call, so the index fits the rows as they are now. Gives -1 when
// the row names no capture or the capture is not listed.
int Channels::deviceOfChannel (int n) const
{
    const juce::String captureId (rowOf (n).captureId);

    if (captureId.isEmpty() || channelSet->channels.empty())
        return -1;

    const auto& rows = host->deviceRows();

    for (size_t d = 0; d < rows.size(); ++d)
        if (rows[d].key == captureId)
            return (int) d;

    return -1;
}

// Points into the host's device rows, so use the result before those rows can change.
const device::DeviceLibrary::Stage* Channels::captureStageOf (int n) const
{
    const auto d = deviceOfChannel (n);

    if (d < 0)
        return nullptr;

    for (const auto& stage : host->deviceRows()[(size_t) d].stages)
        if (stage.kind == 0)
            return &stage;

    return nullptr;
}

std::vector<ChannelControl> Channels::channelControls (int n) const
{
    std::vector<ChannelControl> result;
    const auto* stage = captureStageOf (n);

    if (stage == nullptr)
        return result;

    const auto& row = rowOf (n);

    for (const auto& selector : stage->selectors)
    {
        // Keeps at most the first two channel switches. Since position counts only those kept, a
        // switch that follows an ordinary selector still gets position 0.
        if (! selector.isChannelSwitch() || result.size() == 2)
            continue;

        ChannelControl control;
        control.position = (int) result.size();
        control.name = juce::String (selector.name);

        for (const auto& label : selector.labels)
            control.choices.add (juce::String (label));

        // Only the selector named in the row takes the row's value; others show their default
        // label. A label missing from the choices selects the first one.
        control.setByRow = control.name == row.switchName;
        const auto label = control.setByRow ? juce::String (row.switchValue) : defaultSelectorLabel (selector);
        control.selected = juce::jmax (0, control.choices.indexOf (label));
        result.push_back (control);
    }

    return result;
}

// Writes only selectors that the row sets, leaving the user's choice on the others. The amp blend
// comes from the even twin's row and needs both its switch and a value.
void Channels::applySelectors (int n)
{
    for (const auto& control : channelControls (n))
        if (control.setByRow)
            setParam (selectorId (control.position), (float) control.selected);

    const auto& row = rowOf (pairOf (clampChannel (n)));

    if (row.ampBlendOn && row.ampBlend)
        setParam (ids::ampBlendWet, *row.ampBlend);
}

std::vector<device::DeviceLibrary::Control> Channels::deviceControls (int n) const
{
    const auto d = deviceOfChannel (n);

    if (d < 0)
        return {};

    // The guitar product's gain knob moves the rig's operating control; no tone knob does.
    return device::knobControlsOf (host->deviceRows()[(size_t) d].stages, ! host->isBassProduct());
}

// On the bass product an unlisted device has no controls either, so it too ends up with the three
// preamp EQ names.
juce::StringArray Channels::toneStackNames (int n) const
{
    if (host->isBassProduct() && classifyBassControls (deviceControls (n)).usesPreampEq())
        return { "Bass", "Middle", "Treble" };

    juce::StringArray names;

    for (const auto& control : toneStackControls (n))
        names.add (juce::String (control.name).trim());

    return names;
}

std::vector<device::DeviceLibrary::Control> Channels::toneStackControls (int n) const
{
    auto controls = deviceControls (n);

    if (! host->isBassProduct())
        return controls;

    std::vector<device::DeviceLibrary::Control> tones;

    for (auto index : classifyBassControls (controls).tones)
        tones.push_back (controls[(size_t) index]);

    return tones;
}

// Maps knob k to the parameter it moves, or to an empty id when the channel has no such knob. On
// the bass product the knob number skips non-tone controls: with tones at controls 1 and 3, knob 1
// moves the parameter of control 3.
juce::String Channels::eqParamId (int n, int k) const
{
    if (! host->isBassProduct())
        return k >= 0 && k < toneStackNames (n).size() ? measureParamId (k) : juce::String();

    const auto roles = classifyBassControls (deviceControls (n));

    if (roles.usesPreampEq())
        return juce::isPositiveAndBelow (k, 3) ? juce::String (preampEqIds[k]) : juce::String();

    return juce::isPositiveAndBelow (k, (int) roles.tones.size()) ? measureParamId (roles.tones[(size_t) k]) : juce::String();
}

int Channels::knobIndexOf (int n, const juce::String& id) const
{
    // Without this test an empty id would match the first unused knob, whose id is empty as well.
    if (id.isEmpty())
        return -1;

    for (int k = 0; k < 6; ++k)
        if (eqParamId (n, k) == id)
            return k;

    return -1;
}

// Values are kept by knob position, not by parameter, so that applyKnobs() can hand them to a
// channel with other ids. Unused knobs stay unset.
Knobs Channels::readKnobs() const
{
    Knobs knobs;
    const auto active = activeChannel();

    for (int k = 0; k < 6; ++k)
        if (const auto id = eqParamId (active, k); id.isNotEmpty())
            knobs[(size_t) k] = { realValue (host->parameterState(), id, 0.0f), true };

    return knobs;
}

// Runs over the tone ids of all channels, not just this one's: ids that are no knob of channel n,
// or whose knob is unset, go back to the channel's start value instead of keeping the previous
// channel's setting.
void Channels::applyKnobs (int n, const Knobs& knobs)
{
    for (const auto& id : eqIds)
    {
        const auto k = knobIndexOf (n, id);
        const auto value = k >= 0 && knobs[(size_t) k].set ? knobs[(size_t) k].value : channelValue (n, id);
        setParam (id, value);
    }
}

// The live flags sit on the set's node; each channel's child holds a copy made by storeChannel().
bool Channels::voicingFlag (int k) const
{
    return (bool) setNode().getProperty (voicingFlags[k], false);
}

// Copies the live state into the child, so it must run while the channel being left is still the
// active one; otherwise the knobs and the played number would be those of the new channel.
void Channels::storeChannel (juce::ValueTree child)
{
    for (const auto& id : storedIds)
        child.setProperty (id, (double) realValue (host->parameterState(), id, 0.0f), nullptr);

    if (channelSet->twinsShareValues)
    {
        const auto knobs = readKnobs();

        // The sixth knob has no property of its own, so its value is not kept.
        for (size_t k = 0; k < 5; ++k)
        {
            // An unset knob also removes its property, so no value from the other twin's earlier
            // visit remains.
            if (knobs[k].set)
                child.setProperty (knobIds[k], (double) knobs[k].value, nullptr);
            else
                child.removeProperty (knobIds[k], nullptr);
        }

        // Tells restoreChannel() which twin's controls the values stored by id belong to.
        child.setProperty (props::played, activeChannel(), nullptr);
    }

    for (int k = 0; k < 4; ++k)
        child.setProperty (voicingFlags[k], voicingFlag (k), nullptr);

    child.setProperty (props::cabinet, currentUserCabName(), nullptr);

    if (channelSet->drawnCabinets)
        child.setProperty (props::cabinetSlot, cabinetIndex(), nullptr);
}

// Writes channel t's stored values to the parameters, with start values for whatever the child
// lacks; an invalid child means a channel not stored yet.
void Channels::restoreChannel (int t, juce::ValueTree child)
{
    for (const auto& id : storedIds)
        setParam (id, child.isValid() && child.hasProperty (id) ? (float) (double) child[id] : channelValue (t, id));

    // The child was last written by the other twin, so ids may belong to different knobs. If
    // channel 2 stored it and t is 3, knob_1 goes to whatever parameter channel 3 has as its first
    // knob.
    if (child.isValid() && child.hasProperty (props::played) && t != (int) child[props::played])
    {
        Knobs knobs;

        for (size_t k = 0; k < 5; ++k)
            if (child.hasProperty (knobIds[k]))
                knobs[k] = { (float) (double) child[knobIds[k]], true };

        applyKnobs (t, knobs);
    }

    // Must follow the stored values: a shared child may hold the other twin's selector setting,
    // which the row of t has to override.
    applySelectors (t);

    for (int k = 0; k < 4; ++k)
    {
        const auto value = child.isValid() && (bool) child.getProperty (voicingFlags[k], false);

        if (value != voicingFlag (k))
            channelNode().setProperty (voicingFlags[k], value, nullptr);
    }

    if (channelSet->drawnCabinets)
    {
        const auto slot = child.isValid() && child.hasProperty (props::cabinetSlot)
                              ? (int) child[props::cabinetSlot]
                              : rowOf (pairOf (clampChannel (t))).cabinetSlot;
        // The slot is set before the cabinet is drawn, as the drawing follows cabinetIndex(). The
        // file search below serves only sets without drawn cabinets.
        channelNode().setProperty (props::cabinetSlot, slot, nullptr);
        drawCabinet (cabinetDescription (cabinetIndex()));
        return;
    }

    const auto name = child.isValid() ? child.getProperty (props::cabinet).toString() : juce::String();
    // Remains the choice when no name is stored or its file is no longer listed.
    auto choice = defaultFactoryCab();

    for (int i = 0; i < files.size(); ++i)
    {
        if (files.getReference (i).getFileNameWithoutExtension() == name)
        {
            choice = i;
            break;
        }
    }

    chooseCab (choice);
}

bool Channels::selectChannel (int n)
{
    const auto t = clampChannel (n);
    const auto o = activeChannel();

    if (t == o)
        return true;

    // Read before anything changes; it decides at the end whether the device mapping must be
    // forced.
    const auto single = host->playsDirectCapture();
    auto node = channelNode();
    const auto d = deviceOfChannel (t);
    auto& state = host->parameterState();

    // The channel's capture is not listed. The switch still goes through: the device index stays
    // where it is while the host remembers the missing key, and the knob position properties are
    // dropped.
    if (d < 0)
    {
        storeChannel (childFor (o));
        node.setProperty (props::active, t, nullptr);
        restoreChannel (t, childOf (t));

        host->selectDeviceByKey (rowOf (t).captureId, roundToNearestEven (realValue (state, ids::preampDevice, 0.0f)));

        for (int k = 0; k < 6; ++k)
            state.state.removeProperty (measureParamId (k) + "_pos", nullptr);

        host->syncModelsAndMapDevice();
        return true;
    }

    // Moving between twins keeps the sound, carrying only the knobs across by position and
    // applying the new row's selectors. After a directly loaded capture the full restore is used
    // instead.
    const auto keep = ! single && channelSet->twinsShareValues && pairOf (t) == pairOf (o);
    // Taken before the active number moves, since readKnobs() maps through the active channel. All
    // six knobs are carried here, unlike the five in the stored child.
    const auto knobs = readKnobs();

    storeChannel (childFor (o));
    node.setProperty (props::active, t, nullptr);
    host->forgetMissingDevice();
    setParam (ids::preampDevice, (float) d);

    if (keep)
    {
        applyKnobs (t, knobs);
        applySelectors (t);
    }
    else
    {
        restoreChannel (t, childOf (t));
    }

    // Forced after a direct capture, because the device parameter may already hold this index and
    // then would not count as moved.
    host->refreshDevice (single);
    return true;
}

// Picks the first active channel for a state without a channel node; returns false and changes
// nothing if there is one.
bool Channels::matchDeviceToChannel()
{
    if (setNode().isValid())
        return false;

    auto& state = host->parameterState();
    const auto* device = state.getParameter (ids::preampDevice);
    const auto a = roundToNearestEven (realValue (state, ids::preampDevice, 0.0f));
    // A device still at its reset value does not count as a choice, so the default channel is
    // used.
    const auto chosen = device != nullptr && a != roundToNearestEven (host->resetValueOf (*device));
    const auto rows = (int) channelSet->channels.size();
    const auto s = clampChannel (channelSet->defaultChannel);
    auto match = s;

    // Starts at the default channel and wraps round, so the default wins when several channels
    // share a device: with default 2 of 4 rows the order is 2, 3, 0, 1. No match leaves the
    // default.
    for (int i = 0; chosen && i < rows; ++i)
    {
        if (deviceOfChannel ((s + i) % rows) == a)
        {
            match = (s + i) % rows;
            break;
        }
    }

    channelNode().setProperty (props::active, match, nullptr);
    applyChannel();
    return true;
}

// Brings device, selectors and cabinet in line with the active channel without restoring its
// stored values, so knob settings survive.
void Channels::applyChannel()
{
    const auto active = activeChannel();
    const auto d = deviceOfChannel (active);

    if (d >= 0 && roundToNearestEven (realValue (host->parameterState(), ids::preampDevice, 0.0f)) != d)
    {
        setParam (ids::preampDevice, (float) d);
        host->refreshDevice (false);
    }

    applySelectors (active);
    auto& state = host->parameterState().state;

    if (channelSet->drawnCabinets)
    {
        const auto key = state.getProperty (props::cabIrUser).toString();

        // Drawing now would replace the user's cabinet whose data is reported missing, so the
        // choice is left alone.
        if (key.isNotEmpty() && host->isMissingImpulseResponse (key))
            return;

        const auto want = cabinetDescription (cabinetIndex());

        // Comparing first spares a new rendering when the right cabinet is already in place.
        if (want != currentDescription())
            drawCabinet (want);

        return;
    }

    const auto i = currentUserCab();

    // A named cabinet that is not in the file list is kept; the default is chosen only when there
    // is no name at all.
    if (i < 0)
    {
        if (currentUserCabName().isEmpty())
            chooseCab (defaultFactoryCab());

        return;
    }

    const auto file = files[i];

    // Same name but changed contents: the file is imported again. The key is read after the import
    // because the import sets it; a failed import leaves an empty key.
    if (file.getFileNameWithoutExtension() != currentUserCabName())
        noteUserCabFile (file);
    else if (userCabFileChanged())
        irKeys[(size_t) i] = host->importUserCabinet (file) ? state.getProperty (props::cabIrUser).toString() : juce::String();
}

// Builds a complete, separate copy of the set and leaves the state untouched. The active channel
// is read from the live parameters, since its child may be out of date; the others come from their
// children, with start values in the gaps.
juce::ValueTree Channels::soundTree() const
{
    juce::ValueTree tree (channelSet->treeType);
    const auto active = activeChannel();
    tree.setProperty (props::active, active, nullptr);
    auto& state = host->parameterState();
    const auto defaultCab = defaultFactoryCab();
    const auto defaultCabName = defaultCab >= 0 ? files[defaultCab].getFileNameWithoutExtension() : juce::String();

    for (int i = 0; i < (int) channelSet->channels.size(); ++i)
    {
        // One entry stands for both twins, under the even number that childKey() gives.
        if (channelSet->twinsShareValues && i % 2 != 0)
            continue;

        juce::ValueTree channel (props::channel);
        channel.setProperty (props::i, i, nullptr);
        const auto live = i == childKey (active);
        const auto source = childOf (i);

        if (channelSet->twinsShareValues)
            channel.setProperty (props::played, live ? active : lastPlayedInPair (i), nullptr);

        for (const auto& id : storedIds)
        {
            const auto value = live ? (double) realValue (state, id, 0.0f)
                             : source.hasProperty (id) ? (double) source[id]
                                                       : (double) channelValue (i, id);
            channel.setProperty (id, value, nullptr);
        }

        for (int k = 0; k < 4; ++k)
            channel.setProperty (voicingFlags[k], live ? voicingFlag (k) : (bool) source.getProperty (voicingFlags[k], false), nullptr);

        channel.setProperty (props::cabinet,
                             live ? currentUserCabName()
                                  : source.hasProperty (props::cabinet) ? source[props::cabinet].toString() : defaultCabName,
                             nullptr);

        if (channelSet->drawnCabinets)
            channel.setProperty (props::cabinetSlot,
                                 live ? cabinetIndex()
                                      : source.hasProperty (props::cabinetSlot) ? (int) source[props::cabinetSlot]
                                                                                : rowOf (i).cabinetSlot,
                                 nullptr);

        tree.appendChild (channel, nullptr);
    }

    // The descriptions go along as text, so the tree carries the cabinets themselves and not only
    // the slot numbers.
    for (int j = 0; j < (int) channelSet->cabinets.size(); ++j)
        tree.setProperty ("cabinet_slot_" + juce::String (j), cabinetDescription (j), nullptr);

    return tree;
}

} // namespace tamsvik::channels
