#pragma once

#include "core/Product.h"
#include "dsp/tuner/TunerAnalyser.h"

#include <atomic>

namespace tamsvik::prefs
{

/** Keys of the product's "settings.json" that the processor core defines. */
namespace keys
{
    inline const juce::Identifier litByGuitar { "view_lit_by_guitar" };
    inline const juce::Identifier tunerFloorDb { "tuner_floor_db" };
    inline const juce::Identifier tunerReferenceHz { "tuner_reference_hz" };
    inline const juce::Identifier tunerDisplay { "tuner_display" };
    inline const juce::Identifier tunerTuning { "tuner_tuning" };
    inline const juce::Identifier driveSteps { "drive_steps" };
    inline const juce::Identifier captureFolder { "capture_folder" };
    inline const juce::Identifier cabFolder { "cab_folder" };
} // namespace keys

/** The nearest tuner reference of 432 and 436 .. 445 Hz; a tie keeps 440, else the lower. */
int snapReferenceHz (int hz);

/** The nearest tuner floor of -50, -60, -70 and -80 dB; a tie takes the lower. */
int snapFloorDb (double storedDb);

/** 1 (strobe) for a stored 1, else 0 (needle). */
int tunerDisplayFrom (const juce::var& stored);

/* Cached preferences. The first request of a product reads its settings file,
   later requests return the cached cell, whose address never changes; the
   editor writes a changed preference into the cell and then into the file. */

/** The flag is atomic: the audio thread reads it through this pointer. */
std::atomic<bool>* litByGuitar (const juce::String& productName, bool defaultValue);
int tunerFloorDb (const juce::String& productName);
int* tunerReferenceHzSlot (const juce::String& productName);
int tunerReferenceHz (const juce::String& productName);
int& tunerDisplay (const juce::String& productName);

/** The id of the stored tuning ("tuner_tuning"); the tuner's tuning table
    maps it to its row, with its own fall-back for an unknown id. */
const juce::String& tunerTuningId (const juce::String& productName);

inline std::atomic<bool>* litByGuitar (const Product& p) { return litByGuitar (p.name, p.litByGuitarDefault); }
inline int tunerFloorDb (const Product& p) { return tunerFloorDb (juce::String (p.name)); }
inline int* tunerReferenceHzSlot (const Product& p) { return tunerReferenceHzSlot (juce::String (p.name)); }
inline int tunerReferenceHz (const Product& p) { return tunerReferenceHz (juce::String (p.name)); }
inline int& tunerDisplay (const Product& p) { return tunerDisplay (juce::String (p.name)); }
inline const juce::String& tunerTuningId (const Product& p) { return tunerTuningId (juce::String (p.name)); }

/** The stored tuning's row of the tuning table for the product's kind. */
inline const Tuning& tunerTuning (const Product& p) { return findTuning (tunerTuningId (p).toStdString(), p.isBass()); }

} // namespace tamsvik::prefs

namespace tamsvik
{

/** The names listed in the factory folder's "sets" / (product name + ".txt"):
    trimmed lines, without empty ones and "#" comments, in file order. */
juce::StringArray readPresetSets (const juce::File& factoryFolder, const juce::String& productName);

} // namespace tamsvik
