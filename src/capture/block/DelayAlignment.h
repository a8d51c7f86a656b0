#pragma once

#include <functional>
#include <map>
#include <string>

namespace quorvane::rigplayer
{

/** A fitted alignment of one model to the clean signal. */
struct CleanMatchFit
{
    int lag = 0;                          // samples at rate
    bool inverted = false;
    double allpassHz[2] { 0.0, 0.0 };     // first-order all-pass corners; 0 = none
    double rate = 0.0;                    // 0: the rate of the table that holds it
};

/** The alignment facts of one loaded rig, keyed by model key. */
struct CleanMatchSet
{
    std::map<std::string, int> listedLags;    // at the reference rate
    std::map<std::string, int> explicitLags;
    std::map<std::string, bool> polarity;
    std::map<std::string, CleanMatchFit> fitted;
    double referenceRate = 0.0;               // not positive: none
    std::string referenceKey;
    bool perModelRate = false;
};

/** The rate a model runs at: its own, or 48 kHz when it gives none. */
double effectiveModelRate (double rate) noexcept;

/** The rate of a model key at the player, 48 kHz when unknown. */
using RateLookup = std::function<double (const std::string& key)>;

/** How much earlier than the latest listed model this one answers (never negative). */
int lagGap (const CleanMatchSet& set, const std::string& key);

/** As lagGap over the explicit lags, each timed at its own model rate, in
    samples at the player rate. */
double timedLagGap (const CleanMatchSet& set, const std::string& key, double playerRate, const RateLookup& rateOf);

/** The clean-match lag of a model in player samples. */
int lagOf (const CleanMatchSet& set, const std::string& key, double playerRate, double modelRate, int lagBase, int inputOffset);

/** The unclamped alignment delay of a model in player samples. */
double rawDelayOf (const CleanMatchSet& set, const std::string& key, double playerRate, double recordedRate,
                   const RateLookup& rateOf);

/** The alignment delay, 0..128 player samples, of a model played by a stage of
    the given model rate. */
int delayOfModel (const CleanMatchSet& set, const std::string& key, double playerRate, double stageModelRate,
                  const RateLookup& rateOf);

/** The coefficient of a first-order all-pass with its corner at u Hz, 1 (pass)
    when there is no usable corner. */
float allpassCoefficient (double cornerHz, double playerRate) noexcept;

/** Keeps the lag base of a rig steady across updates of its clean-match facts:
    a new fit that moves every lag by the same amount moves the base with it, a
    different device starts from 0. */
class LagBase
{
public:
    int value() const noexcept { return base; }

    void setCurrentDevice (std::string key) { currentDevice = std::move (key); }
    void storeOnNextUpdate() noexcept { storeNext = true; }

    void update (const CleanMatchSet& set, bool compareLags);

private:
    void store (const CleanMatchSet& set);

    int base = 0;
    std::string currentDevice, storedDevice, storedReferenceKey;
    double storedReferenceRate = 0.0;
    std::map<std::string, int> storedLags;
    bool storeNext = false;
};

} // namespace quorvane::rigplayer
