#pragma once

#include "cabinet/cabir/State.h"
#include "cabinet/cabir/synth/Cab.h"
#include "cabinet/cabir/synth/Spectral.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace cabir::synth
{

/** One microphone with the cabinet settings it is rendered with. */
struct MicTake
{
    double x = 0.0, y = 0.0;   // offset from the first driver's centre, in cone radii
    double distance = 0.05;    // metres
    bool horn = true;
    std::string model;
    double angle = 0.0;        // degrees
    double horn_db = 0.0;
    int back = -1;             // -1 as described, 0 closed, 1 ported, 2 open, 3 half-open
    std::string speaker;
    bool wall = false;
    std::string cone;
    std::string room;
};

struct Pair
{
    struct Bell
    {
        double hz = 1000.0, db = 0.0, q = 1.0;
    };

    struct Eq
    {
        bool on = false;
        double high_pass = 0.0, low_pass = 0.0;   // Hz; 0 = off
        int high_pass_slope = 12, low_pass_slope = 12;
        std::array<Bell, 3> bells;
    };

    MicTake a, b;
    double blend = 0.0;    // the share of b
    bool align = true;
    bool invert = false;   // b's polarity
    double shift = 0.0;    // seconds; positive delays b, negative delays a
    Eq eq;
};

/** The mix and its two parts (empty for a single microphone), each with a gain. */
struct PairParts
{
    std::vector<float> mix, a, b;
    float mixGain = 1.0f, aGain = 1.0f, bGain = 1.0f;
};

struct Table;

Pair pairOf (const State& state);
Cab cabOf (const Table& table, const std::string& name, const MicTake& take, double rate);
std::string cacheKey (const std::string& name, const MicTake& take, double arrival, size_t length, double rate);
std::vector<Biquad> designEq (const Pair::Eq& eq, double rate);
double weightedEnergy (const std::vector<float>& part, double rate);
double bandLevel (size_t length, double rate, const std::vector<double>& x);
std::vector<double> fractionalDelay (const std::vector<double>& x, double seconds, double rate);

/** Turns a microphone pair into the impulse responses the convolver plays,
    keeping the last render of each microphone. Renders on one renderer are
    serialised: two jobs may call it at once and take turns. */
class PairRenderer
{
public:
    PairParts mixed (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate);
    PairParts renderFiltered (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate);

    /** How many single-take renders this renderer has run (the cache's misses). */
    int renderCount() const;

    /** The task count of each render; by default the hardware's, clamped to 1..4. */
    void setTaskCount (int tasks);

private:
    PairParts mixedLocked (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate);

    mutable std::mutex lock;
    std::string keyA, keyB;
    std::vector<double> irA, irB;
    const Table* lastTable = nullptr;
    int renders = 0;
    int taskCount = 0;
};

} // namespace cabir::synth
