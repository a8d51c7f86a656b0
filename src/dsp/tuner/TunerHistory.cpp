/*
 * Turns each timer tick's copy of the sample ring into a pitch, smoothed cents, a note state and a
 * mains-hum flag. step first runs takeEstimate, which sets frequencyHz, then updateHistory, which
 * stores that frequency with the level and reads the stored entries to move between rest, attack
 * and sustain. The entries form a circular array with the newest at head, so walks start there and
 * go back in time. Times are 32-bit milliseconds that may wrap, so they are compared through age
 * and not by size.
 */
#include "TunerHistory.h"

#include "StrobeDisplay.h"
#include "TunerAnalyser.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tamsvik
{
namespace
{
    // Unsigned subtraction stays right when the clock wraps: now 5 and then 4294967291 give 10.
    uint32_t age (uint32_t now, uint32_t then) noexcept { return now - then; }

    // Allows one floating-point step at the larger magnitude, so that rounding alone does not make
    // step reconfigure the tracker and drop the history.
    bool sameRate (double a, double b) noexcept
    {
        return a == b || std::abs (a - b) <= std::nextafter (std::max (std::abs (a), std::abs (b)), std::numeric_limits<double>::infinity())
                                                 - std::max (std::abs (a), std::abs (b));
    }
}

int mainsHumOf (float frequency) noexcept
{
    if (frequency <= 0.0f)
        return 0;

    // 100.2 Hz lies 3.46 cents above 2 x 50 and gives 50; 100.3 Hz lies 5.2 cents above and gives
    // 0.
    for (const auto mains : { 50, 60 })
        for (int k = 1; k <= 4; ++k)
            if (std::abs (1200.0 * std::log2 (frequency / (double) (mains * k))) <= 3.5)
                return mains;

    return 0;
}

TunerHistory::TunerHistory()
    : scratch ((size_t) TunerRing::size, 0.0f)
{
    estimates.reserve (5);
}

NoteAndCents TunerHistory::noteAndCents() const noexcept
{
    return frequencyHz > 0.0f ? noteOf (frequencyHz, referenceHz) : NoteAndCents {};
}

// Both ends of the window count. Without an entry inside it the result is -2000, which would pass
// as flat, so settleState and followHum run after pushEntry has stored the current level.
float TunerHistory::range (uint32_t fromMs, uint32_t toMs) const noexcept
{
    float lowest = 1000.0f, highest = -1000.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = entries[(size_t) ((head - i + 256) % 256)];

        if (age (toMs, e.timeMs) <= age (toMs, fromMs))
        {
            lowest = std::min (lowest, e.levelDb);
            highest = std::max (highest, e.levelDb);
        }
    }

    return highest - lowest;
}

double TunerHistory::slope (uint32_t windowMs, uint32_t nowMs) const noexcept
{
    int n = 0;
    double st = 0, sy = 0, stt = 0, sty = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto& e = entries[(size_t) ((head - i + 256) % 256)];

        if (age (nowMs, e.timeMs) < windowMs)
        {
            const auto t = -static_cast<double> (age (nowMs, e.timeMs)) / 1000.0;
            ++n;
            st += t;
            sy += e.levelDb;
            stt += t * t;
            sty += t * e.levelDb;
        }
    }

    const auto denominator = n * stt - st * st;

    // Too few points give a huge fall instead of a slope, so settleState's tests for a level that
    // holds fail on it.
    if (n < 8 || denominator <= 0.0)
        return -1e9;

    return (n * sty - st * sy) / denominator;
}

// Returns the entry closest to the wanted age, at most 30 ms off, so 100 accepts ages 70 to 130;
// null when there is none.
const TunerHistory::Entry* TunerHistory::entryNearAge (uint32_t now, uint32_t ageMs) const noexcept
{
    const Entry* best = nullptr;
    int64_t bestDistance = 31;

    // Newest first, so that on equal distances the newer entry wins.
    for (int i = 0; i < count; ++i)
    {
        const auto& e = entries[(size_t) ((head - i + 256) % 256)];
        const auto distance = std::abs ((int64_t) age (now, e.timeMs) - (int64_t) ageMs);

        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = &e;
        }
    }

    return best;
}

// Ticks without a pitch keep the old estimates for up to 700 ms, and cents still glides toward
// their median meanwhile. After that frequencyHz becomes 0 while cents keeps its last value.
void TunerHistory::takeEstimate (float frequency, uint32_t now)
{
    bool fresh = false;

    if (frequency > 0.0f)
    {
        if (estimates.empty())
        {
            fresh = true;
        }
        else if (age (now, lastEstimateMs) > 100)
        {
            // Pitches from before the gap would outvote the new one in the median. Being fresh,
            // cents then jumps instead of gliding.
            estimates.clear();
            fresh = true;
        }

        if (estimates.size() == 5)
            estimates.erase (estimates.begin());

        estimates.push_back (frequency);
        lastEstimateMs = now;
    }
    else if (estimates.empty())
    {
        frequencyHz = 0.0f;
    }
    else if (age (now, lastEstimateMs) > 700)
    {
        estimates.clear();
        frequencyHz = 0.0f;
    }

    if (estimates.empty())
        return;

    // Upper median of at most five values, by insertion into a sorted copy.
    std::array<float, 5> sorted {};
    size_t used = 0;
    for (auto value : estimates)
    {
        auto i = used++;
        for (; i > 0 && sorted[i - 1] > value; --i)
            sorted[i] = sorted[i - 1];
        sorted[i] = value;
    }
    // A stray octave does not show: 110, 220, 110, 111, 110 give 110. This is stored before
    // noteAndCents reads it.
    frequencyHz = sorted[used / 2];

    auto c = noteAndCents().cents;
    // Covers 30 percent of the distance per tick: from 10 cents toward 0 gives 7, then 4.9.
    if (! fresh)
        c = cents + (c - cents) * 0.3f;
    cents = c;
}

bool TunerHistory::decayedToRest (float levelDb, uint32_t now) const noexcept
{
    // Entries younger than 2.5 s, oldest first.
    int young = 0;
    while (young < count && age (now, entries[(size_t) ((head - young + 256) % 256)].timeMs) < 2500)
        ++young;

    const auto oldest = young > 0 ? entries[(size_t) ((head - (young - 1) + 256) % 256)].timeMs : now;

    // The entries must reach back at least 2.4 s, and neither the long nor the recent slope may be
    // flatter than -0.25 dB per second. With no young entry the age is 0 and fails.
    if (age (now, oldest) < 2400 || slope (2500, now) > -0.25 || slope (800, now) > -0.25)
        return false;

    float lowest = 1000.0f;

    for (int i = young - 1; i >= 0; --i)
    {
        const auto& e = entries[(size_t) ((head - i + 256) % 256)];

        if (e.levelDb > lowest + 0.5f)
            return false;

        // The first entry at least 100 ms older: a drop of 3 dB or more is sudden, not a decay.
        for (int j = i + 1; j < young; ++j)
        {
            const auto& older = entries[(size_t) ((head - j + 256) % 256)];

            if (age (e.timeMs, older.timeMs) >= 100)
            {
                if (older.levelDb - e.levelDb >= 3.0f)
                    return false;
                break;
            }
        }

        lowest = std::min (lowest, e.levelDb);
    }

    return humLevelDb <= -1000.0f || levelDb < humLevelDb - 2.5f;
}

// The order matters: detectPluckOrRelease compares the new level with earlier entries, so it
// precedes pushEntry; settleState needs the new entry in its window; followHum uses the hum found
// from the settled state.
void TunerHistory::updateHistory (float level, uint32_t now)
{
    // A long pause between ticks, as when the editor was closed, empties the history;
    // detectPluckOrRelease then starts again from rest.
    if (count > 0 && age (now, entries[(size_t) head].timeMs) > 1500)
        count = 0;

    const auto levelDb = static_cast<float> (20.0 * std::log10 (std::max (level, 1e-8f)));
    detectPluckOrRelease (levelDb, now);
    pushEntry (levelDb, now);
    settleState (levelDb, now);
    hum = state == sustain ? mainsHumOf (frequencyHz) : 0;
    followHum (levelDb, now);
}

float TunerHistory::levelSpread (uint32_t now) const
{
    // The spread of the levels between 300 ms and 1.1 s ago.
    float spreadLow = 1000.0f, spreadHigh = -1000.0f;
    for (int i = 0; i < count; ++i)
    {
        const auto& e = entries[(size_t) ((head - i + 256) % 256)];
        const auto a = age (now, e.timeMs);

        if (a >= 300 && a <= 1100)
        {
            spreadLow = std::min (spreadLow, e.levelDb);
            spreadHigh = std::max (spreadHigh, e.levelDb);
        }
    }
    return spreadHigh >= spreadLow ? spreadHigh - spreadLow : 0.0f;
}

void TunerHistory::detectPluckOrRelease (float levelDb, uint32_t now)
{
    const Entry *e100 = nullptr, *e200 = nullptr, *e300 = nullptr;

    if (count == 0)
    {
        state = rest;
        humLevelDb = -1000.0f;
        restMs = now;
    }
    else
    {
        e100 = entryNearAge (now, 100);
        e200 = entryNearAge (now, 200);
        e300 = entryNearAge (now, 300);
    }

    const auto humHeld = humLevelDb > -1000.0f && belowHumMs == 0;
    // A jump of 3 dB in about 100 ms after a calm stretch: -50, -49.5, then -40 dB qualifies. The
    // calm test keeps one long rise from retriggering.
    const auto onset = e100 != nullptr && levelDb - e100->levelDb >= 3.0f
                       && (e200 == nullptr || e100->levelDb - e200->levelDb < 1.0f);
    const auto fell = e100 != nullptr && (e100->levelDb - levelDb >= 3.0f || onset);
    const auto spread = levelSpread (now);

    const auto changed = state == sustain && spread <= 0.1f && e300 != nullptr
                         && (std::abs (levelDb - e300->levelDb) >= 1.0f
                             || (e300->frequencyHz > 0.0f && frequencyHz > 0.0f
                                 && std::abs (1200.0 * std::log2 (frequencyHz / e300->frequencyHz)) > 1.0));
    const auto replucked = state != sustain && e100 != nullptr && e200 != nullptr
                           && levelDb - e100->levelDb >= 1.5f && e100->levelDb < e200->levelDb;

    // During sustain over a held hum of -50 dB, an onset needs at least -47 dB to start an attack.
    // A weaker one counts as fell and leads to rest.
    if ((onset && (state != sustain || ! humHeld || levelDb >= humLevelDb + 3.0f)) || replucked)
    {
        state = attack;
        attackMs = now;
    }
    else if ((fell || changed) && state == sustain)
    {
        state = rest;
        restMs = now;
    }
}

void TunerHistory::pushEntry (float levelDb, uint32_t now)
{
    if (count == 0 || age (now, pushMs) >= 20)
    {
        // A tick within 20 ms of the last new slot overwrites that slot instead. Spaced this way,
        // a full array spans at least 5.1 s, more than the longest window of 2.5 s.
        head = (head + 1) % 256;
        count = std::min (count + 1, 256);
        pushMs = now;
    }

    entries[(size_t) head] = { now, levelDb, frequencyHz };
}

void TunerHistory::settleState (float levelDb, uint32_t now)
{
    const auto flat = range (now - 800, now) <= 0.1f;

    if (state == rest)
    {
        if (age (now, restMs) >= 800 && (flat || (age (now, restMs) >= 2500 && slope (2500, now) > -0.1)))
            state = sustain;
    }
    else if (state == attack)
    {
        // Each limit is 150 ms longer than the window it judges (800 and 2500 ms), which keeps the
        // start of the attack out of the measurement.
        if (age (now, attackMs) >= 950 && (flat || (age (now, attackMs) >= 2650 && slope (2500, now) > -0.1)))
            state = sustain;
    }
    else if (decayedToRest (levelDb, now))
    {
        state = rest;
        restMs = now;
    }
}

void TunerHistory::followHum (float levelDb, uint32_t now)
{
    if (humLevelDb > -1000.0f && levelDb < humLevelDb - 3.0f)
    {
        // Zero means the level is not below the hum. The hum is forgotten only after 2.5 s below
        // it, so a short dip does not erase it.
        if (belowHumMs == 0)
            belowHumMs = now;
        else if (age (now, belowHumMs) >= 2500)
            humLevelDb = -1000.0f;
    }
    else
    {
        belowHumMs = 0;

        if (hum != 0 && range (now - 800, now) <= 1.0f)
            humLevelDb = std::max (levelDb, humLevelDb);
    }
}

void TunerHistory::step (const TunerRing& ring, StrobeDisplay& strobe, TunerAnalyser& analyser,
                         const TunerTickInputs& inputs, uint32_t now)
{
    analyser.followTuning (inputs.tuningId, inputs.referenceHz, inputs.bassProduct);

    if (! (inputs.editorOpen && inputs.tunerOn))
    {
        strobe.active = inputs.displayMode == 1;
        strobe.restart = true;
        analyser.polyActive = inputs.displayMode == 2;
        analyser.closeTick();
        return;
    }

    const auto rate = inputs.sampleRate;

    if (rate > 0.0 && ! sameRate (rate, trackerRate))
    {
        tracker.configure (rate);
        trackerRate = rate;
        estimates.clear();
        estimates.reserve (5);
        frequencyHz = 0.0f;
        cents = 0.0f;
        // An empty history also makes detectPluckOrRelease forget the hum level on the next
        // update.
        count = 0;
        state = rest;
        hum = 0;
        strobe.setSampleRate (rate);
    }

    tracker.minFrequency = std::clamp (inputs.lowestFrequency, 20.0, 400.0);
    tracker.minRms = std::pow (10.0, inputs.floorDb / 20.0);
    referenceHz = inputs.referenceHz > 0.0f ? inputs.referenceHz : 440.0f;

    PitchTracker::Estimate estimate;
    bool haveLevel = false;
    float level = 0.0f;

    if (trackerRate > 0.0 && ring.sequence() != 0)
    {
        ring.copyWhole (scratch.data());
        estimate = tracker.estimate (scratch.data(), TunerRing::size);

        // The newest 100 ms, 4800 samples at 48 kHz, lie at the end of scratch because copyWhole
        // puts the oldest first.
        const auto n = static_cast<int> (std::clamp<long> (std::lround (trackerRate * 100.0 / 1000.0), 1, TunerRing::size));
        double sum = 0.0, squares = 0.0;

        for (int i = TunerRing::size - n; i < TunerRing::size; ++i)
        {
            sum += scratch[(size_t) i];
            squares += (double) scratch[(size_t) i] * scratch[(size_t) i];
        }

        // Subtracting the squared mean removes a constant offset from the level; the max keeps
        // rounding from putting a negative number under the root.
        level = static_cast<float> (std::sqrt (std::max (0.0, squares / n - (sum / n) * (sum / n))));
        haveLevel = true;
    }

    // Runs without a level too, so that old estimates still expire, and before updateHistory,
    // which stores frequencyHz.
    takeEstimate (estimate.frequency, now);

    if (haveLevel)
        updateHistory (level, now);
    else
        hum = state == sustain ? mainsHumOf (frequencyHz) : 0;

    if (inputs.displayMode == 1)
    {
        strobe.tick (ring, { frequencyHz, referenceHz, inputs.floorDb });
    }
    else
    {
        strobe.restart = true;
        strobe.active = false;
    }

    if (inputs.displayMode == 2 || inputs.displayMode == 3)
        analyser.feedAndChoose (ring, rate, inputs.floorDb, inputs.displayMode);
    else
        analyser.closeTick();
}

} // namespace tamsvik
