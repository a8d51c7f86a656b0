#pragma once

#include "Clock.h"
#include "PitchTracker.h"
#include "TunerRing.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tamsvik
{

class StrobeDisplay;
class TunerAnalyser;

/** 50 or 60 when frequency lies within 3.5 cents of a harmonic 1 .. 4 of that
    mains frequency (50 Hz tried first), else 0. */
int mainsHumOf (float frequency) noexcept;

/** What the tuner step reads on each tick besides the ring. */
struct TunerTickInputs
{
    double sampleRate = 0.0;        // the processor's current rate
    bool editorOpen = false;
    bool tunerOn = false;           // ids::tunerOn above 0.5
    double lowestFrequency = 40.0;  // the product's lowest tuner frequency
    bool bassProduct = false;
    float referenceHz = 440.0f;     // "tuner_reference_hz"
    float floorDb = -60.0f;         // "tuner_floor_db"
    int displayMode = 0;            // "tuner_display": 0 needle, 1 strobe (2 poly, 3 auto)
    std::string tuningId;           // "tuner_tuning"
};

/** The tuner's needle step and its memory: pitch estimates and their median, the
    smoothed cents, a 256-entry history of level and frequency, the note state
    (rest, attack, sustain) and mains-hum detection.

    Message thread only. The tuner face reads referenceHz, frequencyHz, cents and hum.
*/
class TunerHistory
{
public:
    enum NoteState { rest = 0, attack = 1, sustain = 2 };

    struct Entry
    {
        uint32_t timeMs = 0;
        float levelDb = 0.0f;
        float frequencyHz = 0.0f;
    };

    TunerHistory();

    /** The tuner step of the processor's 30 Hz timer. */
    void step (const TunerRing& ring, StrobeDisplay& strobe, TunerAnalyser& analyser,
               const TunerTickInputs& inputs, uint32_t nowMs);

    NoteAndCents noteAndCents() const noexcept;
    float range (uint32_t fromMs, uint32_t toMs) const noexcept;
    double slope (uint32_t windowMs, uint32_t nowMs) const noexcept;

    PitchTracker tracker;
    double trackerRate = 0.0;
    std::vector<float> scratch;
    std::vector<float> estimates;
    uint32_t lastEstimateMs = 0;
    float referenceHz = 440.0f;
    float frequencyHz = 0.0f;
    float cents = 0.0f;
    std::array<Entry, 256> entries {};
    int count = 0;
    int head = 0;
    int state = rest;
    uint32_t attackMs = 0;
    uint32_t restMs = 0;
    uint32_t pushMs = 0;
    float humLevelDb = -1000.0f;
    uint32_t belowHumMs = 0;
    int hum = 0;

private:
    void takeEstimate (float frequency, uint32_t now);
    void updateHistory (float level, uint32_t now);
    // The steps of updateHistory, in its order.
    float levelSpread (uint32_t now) const;
    void detectPluckOrRelease (float levelDb, uint32_t now);
    void pushEntry (float levelDb, uint32_t now);
    void settleState (float levelDb, uint32_t now);
    void followHum (float levelDb, uint32_t now);
    const Entry* entryNearAge (uint32_t now, uint32_t ageMs) const noexcept;
    bool decayedToRest (float levelDb, uint32_t now) const noexcept;
};

} // namespace tamsvik
