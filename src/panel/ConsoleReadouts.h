#pragma once

#include "panel/MidiRemote.h"
#include "panel/ReadOuts.h"
#include "panel/TapTempo.h"

namespace tamsvik::face
{
class Console;

/** What the Console's read-outs keep between calls: the MIDI remote, which
    reaches the Console's channel operations, the tempo caption's tap and
    drag, and the flags the tuner face shows. */
struct ConsoleReadouts : RemoteTarget
{
    ConsoleReadouts (Console& console, EditorSurface& surface);

    void selectProgram (int program) override;
    void setTurbo (bool on) override;

    /** Whether the delay follows the tapped tempo, not the host's. */
    bool delayFollowsTap() const;

    Console& console;
    EditorSurface& surface;
    MidiRemote remote;
    TapTempo tap;
    TempoDrag drag;
    TunerShown tuner;
};

/** The note a disabled switch key's tip carries when the channel binds it. */
inline constexpr const char* disabledKeyNote = "NOT ON THIS CHANNEL";
} // namespace tamsvik::face
