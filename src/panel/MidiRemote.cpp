/*
 * Turns waiting MIDI values into channel and parameter changes. A timer calls applyWaiting(),
 * which empties the slots and sends each value through the controller table: programs and TURBO go
 * to the RemoteTarget, the rest set parameters directly. EngineRemoteTarget switches channels by
 * moving the channel parameter and then syncing the engine. Order matters, because a tone
 * controller looks up the active channel at the moment it is applied.
 */
#include "panel/MidiRemote.h"

#include "core/ParameterIds.h"
#include "core/channels/ChannelEngine.h"

namespace tamsvik::face
{
namespace
{
constexpr int firstController = 20;
// The lowest value that counts as on: 64 switches on, 63 off.
constexpr int switchOnFrom = 64;
/** The label of the undo step a tick of controllers makes. */
constexpr const char* remoteStepLabel = "MIDI";

using Effect = RemoteController::Effect;
} // namespace

const std::array<RemoteController, 7>& remoteControllers() noexcept
{
    // TURBO stands first so that the tone rows of the same tick reach the channel it switched to.
    // The length of 7 is repeated in applyWaiting().
    static const std::array<RemoteController, 7> table { {
        { 20, Effect::turbo, nullptr, { nullptr, nullptr } },
        { 21, Effect::onOff, ids::cabHpfOn, { nullptr, nullptr } },
        { 22, Effect::onOff, ids::cabLpfOn, { nullptr, nullptr } },
        { 23, Effect::level, ids::preampGain, { nullptr, nullptr } },
        { 24, Effect::tone, nullptr, { "Bass", nullptr } },
        { 25, Effect::tone, nullptr, { "Middle", "Mid" } },
        { 26, Effect::tone, nullptr, { "Treble", nullptr } },
    } };
    return table;
}

float levelFromController (int value) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (float) value / 127.0f);
}

// Two slopes meet at 64, because v / 127 would put 64 at about 0.504 instead of the middle. So 32
// gives 0.25, 64 gives 0.5, 96 gives about 0.754 and 127 gives 1.
float toneFromController (int value) noexcept
{
    const auto normalised = value <= 64 ? (float) value / 128.0f : 0.5f + (float) (value - 64) * 0.5f / 63.0f;
    return juce::jlimit (0.0f, 1.0f, normalised);
}

//==============================================================================
MidiRemote::MidiRemote (EditorSurface& surfaceToUse, RemoteTarget& targetToUse)
    : surface (surfaceToUse), target (targetToUse)
{
}

void MidiRemote::applyWaiting()
{
    // -1 marks an empty slot. The program goes first, so controllers of the same tick act on the
    // channel it selects; it stays outside the gesture below.
    if (const auto program = surface.midiProgramSlot().exchange (-1); program >= 0)
        target.selectProgram (program);

    const auto& table = remoteControllers();
    std::array<int, 7> values {};
    bool any = false;

    // All seven are taken before any applies, so one tick sees one moment.
    for (size_t i = 0; i < table.size(); ++i)
    {
        values[i] = surface.midiControllerSlot (table[i].number).exchange (-1);
        any = any || values[i] >= 0;
    }

    // Leaving here keeps an idle tick from opening a gesture.
    if (! any)
        return;

    // One gesture, not a change batch: a batch leaves no undo step, and the
    // player expects to take back what the foot controller did in one go.
    auto& snapshots = surface.getSnapshots();
    snapshots.beginGesture (remoteStepLabel);

    for (size_t i = 0; i < table.size(); ++i)
        if (values[i] >= 0)
            applyController (table[i], values[i]);

    snapshots.endGesture();
}

void MidiRemote::applyController (const RemoteController& controller, int value)
{
    switch (controller.effect)
    {
        case Effect::turbo: target.setTurbo (value >= switchOnFrom); break;
        case Effect::onOff: setNormalised (controller.parameterId, value >= switchOnFrom ? 1.0f : 0.0f); break;
        case Effect::level: setNormalised (controller.parameterId, levelFromController (value)); break;
        case Effect::tone:
            if (const auto id = toneParameterId (controller); id.isNotEmpty())
                setNormalised (id, toneFromController (value));
            break;
    }
}

// Expects a value within 0..1; an id without a parameter is ignored.
void MidiRemote::setNormalised (const juce::String& parameterId, float value)
{
    if (auto* parameter = surface.getParameterState().getParameter (parameterId))
        parameter->setValueNotifyingHost (value);
}

// Looks the control up by name because its position can differ between channels: with "Bass",
// "Mid", "Treble", controller 25 finds index 1 through its second name. The id is empty when there
// is no engine or no such control, and the controller then does nothing.
juce::String MidiRemote::toneParameterId (const RemoteController& controller) const
{
    auto* engine = surface.getChannelEngine();

    if (engine == nullptr)
        return {};

    auto& channels = engine->getChannels();
    const auto channel = channels.activeChannel();
    const auto names = channels.toneStackNames (channel);

    for (int j = 0; j < names.size(); ++j)
        for (const auto* wanted : controller.toneNames)
            if (wanted != nullptr && names[j].equalsIgnoreCase (wanted))
                return channels.eqParamId (channel, j);

    return {};
}

//==============================================================================
MidiRemotePump::MidiRemotePump (EditorSurface& surface, RemoteTarget& target) : remote (surface, target)
{
    startTimerHz (ticksPerSecond);
}

MidiRemotePump::~MidiRemotePump()
{
    // Stopped before the members are destroyed, since the callback uses remote.
    stopTimer();
}

void MidiRemotePump::timerCallback()
{
    remote.applyWaiting();
}

//==============================================================================
EngineRemoteTarget::EngineRemoteTarget (EditorSurface& surfaceToUse) : surface (surfaceToUse) {}

void EngineRemoteTarget::selectProgram (int program)
{
    select (program);
}

void EngineRemoteTarget::setTurbo (bool on)
{
    // The lowest bit is the TURBO half of a pair: from channel 3, off gives 2 and on stays at 3;
    // from 4, on gives 5.
    if (auto* engine = surface.getChannelEngine())
        select ((engine->getChannels().activeChannel() & ~1) | (on ? 1 : 0));
}

void EngineRemoteTarget::select (int channel)
{
    auto* engine = surface.getChannelEngine();

    if (engine == nullptr || channel < 0 || channel >= (int) engine->getChannels().getChannelSet().channels.size())
        return;

    // Lives to the end of the function, so the sync falls within the batch too.
    const SnapshotManager::Batch batch (surface.getSnapshots());
    auto& channels = engine->getChannels();

    // As a host's automation would: the channel parameter moves and the engine follows it.
    if (auto* parameter = surface.getParameterState().getParameter (channels.getChannelSet().parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) channel));
    else
        channels.selectChannel (channel);

    // Brings the engine in line before returning, so the next controller already sees the new
    // channel.
    engine->sync();
}
} // namespace tamsvik::face
