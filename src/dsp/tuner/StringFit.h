#pragma once

#include "TunerAnalyser.h"

#include <array>
#include <complex>
#include <vector>

namespace tamsvik
{

/** The string stage of one window of the chord analyser: finds each string's
    candidate peak, models its inharmonic partial series, fits every partial of
    every string (and the mains-hum harmonics) to the window's spectrum as
    Hann-windowed damped exponentials, group by group under Levenberg-Marquardt
    control, and measures each fundamental from the partials that no other string
    explains.
*/
class StringFit
{
public:
    static constexpr int maxPartials = 40;
    static constexpr int maxComponents = 128;
    static constexpr int maxGroupSize = 8;
    static constexpr int maxGroupBins = 512;

    explicit StringFit (TunerAnalyser& owner);

    /** Fits the analyser's current spectrum and writes the window's string records.
        toleranceFactor is 0.5 for a whole window and 1.415 for a half. */
    void run (double noisePower, double toleranceFactor, TunerAnalyser::Results& out,
              std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut);

private:
    struct Candidate
    {
        int state = 0;   // 0 none, 1 clean, 2 coincides with a known partial
        double low = 0.0, high = 0.0;
        int partials = 0;
        std::array<double, maxPartials> frequency {};
        double logF0 = 0.0, B = 1e-4;
        double varLogF0 = 0.0, covLogF0B = 0.0, varB = 0.0;
    };

    struct Component
    {
        int string = -1;   // -1: a mains-hum harmonic
        int partial = 0;
        bool shared = false;
        double omega = 0.0, alpha = 0.0;
        std::complex<double> A;
        double uncertainty = 0.0;   // of omega
        double priorOmega = 0.0, priorSigma = 0.0;
    };

    struct Group
    {
        int first = 0, count = 0, firstBin = 0, lastBin = 0;
        double cost = 0.0;
    };

    void findCandidates (double noiseLevel);
    void modelPartials (Candidate& c, double f, double noiseLevel);
    void makeComponents();
    void makeGroups();
    void setPriors();
    void fitGroup (Group& g, int maxIterations);
    // The steps of one fit iteration, in its order.
    void fillJacobian (const Group& g);
    void buildNormalEquations (const Group& g);
    void addPriors (const Group& g);
    bool takeDampedStep (const Group& g, double& cost, double& lambda, bool& converged);
    void refitModels();
    void reseedCoincidingStrings();
    bool lowerFundamentalShows (double f1) const noexcept;
    void analyseWindow (double toleranceFactor, TunerAnalyser::Results& out,
                        std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut);
    // The parts of writeResults.
    double stringLevels (std::array<double, 6>& levels) const noexcept;
    bool isHumOrSteadyTone (int string, const Component& fundamental, double f1, bool slow) const noexcept;
    void weighSeries (int string, const Candidate& model, double& frequency, double& uncertainty) const noexcept;
    void writeResults (double toleranceFactor, TunerAnalyser::Results& out,
                       std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut);

    std::complex<double> response (double omega, double alpha, int bin) const noexcept;
    void componentModel (const Component& c, int bin, std::complex<double>& value) const noexcept;
    double groupCost (const Group& g, const std::vector<Component>& values) const noexcept;
    bool explainedByOther (const Component& c) const noexcept;
    bool removalMatters (int string);
    double residualOver (const std::vector<char>& bins) const noexcept;
    double amplitudeOf (const Component& c) const noexcept;
    const Component* componentOf (int string, int partial) const noexcept;

    TunerAnalyser& analyser;
    int N = 0, n = 0;
    double T = 0.0, binOmega = 0.0, noisePower = 1e-30, ridge = 0.0;
    std::array<Candidate, 6> candidates {};
    std::vector<double> known;
    std::vector<double> remembered;   // slowly decaying tones found in this window
    bool remember = false;
    double noiseAmplitude = 0.0;
    double counting = 0.0;   // the level a peak must pass to count
    std::vector<Component> components, trial;
    std::vector<int> order;
    std::vector<Component> saved;
    std::vector<char> marked;
    std::vector<Group> groups;
    std::vector<double> jacobian, normal, gradient, step, trialMatrix;
};

} // namespace tamsvik
