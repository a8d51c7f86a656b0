// The face's read-outs and the callbacks its widgets are handed, and the
// MIDI remote control. Bodies that are empty here are seams still to fill.
#include "panel/Console.h"

namespace tamsvik::face
{

void Console::applyPreampSmoothing() {}
void Console::applyMidiRemote()
{
    // The remote switches channels and TURBO through this Console, so a foot
    // controller does what the lever and the digit keys do.
    if (midiRemote == nullptr)
        midiRemote = std::make_unique<MidiRemote> (surface, static_cast<RemoteTarget&> (*this));

    midiRemote->applyWaiting();
}
void Console::refreshTunerFace() {}
void Console::refreshToneNames() {}
void Console::refreshDelayLegends() {}
void Console::showReverbChoice (float) {}
void Console::cabinetSwitched() {}
void Console::tapTempo() {}
void Console::tapTempoTip (bool) {}
void Console::endTapSequence() {}
void Console::beginTempoDrag() {}
void Console::endTempoDrag() {}
void Console::dragTempo (float) {}
void Console::resetTempo() {}
void Console::toneKnobTip (int, bool) {}
void Console::switchKeyTip (int, bool) {}
void Console::pressPreampKey (int) {}
void Console::checkCabFolder() {}

float Console::mapDriveValue (float value) const
{
    return value;
}

} // namespace tamsvik::face
