#pragma once

#include "core/EditorSurface.h"

#include <array>

namespace tamsvik::face
{
/** What one remote-control controller does. */
struct RemoteController
{
    enum class Effect
    {
        turbo,    // the TURBO twin of the active channel: on at 64 and above
        onOff,    // a switch parameter: 1 at 64 and above, else 0
        level,    // a parameter over its whole range: value / 127
        tone      // the active channel's tone control of one of the names
    };

    int number;
    Effect effect;
    /** The parameter of a switch or a level; null for the others. */
    const char* parameterId;
    /** A tone control's names, tried in order against each control (case ignored); null past the last. */
    std::array<const char*, 2> toneNames;
};

/** The controllers the amp answers, in the order one tick applies them. */
const std::array<RemoteController, 7>& remoteControllers() noexcept;

/** A level controller's normalised value: v / 127, within 0..1. */
float levelFromController (int value) noexcept;
/** A tone controller's normalised value: 64 is exactly the middle, 0 and 127 the ends. */
float toneFromController (int value) noexcept;

/** The operations of the editor that the remote reaches besides parameters. */
class RemoteTarget
{
public:
    virtual ~RemoteTarget() = default;
    /** Selects the channel of a program number; a number past the channels does nothing. */
    virtual void selectProgram (int program) = 0;
    /** Switches the active channel to its TURBO twin or back. */
    virtual void setTurbo (bool on) = 0;
};

/** Applies the MIDI values that the audio thread leaves in the processor's
    slots: a program change selects a channel, controllers 20 to 26 work
    TURBO, the cabinet filters, gain and tone. Each slot is taken by
    exchange, so a value applies once; values that came while no editor ran
    apply at the first tick. The controllers of one tick form one undo step.
    Message thread only. */
class MidiRemote
{
public:
    MidiRemote (EditorSurface& surface, RemoteTarget& target);

    /** Takes and applies the waiting values. */
    void applyWaiting();

private:
    void applyController (const RemoteController& controller, int value);
    void setNormalised (const juce::String& parameterId, float value);
    juce::String toneParameterId (const RemoteController& controller) const;

    EditorSurface& surface;
    RemoteTarget& target;
};

/** Runs a remote's tick at 100 Hz for as long as it lives (an editor's life). */
class MidiRemotePump : private juce::Timer
{
public:
    static constexpr int ticksPerSecond = 100;

    MidiRemotePump (EditorSurface& surface, RemoteTarget& target);
    ~MidiRemotePump() override;

private:
    void timerCallback() override;

    MidiRemote remote;
};

/** The remote target of an editor without a Console of its own: channels
    are switched through the product's channel engine. */
class EngineRemoteTarget : public RemoteTarget
{
public:
    explicit EngineRemoteTarget (EditorSurface& surface);

    void selectProgram (int program) override;
    void setTurbo (bool on) override;

private:
    void select (int channel);

    EditorSurface& surface;
};
} // namespace tamsvik::face
