/*
 * Builds the face's popup menus from the present parameter values, preferences and host state, and
 * carries out what the user picks. Each builder returns a finished menu whose ticks and labels are
 * a snapshot of the moment it was built, so a menu is built anew for each showing. Items made by
 * addChoice carry an action that gets the host back when it runs and reads or changes the live
 * state through it. The show functions end the pending edit batch, build the menu and pass it to
 * the host's presenter.
 */
#include "panel/FaceMenus.h"

#include "core/ChannelSet.h"
#include "core/Choices.h"
#include "core/ParameterIds.h"
#include "core/ParameterLayout.h"
#include "core/channels/ChannelEngine.h"
#include "core/prefs/Preferences.h"
#include "core/settings/SettingsStore.h"

#include <cmath>

namespace tamsvik::face
{
namespace
{
// Counts the entries of this menu level, section headers and separators included, without going
// into sub-menus. addChoice derives its item ids from it.
int countItems (const juce::PopupMenu& menu)
{
    int count = 0;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++count;

    return count;
}

// For a choice parameter the rounded real value is the index of the choice, which is what the
// menus compare and pass to nameAt.
int roundedValue (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return juce::roundToInt (realValueOf (state, id));
}

/** A sub-menu of a parameter's choice names, ticked at its present index. */
juce::PopupMenu choiceSubMenu (FaceMenuHost& host, const juce::StringArray& names, const juce::String& id)
{
    juce::PopupMenu sub;
    const auto current = roundedValue (host.parameters(), id);

    // The action outlives this call, so it captures the id and index by value and looks the
    // parameter up again when it runs.
    for (int i = 0; i < names.size(); ++i)
        addChoice (sub, names[i], i == current, [id, i] (FaceMenuHost& h) { setRealValue (h.parameters(), id, (float) i); }, host);

    return sub;
}

// Clamps the index to the list, so a stored value beyond the end shows the last name. For an empty
// list the index becomes 0, and StringArray answers an out-of-range index with an empty string.
juce::String nameAt (const juce::StringArray& names, int index)
{
    return names[juce::jlimit (0, juce::jmax (0, names.size() - 1), index)];
}

void show (FaceMenuHost& host, juce::PopupMenu menu, juce::PopupMenu::Options options)
{
    host.menuPresenter().show ({ std::move (menu), std::move (options), nullptr });
}

void showBuilt (FaceMenuHost& host, juce::PopupMenu (*build) (FaceMenuHost&))
{
    // The batch is closed before the builder runs, so the ticks and labels are read after the
    // pending edit has ended.
    host.closePendingBatch();
    show (host, build (host), host.menuOptions());
}

juce::String registerLetter (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

const Product& productOf (FaceMenuHost& host)
{
    return host.surface().getProduct();
}
} // namespace

// Clearing the master reference turns the weak references held by menu actions into null, which is
// how an action chosen later finds out that the host is gone.
FaceMenuHost::~FaceMenuHost()
{
    masterReference.clear();
}

channels::Channels* FaceMenuHost::channelStore()
{
    auto* engine = surface().getChannelEngine();
    return engine != nullptr ? &engine->getChannels() : nullptr;
}

//==============================================================================
float realValueOf (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    auto* parameter = state.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

// Does nothing for an unknown id. Otherwise convertTo0to1 brings the value into the parameter's
// range and onto its steps, and the begin and end calls around the change let the host record it
// as one edit. Keep the two paired on every path.
void setRealValue (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

bool isSwitchOn (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    return realValueOf (state, id) > 0.5f;
}

void toggleSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    setRealValue (state, id, isSwitchOn (state, id) ? 0.0f : 1.0f);
}

// The tolerance is a little under 0.05 because floats blur the edge: -0.35 and -0.3 differ by
// about 0.04999998 when stored as floats, which would pass a plain 0.05 limit but fails 0.0499. A
// ceiling of -0.52 still ticks the -0.5 item.
bool ceilingMatches (float current, float item)
{
    // Strictly inside 0.05 dB: a value halfway between two items ticks neither.
    return std::abs ((double) current - (double) item) < 0.05 - 1.0e-4;
}

bool thresholdMatches (float current, int item)
{
    return std::abs (juce::roundToInt (current) - item) <= 3;
}

// JUCE reserves item id 0 for a dismissed menu, so ids start at 1 and grow with the entries
// already present: the first choice below one header gets id 2. Ids are unique only within one
// menu level, which is enough because the action, not the id, does the work. Add items in their
// final order, since the count is taken at the moment of adding.
void addChoice (juce::PopupMenu& menu, const juce::String& text, bool ticked, std::function<void (FaceMenuHost&)> callback,
                FaceMenuHost& host, bool enabled)
{
    juce::PopupMenu::Item item (text);
    item.itemID = countItems (menu) + 1;
    item.isTicked = ticked;
    item.isEnabled = enabled;
    item.action = [weak = juce::WeakReference<FaceMenuHost> (&host), callback = std::move (callback)]
    {
        // The weak reference is resolved when the item is chosen, not when the menu is built. An
        // empty callback is allowed and makes the item do nothing.
        if (auto* alive = weak.get(); alive != nullptr && callback != nullptr)
            callback (*alive);
    };
    menu.addItem (std::move (item));
}

//==============================================================================
juce::PopupMenu outputMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    const auto limiterOn = isSwitchOn (state, ids::limiterOn);
    const auto ceiling = realValueOf (state, ids::limiterCeiling);

    juce::PopupMenu menu;
    menu.addSectionHeader ("LIMITER");
    addChoice (menu, "On", limiterOn, [] (FaceMenuHost& h) { toggleSwitch (h.parameters(), ids::limiterOn); }, host);

    menu.addSectionHeader ("CEILING");

    const auto* ceilingParameter = state.getParameter (ids::limiterCeiling);

    // Without the parameter there is no range to take the end levels from, so the menu stops after
    // the bare header.
    if (ceilingParameter == nullptr)
        return menu;

    // The ceiling's two ends and the usual steps between them.
    const auto& range = ceilingParameter->getNormalisableRange();

    // The list runs from the highest level to the lowest, and its two ends follow the parameter's
    // range if that changes. The items are greyed out while the limiter is off, though the tick
    // still shows the present ceiling.
    for (auto level : { range.end, -0.3f, -0.5f, -1.0f, -2.0f, range.start })
        addChoice (menu, juce::String (level, 1) + " dB", ceilingMatches (ceiling, level),
                   [level] (FaceMenuHost& h) { setRealValue (h.parameters(), ids::limiterCeiling, level); }, host, limiterOn);

    return menu;
}

// Shared by the gate menu and the settings menu, so a change here shows in both. Both actions ask
// for the state again when chosen and flip that, not the state seen at building.
void addGateItems (juce::PopupMenu& menu, FaceMenuHost& host)
{
    menu.addSectionHeader ("GATE");
    addChoice (menu, "Learn", host.isGateLearning(), [] (FaceMenuHost& h) { h.setGateLearning (! h.isGateLearning()); }, host);
    addChoice (menu, "On", isSwitchOn (host.parameters(), ids::gateOn),
               [] (FaceMenuHost& h) { toggleSwitch (h.parameters(), ids::gateOn); }, host);
}

juce::PopupMenu gateMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    const auto gateOn = isSwitchOn (state, ids::gateOn);
    const auto threshold = realValueOf (state, ids::gateThreshold);

    juce::PopupMenu menu;
    addGateItems (menu, host);

    juce::PopupMenu thresholds;

    // Every 5 dB over the threshold's range.
    if (const auto* thresholdParameter = state.getParameter (ids::gateThreshold))
    {
        const auto& range = thresholdParameter->getNormalisableRange();

        // Steps start at the rounded lower end and stop at the last one not above the upper end: a
        // range of -62 to -40 would give -62, -57, -52, -47 and -42.
        for (int level = juce::roundToInt (range.start); (float) level <= range.end; level += 5)
            addChoice (thresholds, juce::String (level) + " dB", thresholdMatches (threshold, level),
                       [level] (FaceMenuHost& h) { setRealValue (h.parameters(), ids::gateThreshold, (float) level); }, host);
    }

    // The label carries the rounded present value, so it can be read without opening the sub-menu,
    // which is disabled while the gate is off.
    menu.addSubMenu ("Threshold  " + juce::String (juce::roundToInt (threshold)) + " dB", thresholds, gateOn);

    const auto decay = roundedValue (state, ids::gateDecay);
    menu.addSubMenu ("Closes  " + nameAt (choices::gateDecays, decay), choiceSubMenu (host, choices::gateDecays, ids::gateDecay), gateOn);

    const auto position = roundedValue (state, ids::gatePos);
    menu.addSubMenu ("Mutes at  " + nameAt (choices::gatePositions, position),
                     choiceSubMenu (host, choices::gatePositions, ids::gatePos), gateOn);
    return menu;
}

// The upper end appears only when a whole number of 3 dB steps reaches it: a range of 0 to 10
// gives 0, 3, 6 and 9.
juce::Array<int> boostLevels (const juce::RangedAudioParameter* boost)
{
    const auto range = boost != nullptr ? boost->getNormalisableRange() : boostLevelRange();
    juce::Array<int> levels;

    for (auto level = juce::roundToInt (range.start); (float) level <= range.end; level += 3)
        levels.add (level);

    return levels;
}

void addBoostLevels (juce::PopupMenu& menu, FaceMenuHost& host)
{
    const auto boost = roundedValue (host.parameters(), ids::outBoost);
    menu.addSectionHeader ("TURBO OUTPUT");

    // Only levels from 1 up get a plus sign; zero stands bare and a negative number brings its own
    // minus. A boost that rounds to a value between two levels ticks none of them.
    for (auto level : boostLevels (host.parameters().getParameter (ids::outBoost)))
        addChoice (menu, (level >= 1 ? "+" : "") + juce::String (level) + " dB", boost == level,
                   [level] (FaceMenuHost& h) { setRealValue (h.parameters(), ids::outBoost, (float) level); }, host);
}

juce::PopupMenu boostMenu (FaceMenuHost& host)
{
    juce::PopupMenu menu;
    addBoostLevels (menu, host);
    return menu;
}

const juce::StringArray& driveTurnNames()
{
    static const juce::StringArray names { "Smoothly", "In steps" };
    return names;
}

const juce::StringArray& tunerDisplayNames()
{
    static const juce::StringArray names { "Needle", "Strobe", "Poly", "Auto" };
    return names;
}

juce::PopupMenu tunerMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    const auto tunerOn = isSwitchOn (state, ids::tunerOn);
    const auto& product = productOf (host);

    juce::PopupMenu menu;
    menu.addSectionHeader ("TUNER");
    addChoice (menu, "On", tunerOn, [] (FaceMenuHost& h) { toggleSwitch (h.parameters(), ids::tunerOn); }, host);
    addChoice (menu, "Mute the amp", isSwitchOn (state, ids::tunerMute),
               [] (FaceMenuHost& h) { toggleSwitch (h.parameters(), ids::tunerMute); }, host, tunerOn);

    const auto reference = prefs::tunerReferenceHz (product);
    juce::PopupMenu pitches;

    for (auto hz : { 432, 436, 437, 438, 439, 440, 441, 442, 443, 444, 445 })
        addChoice (pitches, juce::String (hz) + " Hz", hz == reference,
                   [hz] (FaceMenuHost& h)
                   {
                       // The pitch goes to two places: the slot that prefs::tunerReferenceHz reads
                       // for this product, and the settings store under its key. Writing only one
                       // would let the two disagree.
                       const auto& p = productOf (h);
                       *prefs::tunerReferenceHzSlot (p) = hz;
                       quorvane::appkit::SettingsStore::forProduct (p).set (prefs::keys::tunerReferenceHz, hz);
                   },
                   host);

    menu.addSubMenu ("Reference  A = " + juce::String (reference) + " Hz", pitches);

    const auto display = prefs::tunerDisplay (product);
    juce::PopupMenu modes;

    for (int mode : { 0, 1 })
        addChoice (modes, tunerDisplayNames()[mode], mode == display,
                   [mode] (FaceMenuHost& h)
                   {
                       const auto& p = productOf (h);
                       // As with the reference pitch, the live preference and the stored setting
                       // are written together.
                       prefs::tunerDisplay (p) = mode;
                       quorvane::appkit::SettingsStore::forProduct (p).set (prefs::keys::tunerDisplay, mode);
                   },
                   host);

    menu.addSubMenu ("Display  " + nameAt (tunerDisplayNames(), display), modes);
    return menu;
}

juce::PopupMenu settingsMenu (FaceMenuHost& host)
{
    auto& state = host.parameters();
    juce::PopupMenu menu;
    host.addWindowSections (menu);

    menu.addSectionHeader ("INPUT");
    juce::PopupMenu inputs;

    // The host fills the sub-menu first and its answer decides whether the entry appears, so a
    // host without input lines shows none.
    if (host.addInputLines (inputs))
        menu.addSubMenu ("IN  " + host.inputDescription(), inputs);

    juce::PopupMenu turns;
    const auto turn = host.driveTurn();

    for (int i = 0; i < driveTurnNames().size(); ++i)
        addChoice (turns, driveTurnNames()[i], i == turn, [i] (FaceMenuHost& h) { h.setDriveTurn (i); }, host);

    menu.addSubMenu ("DRIVE turns  " + nameAt (driveTurnNames(), turn), turns);

    menu.addSectionHeader ("OUTPUT");
    const auto mode = roundedValue (state, ids::stereoMode);

    for (int i = 0; i < choices::stereoModes.size(); ++i)
        addChoice (menu, choices::stereoModes[i], i == mode,
                   [i] (FaceMenuHost& h) { setRealValue (h.parameters(), ids::stereoMode, (float) i); }, host);

    addGateItems (menu, host);

    if (host.isStandalone())
    {
        menu.addSeparator();
        addChoice (menu, "MIDI...", false, [] (FaceMenuHost& h) { h.openMidiPanel(); }, host);
    }

    // The whole section is left out when no demo is on offer. A negative demo index ticks the
    // first clip.
    if (const auto demos = host.demoNames(); ! demos.isEmpty())
    {
        menu.addSectionHeader ("DEMO");
        addChoice (menu, "Play", host.isDemoPlaying(), [] (FaceMenuHost& h) { h.setDemoPlaying (! h.isDemoPlaying()); }, host);
        const auto current = juce::jmax (0, host.demoIndex());

        for (int i = 0; i < demos.size(); ++i)
            addChoice (menu, demos[i], i == current, [i] (FaceMenuHost& h) { h.selectDemo (i); }, host);
    }

    return menu;
}

// Does nothing while the snapshots are busy, when both registers are the same, or when either
// index is outside 0 to count - 1. The checks run at the time of the choice, so a menu built
// earlier cannot pass on an index that no longer exists.
void copyRegister (SnapshotManager& snapshots, juce::AudioProcessorValueTreeState& state, int from, int to)
{
    const auto count = snapshots.getSlotCount();

    if (snapshots.isBusy() || from == to || ! juce::isPositiveAndBelow (from, count) || ! juce::isPositiveAndBelow (to, count))
        return;

    // The batch is a scoped object that stays open until the function returns, so the store below
    // happens inside it.
    const SnapshotManager::Batch batch (snapshots);
    // The active register is read from the live parameters, so edits made since it was last stored
    // are copied too.
    const auto source = from == snapshots.getActiveSlot() ? state.copyState() : snapshots.getSlot (from);

    // A register that holds nothing has nothing to give.
    if (source.isValid())
        snapshots.storeAt (to, source, {});
}

juce::PopupMenu registerMenu (FaceMenuHost& host, int from)
{
    return registerMenu (host, from, host.surface().getSnapshots().getSlotCount());
}

juce::PopupMenu registerMenu (FaceMenuHost& host, int from, int count)
{
    juce::PopupMenu menu;

    // The source register is skipped, as copying onto itself has no meaning. With from 1 and count
    // 4 the items read "Copy B to A", "Copy B to C" and "Copy B to D".
    for (int i = 0; i < count; ++i)
    {
        if (i == from)
            continue;

        addChoice (menu, "Copy " + registerLetter (from) + " to " + registerLetter (i), false,
                   [from, i] (FaceMenuHost& h) { copyRegister (h.surface().getSnapshots(), h.parameters(), from, i); }, host);
    }

    return menu;
}

juce::PopupMenu drawnCabinetMenu (FaceMenuHost& host)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("CABINET");
    auto* store = host.channelStore();

    if (store == nullptr)
        return menu;

    const auto on = store->cabOn();
    const auto current = store->cabinetIndex();
    const auto count = (int) store->getChannelSet().cabinets.size();

    // While the cabinet is off no title is ticked, even though an index is still kept; the tick is
    // then on CABINET OFF below.
    for (int i = 0; i < count; ++i)
        addChoice (menu, store->cabinetTitle (i), on && i == current, [i] (FaceMenuHost& h) { chooseDrawnCabinet (h, i); }, host);

    menu.addSeparator();
    addChoice (menu, "CABINET OFF", ! on,
               [] (FaceMenuHost& h)
               {
                   if (auto* s = h.channelStore())
                       s->setCabOn (false);
               },
               host);
    return menu;
}

// Records the slot, applies that cabinet's description and only then switches the cabinet on, so
// the chosen one is in place when it is enabled. The index is clamped against the present list: 7
// with three cabinets picks 2. The slot is written without an UndoManager, so that write is no
// undo step of its own.
void chooseDrawnCabinet (FaceMenuHost& host, int index)
{
    auto* store = host.channelStore();

    if (store == nullptr)
        return;

    const auto count = (int) store->getChannelSet().cabinets.size();

    // An empty list has to leave here, because the upper limit of the clamp below would be -1.
    if (count == 0)
        return;

    const auto n = juce::jlimit (0, count - 1, index);
    store->channelNode().setProperty ("cabinet_slot", n, nullptr);
    store->drawCabinet (store->cabinetDescription (n));
    store->setCabOn (true);
}

//==============================================================================
void showOutputMenu (FaceMenuHost& host) { showBuilt (host, outputMenu); }
void showGateMenu (FaceMenuHost& host) { showBuilt (host, gateMenu); }
void showBoostMenu (FaceMenuHost& host) { showBuilt (host, boostMenu); }
void showTunerMenu (FaceMenuHost& host) { showBuilt (host, tunerMenu); }
void showSettingsMenu (FaceMenuHost& host) { showBuilt (host, settingsMenu); }
void showDrawnCabs (FaceMenuHost& host) { showBuilt (host, drawnCabinetMenu); }

void showRegisterMenu (FaceMenuHost& host, int from)
{
    host.closePendingBatch();
    auto options = host.menuOptions();

    // Anchors the menu to the register's key when the host has one; otherwise the host's own
    // options stand.
    if (auto* key = host.registerKey (from))
        options = options.withTargetComponent (key);

    show (host, registerMenu (host, from), options);
}

} // namespace tamsvik::face
