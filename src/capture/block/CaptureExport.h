#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace tamsvik::core
{
class CapturedBlock;

/** What the capture save reads of the device library: its captures, the
    device rows with the control settings each was captured at, and the
    device each side of the amp plays. */
struct CaptureStore
{
    struct Entry
    {
        /** The capture file's name, with its extension. */
        juce::String name;
        /** How far the entry lies from the captured point; 0 for the capture itself. */
        double offset = 0.0;
        /** Control key -> the setting it was captured at. */
        std::map<juce::String, juce::String> controls;
    };

    /** The device list has been read. */
    bool ready = false;
    int captureCount = 0;
    /** The device row each side plays; the second while the side reads above 0.5. */
    std::array<int, 2> deviceIndex {};
    float side = 0.0f;
    std::vector<Entry> entries;
    /** The gain knob's sweep in degrees, and the key its setting has in an entry. */
    int knobSweep = 0;
    juce::String gainKey;
    /** The file bytes of a capture by its entry name; empty when it cannot be read. */
    std::function<juce::MemoryBlock (const juce::String& name)> readBytes;
};

/** The playing capture as a file of the user's own: its name, its bytes in
    .nam form and the gain knob's position as a clock reading. No bytes:
    nothing is to be saved. */
struct CaptureExport
{
    /** A legal file name: the capture file's name without its extension. */
    juce::String name;
    /** .nam text, converted from a .trov container. */
    juce::MemoryBlock bytes;
    /** The gain knob as a clock reading in (0, 12]; 0 when there is none. */
    double clockHours = 0.0;
    /** A capture was found but could not be made .nam: nothing is to be saved, and the user is told. */
    bool failed = false;

    bool isEmpty() const noexcept { return bytes.isEmpty(); }
};

/** The travel of the face's DRIVE knob in degrees: the gain settings of a
    capture are read as positions of that knob. */
constexpr int driveKnobDegrees = 270;

/** The knob position of a capture as a clock reading, from the setting its
    gain control was captured at; 0 when the store cannot tell. */
double knobClock (const CaptureStore& store, const juce::String& entryName);

/** The capture playing on the active side, as .nam; empty when there is none. */
CaptureExport nearestCapture (const CaptureStore& store);

/** The store of the rig a block plays: its model files, the two files the
    crossfade plays with its position between them, and the operating
    point's settings as DRIVE knob degrees. Not ready when no rig plays.
    Message thread, under the block's set-up lock; the bytes are read
    through the store's own hold on the device, without it. */
CaptureStore captureStoreOf (const CapturedBlock& block);

} // namespace tamsvik::core
