/*
 * Fits a sum of damped sinusoids to the complex spectrum held by the analyser and derives a
 * frequency, level and decay for each string. run() sets the window constants, then
 * analyseWindow() picks a candidate peak per string, predicts its partials, turns them into
 * components and refines these in groups of neighbours by damped least squares. Between passes the
 * string models are refitted from the components and in turn supply the priors for the next fit.
 * writeResults() finally decides which strings are reported. The steps share the candidates,
 * components, groups and matrix buffers as members, so their order matters.
 */
#include "StringFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tamsvik
{
namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double centsPerLog = 1200.0 / 0.69314718055994530942;

    // Sum of z to the powers 0 to n − 1 in closed form. Close to z = 1 the quotient becomes 0 / 0,
    // so the limit n is returned instead.
    std::complex<double> geometricSum (std::complex<double> z, int n) noexcept
    {
        const auto d = z - 1.0;
        if (std::norm (d) < 1e-20)
            return { (double) n, 0.0 };
        return (1.0 - std::pow (z, n)) / (1.0 - z);
    }

    /** Cholesky solve of an m × m system in place; false when not positive definite. */
    bool solve (std::vector<double>& a, std::vector<double>& b, int m) noexcept
    {
        // Only the lower triangle is read, and it is overwritten by the factor while b becomes the
        // solution. A failed call leaves a partly factored, so the caller has to rebuild the
        // matrix before trying again.
        for (int j = 0; j < m; ++j)
        {
            auto d = a[(size_t) (j * m + j)];
            for (int k = 0; k < j; ++k)
                d -= a[(size_t) (j * m + k)] * a[(size_t) (j * m + k)];
            // Written as a negated comparison so that a NaN pivot is rejected too.
            if (! (d > 0.0))
                return false;
            d = std::sqrt (d);
            a[(size_t) (j * m + j)] = d;

            for (int i = j + 1; i < m; ++i)
            {
                auto s = a[(size_t) (i * m + j)];
                for (int k = 0; k < j; ++k)
                    s -= a[(size_t) (i * m + k)] * a[(size_t) (j * m + k)];
                a[(size_t) (i * m + j)] = s / d;
            }
        }

        // Forward substitution with the factor, followed by back substitution with its transpose,
        // which is why the second loop reads a with the indices exchanged.
        for (int i = 0; i < m; ++i)
        {
            auto s = b[(size_t) i];
            for (int k = 0; k < i; ++k)
                s -= a[(size_t) (i * m + k)] * b[(size_t) k];
            b[(size_t) i] = s / a[(size_t) (i * m + i)];
        }

        for (int i = m - 1; i >= 0; --i)
        {
            auto s = b[(size_t) i];
            for (int k = i + 1; k < m; ++k)
                s -= a[(size_t) (k * m + i)] * b[(size_t) k];
            b[(size_t) i] = s / a[(size_t) (i * m + i)];
        }

        return true;
    }
}

StringFit::StringFit (TunerAnalyser& owner)
    : analyser (owner)
{
    // The capacities match the caps that the filling loops enforce, such as 128 known tones. The
    // matrix buffers are sized for the largest group: four parameters per component and two rows,
    // real and imaginary, per bin. Raising a cap elsewhere means raising it here.
    known.reserve (128);
    components.reserve (maxComponents);
    trial.reserve (maxComponents);
    trialMatrix.reserve ((size_t) (16 * maxGroupSize * maxGroupSize));
    order.reserve (maxComponents);
    groups.reserve (maxComponents);
    const auto params = 4 * maxGroupSize;
    jacobian.resize ((size_t) (2 * maxGroupBins * params));
    normal.resize ((size_t) (params * params));
    gradient.resize ((size_t) params);
    step.resize ((size_t) params);
}

// Value at one bin of the spectrum of a unit complex exponential that turns by omega and decays by
// alpha per sample, over n windowed samples and a transform of length N. It is evaluated in closed
// form, so omega need not fall on a bin.
std::complex<double> StringFit::response (double omega, double alpha, int bin) const noexcept
{
    // Hann window = 0.5 × plain sum − 0.25 × the sums shifted by one window bin either way.
    const auto theta = 2.0 * pi * bin / N;
    const auto shift = 2.0 * pi / n;
    const auto z = [&] (double offset) { return std::exp (std::complex<double> (-alpha, omega - theta + offset)); };
    return 0.5 * geometricSum (z (0.0), n) - 0.25 * geometricSum (z (shift), n) - 0.25 * geometricSum (z (-shift), n);
}

// Adds to value rather than assigning it, so callers start from zero and sum several components. A
// real sinusoid consists of a term at +ω and its conjugate at −ω; the second is left out from 80
// bins upwards.
void StringFit::componentModel (const Component& c, int bin, std::complex<double>& value) const noexcept
{
    value += c.A * response (c.omega, c.alpha, bin);

    if (c.omega < 80.0 * binOmega)   // the mirror image at −ω still reaches low bins
        value += std::conj (c.A) * response (-c.omega, c.alpha, bin);
}

double StringFit::amplitudeOf (const Component& c) const noexcept
{
    // The factor 2 joins the conjugate pair into one real amplitude, and the exponential takes it
    // at the middle of the window rather than at its start.
    return 2.0 * std::abs (c.A) * std::exp (-c.alpha * n / 2.0);
}

const StringFit::Component* StringFit::componentOf (int string, int partial) const noexcept
{
    for (const auto& c : components)
        if (c.string == string && c.partial == partial)
            return &c;
    return nullptr;
}

// Follows the partials upwards from the chosen fundamental. Each matched peak updates the running
// fit, which then predicts the next partial and how far to look for it. The loop must therefore go
// in ascending k, where the prediction is still close.
void StringFit::modelPartials (Candidate& c, double f, double noiseLevel)
{
    const auto& a = analyser;
    c.partials = std::clamp (static_cast<int> (a.limitHz / f), 1, maxPartials);
    c.frequency[0] = f;
    c.logF0 = std::log (f);
    c.B = 1e-4;

    // Weighted least squares of log (f_k / k) = log f0 + (k² / 2) B with a prior on B.
    double s00 = 0, s01 = 0, s11 = 2.5e7, r0 = 0, r1 = 2.5e7 * 1e-4;
    // Adds one measured partial with relative error sigma and solves the 2 × 2 system again. The
    // starting values of s11 and r1 act as a measurement of B = 1e-4 with a standard deviation of
    // 2e-4, so B stays defined when the fundamental is the only measurement.
    const auto add = [&] (int k, double fk, double sigma)
    {
        const auto w = 1.0 / (sigma * sigma), x = k * k / 2.0, y = std::log (fk / k);
        s00 += w; s01 += w * x; s11 += w * x * x; r0 += w * y; r1 += w * x * y;
        const auto det = s00 * s11 - s01 * s01;
        if (det > 0.0)
        {
            c.logF0 = (r0 * s11 - r1 * s01) / det;
            c.B = std::clamp ((r1 * s00 - r0 * s01) / det, 0.0, 0.003);
            // The inverse of the same matrix gives the variances and the covariance that set the
            // search reach here and the frequency priors in setPriors().
            c.varLogF0 = s11 / det;
            c.covLogF0B = -s01 / det;
            c.varB = s00 / det;
        }
    };

    add (1, f, 0.1 / (f * T));

    for (int k = 2; k <= c.partials; ++k)
    {
        const auto x = k * k / 2.0;
        const auto predicted = k * std::exp (c.logF0) * std::sqrt (1.0 + c.B * k * k);
        const auto relative = std::sqrt (std::max (0.0, c.varLogF0 + x * x * c.varB + 2.0 * x * c.covLogF0B));
        // The reach follows the uncertainty of the prediction but never drops below 0.6 / T. With
        // T = 1 s and f = 110 Hz, the second partial gets about 0.53 Hz from the fit, so the floor
        // of 0.6 Hz decides.
        const auto reach = std::max (2.5 * relative * predicted, 0.6 / T);

        const TunerAnalyser::Peak* best = nullptr;
        for (const auto& p : a.peaks)
            if (p.amplitude > 3.0 * noiseLevel && std::abs (p.frequency - predicted) <= reach
                && (best == nullptr || std::abs (p.frequency - predicted) < std::abs (best->frequency - predicted)))
                best = &p;

        if (best != nullptr)
        {
            c.frequency[(size_t) k - 1] = best->frequency;
            add (k, best->frequency, 0.4 / (best->frequency * T));
        }
        else
        {
            // A partial without a peak keeps its predicted place so that a component can still be
            // fitted there, but it adds nothing to the series fit.
            c.frequency[(size_t) k - 1] = predicted;
        }
    }
}

void StringFit::findCandidates (double noiseLevel)
{
    const auto& a = analyser;
    double strongest = 0.0;
    for (const auto& p : a.peaks)
        strongest = std::max (strongest, p.amplitude);

    // A peak counts when it is within 50 dB of the strongest one and above 5.6 times the noise.
    // The same limit serves chooseStringPeak() and lowerFundamentalShows().
    counting = std::max (std::pow (10.0, -2.5) * strongest, 5.6 * noiseLevel);
    listKnownTones();

    const auto count = a.tuning.stringCount;

    // Strings are visited in stringOrder, not by index, and the bounds below take that order as
    // ascending in frequency. The partials of each string found are added to known, so a later
    // string does not mistake one of them for its own free fundamental.
    for (int position = 0; position < count; ++position)
    {
        const auto s = a.stringOrder[(size_t) position];
        auto& c = candidates[(size_t) s];
        c = {};
        const auto target = a.stringHz[(size_t) s];
        c.low = target * std::pow (2.0, -2.2 / 12.0);
        c.high = target * std::pow (2.0, 2.2 / 12.0);

        // The range of ±2.2 semitones is cut at the geometric mean with each neighbour, so
        // adjacent ranges do not overlap. For targets of 110 and 123.47 Hz the border lies at
        // about 116.5 Hz instead of 124.9 Hz.
        if (position > 0)
            c.low = std::max (c.low, std::sqrt (target * a.stringHz[(size_t) a.stringOrder[(size_t) position - 1]]));
        if (position + 1 < count)
            c.high = std::min (c.high, std::sqrt (target * a.stringHz[(size_t) a.stringOrder[(size_t) position + 1]]));

        const auto chosen = chooseStringPeak (s, c);

        if (c.state == 0)
            continue;

        modelPartials (c, chosen, noiseLevel);

        for (int k = 0; k < c.partials && known.size() < 128; ++k)
            known.push_back (c.frequency[(size_t) k]);
    }
}

void StringFit::listKnownTones()
{
    // The mains hum's harmonics and the series of the steady tones set aside.
    const auto& a = analyser;
    known.clear();
    // Bit k − 1 of humHarmonics stands for the k-th harmonic of humHz.
    for (int k = 1; k <= 20; ++k)
        if ((a.humHarmonics >> (k - 1)) & 1u)
            known.push_back (k * a.humHz);

    for (auto f : remembered)
        for (int k = 1; k * f <= a.limitHz && known.size() < 128; ++k)
            known.push_back (k * f);
}

bool StringFit::nearKnown (double f, double reach) const
{
    return std::any_of (known.begin(), known.end(), [&] (double k) { return std::abs (k - f) <= reach; });
}

// Tests against the multiples of both 50 and 60 Hz, whether or not hum was detected. The tolerance
// grows with the harmonic: the third allows 0.9 Hz unless 1 / T is wider.
bool StringFit::nearMains (double f) const
{
    for (const double mains : { 50.0, 60.0 })
        for (int k = 1; k * mains <= analyser.limitHz + mains; ++k)
            if (std::abs (f - k * mains) <= std::max (0.3 * k, 1.0 / T))
                return true;
    return false;
}

// Returns the starting frequency, or 0 with the state left untouched when nothing fits. State 1
// marks a peak taken as the string's own, state 2 one that coincides with a known tone and must
// later prove itself in removalMatters().
double StringFit::chooseStringPeak (int s, Candidate& c) const
{
    // The strongest free peak in the string's range; else half of one an octave up
    // when no other string sits there; else the nearest peak of a known tone.
    const auto& a = analyser;
    const auto count = a.tuning.stringCount;
    const auto target = a.stringHz[(size_t) s];
    double chosen = 0.0, chosenAmplitude = 0.0;

    for (const auto& p : a.peaks)
        if (p.amplitude > counting && p.frequency >= c.low && p.frequency <= c.high
            && ! nearKnown (p.frequency, 1.5 / T + 0.002 * p.frequency) && p.amplitude > chosenAmplitude)
        {
            chosen = p.frequency;
            chosenAmplitude = p.amplitude;
        }

    if (chosen > 0.0)
    {
        c.state = 1;
        return chosen;
    }

    const auto low2 = 2.0 * target * std::pow (2.0, -1.1 / 12.0), high2 = 2.0 * target * std::pow (2.0, 1.1 / 12.0);
    bool bandFree = true;
    for (int other = 0; other < count; ++other)
        if (other != s && a.stringHz[(size_t) other] >= low2 && a.stringHz[(size_t) other] <= high2)
            bandFree = false;

    if (bandFree)
        for (const auto& p : a.peaks)
            if (p.amplitude > counting && p.frequency >= low2 && p.frequency <= high2 && ! nearMains (p.frequency)
                && p.amplitude > chosenAmplitude)
            {
                // Halves the second partial and corrects for stretch with B = 1e-4, because the
                // second partial of a stiff string lies slightly above twice the first. A peak at
                // 220 Hz gives about 109.98 Hz.
                chosen = 0.5 * p.frequency * std::sqrt ((1.0 + 1e-4) / (1.0 + 4e-4));
                chosenAmplitude = p.amplitude;
            }

    if (chosen > 0.0)
    {
        c.state = 1;
        return chosen;
    }

    // The last resort reaches at most 100 cents from the target and goes by distance, not
    // strength, since the peak probably owes its strength to the other tone.
    double nearest = 100.0;
    for (const auto& p : a.peaks)
    {
        const auto cents = std::abs (1200.0 * std::log2 (p.frequency / target));
        if (p.amplitude > counting && cents <= nearest && nearKnown (p.frequency, 1.5 / T + 0.002 * p.frequency))
        {
            nearest = cents;
            chosen = p.frequency;
        }
    }

    if (chosen > 0.0)
        c.state = 2;

    return chosen;
}

// Turns candidates and hum harmonics into starting points for the fit. Strings come first, so when
// the component limit is reached it is the hum that loses places. Hum components carry string −1,
// which the later tests use to tell them apart.
void StringFit::makeComponents()
{
    const auto& a = analyser;
    components.clear();

    const auto addComponent = [&] (int string, int partial, double f)
    {
        if (components.size() >= (size_t) maxComponents || f <= 0.0 || f >= a.decimatedRate / 2.0)
            return;

        Component c;
        c.string = string;
        c.partial = partial;
        c.omega = 2.0 * pi * f / a.decimatedRate;
        c.alpha = 0.5 / n;
        // The starting amplitude is the spectrum at the nearest bin divided by the response of a
        // unit component there. It ignores overlapping neighbours, which the group fit sorts out
        // afterwards.
        const auto bin = std::clamp (static_cast<int> (std::lround (c.omega / binOmega)), 1, N / 2 - 1);
        const auto r = response (c.omega, c.alpha, bin);
        c.A = std::norm (r) > 0.0 ? a.fftA[(size_t) bin] / r : std::complex<double> {};
        components.push_back (c);
    };

    for (int s = 0; s < a.tuning.stringCount; ++s)
    {
        const auto& c = candidates[(size_t) s];
        for (int k = 0; k < (c.state > 0 ? c.partials : 0); ++k)
            addComponent (s, k + 1, c.frequency[(size_t) k]);
    }

    for (int k = 1; k <= 20; ++k)
        if (((a.humHarmonics >> (k - 1)) & 1u) && k * a.humHz < a.limitHz)
            addComponent (-1, k, k * a.humHz);
}

// Splits the components into runs that are fitted together because their main lobes overlap. It
// reorders the vector, so indices and pointers into components from before the call no longer
// refer to the same entries, and setPriors() and fitGroup() must work on the new groups.
void StringFit::makeGroups()
{
    order.resize (components.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [this] (int x, int y) { return components[(size_t) x].omega < components[(size_t) y].omega; });

    // Keep components sorted by frequency so that a group is a contiguous run.
    trial.clear();
    for (auto i : order)
        trial.push_back (components[(size_t) i]);
    components.swap (trial);

    groups.clear();
    for (int i = 0; i < (int) components.size(); ++i)
    {
        const auto& c = components[(size_t) i];

        // Neighbours at bins 40 and 42 join one group, while one at bin 47 starts the next because
        // its gap exceeds 3.5 bins. A full group is also split, even where components overlap.
        if (! groups.empty() && groups.back().count < maxGroupSize
            && c.omega - components[(size_t) i - 1].omega <= 3.5 * binOmega)
            ++groups.back().count;
        else
            groups.push_back ({ i, 1, 0, 0, 0.0 });
    }

    for (auto& g : groups)
    {
        const auto low = components[(size_t) g.first].omega / binOmega - 2.5;
        const auto high = components[(size_t) (g.first + g.count - 1)].omega / binOmega + 2.5;
        g.firstBin = std::max (1, static_cast<int> (std::floor (low)));
        // The cap on the bin count keeps the group within the rows of the jacobian buffer.
        g.lastBin = std::min ({ N / 2 - 1, static_cast<int> (std::ceil (high)), g.firstBin + maxGroupBins - 1 });

        for (int i = g.first; i < g.first + g.count; ++i)
        {
            auto& c = components[(size_t) i];
            // With the bins capped, a component could lie outside the range fitted. Holding it
            // inside also keeps omega at or above bin 1, so later divisions by omega and steps
            // through its multiples are well defined.
            c.omega = std::clamp (c.omega, g.firstBin * binOmega, g.lastBin * binOmega);
        }
    }
}

// Gives each component the frequency its string's series predicts, with a width taken from the
// covariance of that series but at least 2 cents. Hum harmonics are held to 5 cents around the
// exact multiple. This has to follow each change of the models and precede the fit.
void StringFit::setPriors()
{
    const auto& a = analyser;

    for (auto& c : components)
    {
        if (c.string < 0)
        {
            c.priorOmega = 2.0 * pi * c.partial * a.humHz / a.decimatedRate;
            c.priorSigma = c.priorOmega * 5.0 / centsPerLog;
            continue;
        }

        const auto& model = candidates[(size_t) c.string];
        const auto k = c.partial;
        const auto predicted = k * std::exp (model.logF0) * std::sqrt (1.0 + model.B * k * k);
        const auto x = k * k / 2.0;
        const auto relative = std::sqrt (std::max (0.0, model.varLogF0 + x * x * model.varB + 2.0 * x * model.covLogF0B));
        c.priorOmega = 2.0 * pi * predicted / a.decimatedRate;
        c.priorSigma = c.priorOmega * std::max (relative, 2.0 / centsPerLog);
    }
}

// The quantity the fit minimises: squared misfit over the group's bins in units of noise power,
// plus the penalties for leaving the prior frequency and for large amplitudes. Only the group's
// own components are modelled. The values argument lets a trial set be judged without touching
// components.
double StringFit::groupCost (const Group& g, const std::vector<Component>& values) const noexcept
{
    double cost = 0.0;

    for (int b = g.firstBin; b <= g.lastBin; ++b)
    {
        std::complex<double> model;
        for (int i = g.first; i < g.first + g.count; ++i)
            componentModel (values[(size_t) i], b, model);
        cost += std::norm (analyser.fftA[(size_t) b] - model) / noisePower;
    }

    for (int i = g.first; i < g.first + g.count; ++i)
    {
        const auto& c = values[(size_t) i];
        cost += std::pow ((c.omega - c.priorOmega) / c.priorSigma, 2.0) + ridge * std::norm (c.A);
    }

    return cost;
}

// Levenberg-Marquardt iteration over one group. Each round linearises the model at the current
// components and asks takeDampedStep() for a step that lowers the cost; it ends on convergence, on
// failure to improve or at the limit.
void StringFit::fitGroup (Group& g, int maxIterations)
{
    const auto bins = g.lastBin - g.firstBin + 1;
    double lambda = 0.001;
    auto cost = groupCost (g, components);
    analyser.work += 16.0 * g.count * bins;

    for (int iteration = 0; iteration < maxIterations; ++iteration)
    {
        fillJacobian (g);
        buildNormalEquations (g);
        addPriors (g);

        bool converged = false;

        if (! takeDampedStep (g, cost, lambda, converged))
            break;

        if (converged)
            iteration = maxIterations;
    }

    // Frequency uncertainty from the curvature of the cost.
    const auto m = 4 * g.count;

    for (int i = 0; i < g.count; ++i)
    {
        auto& c = components[(size_t) (g.first + i)];
        // Reads the diagonal entry for this component's frequency, the last of its four
        // parameters. It already holds the prior's precision, so a component the spectrum says
        // little about ends up near its prior width. Correlation with the other parameters is not
        // included.
        const auto curvature = normal[(size_t) ((4 * i + 3) * m + 4 * i + 3)];
        c.uncertainty = curvature > 0.0 ? 1.0 / std::sqrt (curvature) : c.priorSigma;
    }

    g.cost = cost;
}

// Each bin fills two rows and each component four columns. The layout, row × m + 4 × component +
// parameter, is shared with buildNormalEquations(), addPriors() and takeDampedStep().
void StringFit::fillJacobian (const Group& g)
{
    // The model's real and imaginary parts by amplitude (re, im), damping and frequency.
    const auto m = 4 * g.count;
    const auto bins = g.lastBin - g.firstBin + 1;

    for (int b = 0; b < bins; ++b)
        for (int i = 0; i < g.count; ++i)
        {
            const auto& c = components[(size_t) (g.first + i)];
            const auto bin = g.firstBin + b;
            std::complex<double> base, da, dw;
            Component probe = c;
            componentModel (c, bin, base);

            // Damping and frequency use forward differences. The added constant keeps the step
            // above zero when alpha is 0, where a purely relative step would divide by zero.
            const auto hA = std::max (1e-9, 1e-6 * c.alpha + 1e-9);
            probe.alpha = c.alpha + hA;
            componentModel (probe, bin, da);
            probe.alpha = c.alpha;
            const auto hW = 1e-6 * binOmega;
            probe.omega = c.omega + hW;
            componentModel (probe, bin, dw);

            std::complex<double> dRe, dIm;
            probe = c;
            // The model is linear in the real and imaginary parts of A, so evaluating it at A = 1
            // and A = i gives these two derivatives exactly, even for a component whose amplitude
            // is still 0.
            probe.A = 1.0;
            componentModel (probe, bin, dRe);
            probe.A = { 0.0, 1.0 };
            componentModel (probe, bin, dIm);

            const std::complex<double> columns[4] { dRe, dIm, (da - base) / hA, (dw - base) / hW };
            for (int p = 0; p < 4; ++p)
            {
                jacobian[(size_t) ((2 * b) * m + 4 * i + p)] = columns[p].real();
                jacobian[(size_t) ((2 * b + 1) * m + 4 * i + p)] = columns[p].imag();
            }
        }
}

// Accumulates JᵀJ and Jᵀr, both divided by the noise power. The residual is model minus data, so a
// descent step is the negative gradient. Only the lower triangle is filled here, and addPriors()
// has to run next to complete the matrix.
void StringFit::buildNormalEquations (const Group& g)
{
    const auto m = 4 * g.count;
    const auto bins = g.lastBin - g.firstBin + 1;
    std::fill (normal.begin(), normal.begin() + m * m, 0.0);
    std::fill (gradient.begin(), gradient.begin() + m, 0.0);

    for (int b = 0; b < bins; ++b)
    {
        std::complex<double> model;
        for (int i = 0; i < g.count; ++i)
            componentModel (components[(size_t) (g.first + i)], g.firstBin + b, model);
        const auto residual = model - analyser.fftA[(size_t) (g.firstBin + b)];
        const double r[2] { residual.real(), residual.imag() };

        for (int row = 0; row < 2; ++row)
            for (int p = 0; p < m; ++p)
            {
                const auto jp = jacobian[(size_t) ((2 * b + row) * m + p)];
                gradient[(size_t) p] += jp * r[row] / noisePower;
                for (int q = 0; q <= p; ++q)
                    normal[(size_t) (p * m + q)] += jp * jacobian[(size_t) ((2 * b + row) * m + q)] / noisePower;
            }
    }

    analyser.work += 2.0 * bins * m * (m + 1);
}

void StringFit::addPriors (const Group& g)
{
    // A ridge on the amplitudes and each frequency's prior, then the upper triangle mirrored.
    const auto m = 4 * g.count;

    for (int i = 0; i < g.count; ++i)
    {
        const auto& c = components[(size_t) (g.first + i)];
        const auto base = 4 * i;
        normal[(size_t) (base * m + base)] += ridge;
        normal[(size_t) ((base + 1) * m + base + 1)] += ridge;
        gradient[(size_t) base] += ridge * c.A.real();
        gradient[(size_t) base + 1] += ridge * c.A.imag();
        // The prior adds its precision to the curvature and pulls the gradient towards the
        // predicted frequency. Damping has no prior and is limited only by the clamp at 0 in
        // takeDampedStep().
        const auto precision = 1.0 / (c.priorSigma * c.priorSigma);
        normal[(size_t) ((base + 3) * m + base + 3)] += precision;
        gradient[(size_t) base + 3] += precision * (c.omega - c.priorOmega);
    }

    for (int p = 0; p < m; ++p)
        for (int q = p + 1; q < m; ++q)
            normal[(size_t) (p * m + q)] = normal[(size_t) (q * m + p)];
}

// On success components, cost and lambda are updated together and converged is set. On false the
// components are unchanged.
bool StringFit::takeDampedStep (const Group& g, double& cost, double& lambda, bool& converged)
{
    // Up to ten tries, raising the damping after each one that does not lower the cost.
    const auto m = 4 * g.count;
    const auto bins = g.lastBin - g.firstBin + 1;

    for (int attempt = 0; attempt < 10; ++attempt)
    {
        std::vector<double>& a = trialMatrix;
        // The matrix is copied for each try, because solve() overwrites it and the damping must
        // apply to the undamped diagonal. Scaling the diagonal rather than adding a constant makes
        // the damping independent of the very different units of amplitude, decay and frequency.
        a.assign (normal.begin(), normal.begin() + m * m);
        for (int p = 0; p < m; ++p)
            a[(size_t) (p * m + p)] *= 1.0 + lambda;
        for (int p = 0; p < m; ++p)
            step[(size_t) p] = -gradient[(size_t) p];

        if (! solve (a, step, m))
        {
            lambda *= 10.0;
            continue;
        }

        trial = components;
        for (int i = 0; i < g.count; ++i)
        {
            auto& c = trial[(size_t) (g.first + i)];
            c.A += std::complex<double> (step[(size_t) (4 * i)], step[(size_t) (4 * i + 1)]);
            // Limits are applied before the cost is computed, so a step is judged by the values
            // that would really be kept: no growing sinusoids and no frequency outside the group's
            // bins.
            c.alpha = std::max (0.0, c.alpha + step[(size_t) (4 * i + 2)]);
            c.omega = std::clamp (c.omega + step[(size_t) (4 * i + 3)], g.firstBin * binOmega, g.lastBin * binOmega);
        }

        const auto newCost = groupCost (g, trial);
        analyser.work += 16.0 * g.count * bins;

        // A NaN cost fails this comparison too and is handled like a step that made things worse.
        if (newCost < cost)
        {
            const auto improvement = cost - newCost;
            components.swap (trial);
            cost = newCost;
            // Success cuts the damping to a fifth, moving towards plain Gauss-Newton, while a
            // rejected step multiplies it by 8.
            lambda = std::max (lambda * 0.2, 1e-12);
            converged = improvement < 1e-10 * cost + 1e-12;
            return true;
        }

        lambda *= 8.0;
    }

    return false;
}

// Fits fundamental and stretch of each active string to its fitted components, then moves
// components that strayed from the series. Changed frequencies can alter the order, so
// makeGroups() must run afterwards.
void StringFit::refitModels()
{
    const auto& a = analyser;
    std::array<TunerAnalyser::FitItem, maxPartials> items {};

    for (int s = 0; s < a.tuning.stringCount; ++s)
    {
        auto& model = candidates[(size_t) s];
        if (model.state == 0)
            continue;

        int count = 0;
        for (const auto& c : components)
            if (c.string == s && count < maxPartials)
            {
                const auto f = c.omega * a.decimatedRate / (2.0 * pi);
                const auto sigma = c.uncertainty / std::max (c.omega, 1e-12);
                // A floor of 0.005 cents on the error stops one extremely precise partial from
                // dominating the series.
                const auto floorSigma = 0.005 / centsPerLog;
                items[(size_t) count++] = { (double) c.partial * c.partial, std::log (f / c.partial), sigma * sigma + floorSigma * floorSigma, true };
            }

        auto fit = TunerAnalyser::fitStretch (items.data(), count);

        // Drop the worst outlier (never a measured fundamental) while three or more remain.
        for (int round = 0; round < 4 && fit.valid; ++round)
        {
            int used = 0, worst = -1;
            double worstResidual = 0.0;

            for (int i = 0; i < count; ++i)
            {
                if (! items[(size_t) i].used)
                    continue;
                ++used;
                // x is the squared partial number, so 1 is the fundamental. It counts towards the
                // number used but is not a candidate for removal.
                if (items[(size_t) i].x == 1.0)
                    continue;

                const auto residual = std::abs (items[(size_t) i].y - fit.c - 0.5 * std::log1p (fit.B * items[(size_t) i].x));
                // The limit is at least 15 cents, five times the 3-cent floor, so small departures
                // from the ideal stretch are tolerated even for very precise partials.
                const auto limit = 5.0 * std::max (std::sqrt (items[(size_t) i].variance), 3.0 / centsPerLog);
                if (residual > limit && residual > worstResidual)
                {
                    worstResidual = residual;
                    worst = i;
                }
            }

            if (used < 3 || worst < 0)
                break;

            items[(size_t) worst].used = false;
            fit = TunerAnalyser::fitStretch (items.data(), count);
        }

        if (! fit.valid)
            continue;

        model.logF0 = fit.c;
        model.B = fit.B;
        model.varLogF0 = fit.varianceC;
        model.covLogF0B = 2.0 * fit.covarianceCB;   // the model's B term is k²/2 × B in log units
        model.varB = fit.varianceB;

        for (auto& c : components)
            if (c.string == s)
            {
                const auto k = c.partial;
                const auto predicted = 2.0 * pi * k * std::exp (model.logF0) * std::sqrt (1.0 + model.B * k * k) / a.decimatedRate;
                // A component is moved back only when it is off by more than half a bin and by
                // more than five standard deviations of the fundamental. It has then probably
                // locked onto something else; its amplitude and decay stay as starting values for
                // the next fit.
                if (std::abs (c.omega - predicted) > std::max (0.5 * binOmega, 5.0 * std::sqrt (std::max (0.0, model.varLogF0)) * predicted))
                    c.omega = predicted;
            }
    }
}

// True when another string has a component within 3.5 bins, the distance at which makeGroups()
// treats components as overlapping. Hum components do not count as an explanation.
bool StringFit::explainedByOther (const Component& c) const noexcept
{
    for (const auto& o : components)
    {
        if (o.string == c.string || o.string < 0)
            continue;

        if (std::abs (o.omega - c.omega) <= 3.5 * binOmega)
            return true;

        // A string in state 2 stands on a known tone, so multiples of its components are tested as
        // well, including ones that have no component of their own. The loop ends because
        // frequencies are held above zero.
        if (candidates[(size_t) o.string].state == 2)
            for (int multiple = 2; multiple * o.omega <= c.omega + 3.5 * binOmega; ++multiple)
                if (std::abs (multiple * o.omega - c.omega) <= 3.5 * binOmega)
                    return true;
    }

    return false;
}

// Checks whether f1 is really the second or third partial of a lower tone by looking for peaks at
// the fractions between its harmonics. For 220 Hz the halves are 110, 330 and 550 Hz; 550 is
// skipped as a multiple of 50, so both others must be present.
bool StringFit::lowerFundamentalShows (double f1) const noexcept
{
    const auto& a = analyser;

    for (const auto divisor : { 2, 3 })
    {
        int found = 0;

        for (int i = 1; i <= (divisor == 2 ? 5 : 7); ++i)
        {
            // Multiples of the divisor fall on harmonics of f1 itself and prove nothing about a
            // lower tone.
            if (i % divisor == 0)
                continue;

            const auto f = f1 * i / divisor;
            if (f < 18.0 || f > a.limitHz || nearMains (f))
                continue;

            // A peak must lie within 3 cents or 1 / T, whichever is wider, and away from every
            // string's components. One position counts once, however many peaks it has.
            const auto reach = std::max (f * (std::pow (2.0, 3.0 / 1200.0) - 1.0), 1.0 / T);
            for (const auto& p : a.peaks)
            {
                if (p.amplitude <= counting || std::abs (p.frequency - f) > reach)
                    continue;

                Component probe;
                probe.omega = 2.0 * pi * p.frequency / a.decimatedRate;
                probe.string = -2;   // belongs to no string: any string's component explains it
                bool explained = false;
                for (const auto& o : components)
                    if (o.string >= 0 && std::abs (o.omega - probe.omega) <= 3.5 * binOmega)
                        explained = true;

                if (! explained)
                {
                    ++found;
                    break;
                }
            }
        }

        if (found >= 2)
            return true;
    }

    return false;
}

// Places a state 2 string exactly on the stronger component that covers its fundamental and lays
// out its partials from there. It runs before refitModels(), which then starts from the moved
// frequencies, and before the regrouping they require.
void StringFit::reseedCoincidingStrings()
{
    const auto& a = analyser;

    for (int s = 0; s < a.tuning.stringCount; ++s)
    {
        auto& model = candidates[(size_t) s];
        const auto* fundamental = componentOf (s, 1);
        if (model.state != 2 || fundamental == nullptr)
            continue;

        // Another string's component at the same frequency, ten times stronger, owns it.
        const Component* owner = nullptr;
        for (const auto& o : components)
            if (o.string >= 0 && o.string != s && std::abs (o.omega - fundamental->omega) <= 3.5 * binOmega
                && amplitudeOf (*fundamental) < 0.1 * amplitudeOf (o))
                owner = &o;

        if (owner == nullptr)
            continue;

        const auto f = owner->omega * a.decimatedRate / (2.0 * pi);
        model.logF0 = std::log (f);
        model.B = 1e-4;

        for (auto& c : components)
            if (c.string == s)
            {
                const auto k = c.partial;
                // Dividing by 1.0001 makes the first partial land exactly on the owner's
                // frequency, with the higher ones stretched by B = 1e-4.
                c.omega = 2.0 * pi * k * f * std::sqrt ((1.0 + 1e-4 * k * k) / 1.0001) / a.decimatedRate;
            }
    }
}

// Energy left in the marked bins after subtracting all present components. Bin 0 is ignored, as in
// the fit.
double StringFit::residualOver (const std::vector<char>& bins) const noexcept
{
    double energy = 0.0;

    for (int b = 1; b < (int) bins.size(); ++b)
    {
        if (! bins[(size_t) b])
            continue;

        std::complex<double> model;
        for (const auto& c : components)
            componentModel (c, b, model);
        energy += std::norm (analyser.fftA[(size_t) b] - model);
    }

    return energy;
}

// Compares the residual before and after the string is removed, in the bins within 2.5 of its
// components. The others are refitted first, so they get the chance to take over its energy;
// without that, nearly any string would seem necessary.
bool StringFit::removalMatters (int string)
{
    // A candidate that only coincides with known partials counts when taking it
    // away leaves clearly more in the spectrum than the other components explain.
    marked.assign ((size_t) N / 2, 0);
    double own = 0.0;

    for (const auto& c : components)
        if (c.string == string)
            for (int b = std::max (1, (int) std::floor (c.omega / binOmega - 2.5)); b <= std::min (N / 2 - 1, (int) std::ceil (c.omega / binOmega + 2.5)); ++b)
                marked[(size_t) b] = 1;

    for (int b = 1; b < N / 2; ++b)
        if (marked[(size_t) b])
        {
            std::complex<double> model;
            for (const auto& c : components)
                if (c.string == string)
                    componentModel (c, b, model);
            own += std::norm (model);
        }

    const auto before = residualOver (marked);
    // The fit works on the member vector, so the full set is kept aside and swapped back at the
    // end. The groups, however, remain those of the reduced set.
    saved = components;
    components.erase (std::remove_if (components.begin(), components.end(), [string] (const Component& c) { return c.string == string; }),
                      components.end());
    makeGroups();
    setPriors();

    for (auto& g : groups)
        for (int b = g.firstBin; b <= g.lastBin; ++b)
            if (marked[(size_t) b])
            {
                fitGroup (g, 20);
                // One marked bin is enough to refit the group, and leaving the loop keeps it from
                // being fitted once per marked bin.
                break;
            }

    const auto after = residualOver (marked);
    components.swap (saved);
    // The rise must exceed both 50 times the noise power and 1 % of the string's own energy, so a
    // loud string is not kept for a tiny relative gain.
    return after - before > std::max (50.0 * noisePower, 0.01 * own);
}

double StringFit::stringLevels (std::array<double, 6>& levels) const noexcept
{
    // Each string's level is its strongest of the first four partials.
    double strongestString = 0.0;

    for (int s = 0; s < analyser.tuning.stringCount; ++s)
    {
        for (const auto& c : components)
            if (c.string == s && c.partial <= 4)
                levels[(size_t) s] = std::max (levels[(size_t) s], amplitudeOf (c));
        strongestString = std::max (strongestString, levels[(size_t) s]);
    }

    return strongestString;
}

// A string's stiffness makes its partials sharp, whereas an electronic tone has exact multiples.
// With B = 1e-4 the fourth partial is already about 1.3 cents above four times the first, so exact
// multiples combined with slow decay in at least two well-measured partials point to a steady
// tone.
bool StringFit::isHumOrSteadyTone (int s, const Component& fundamental, double f1, bool slow) const noexcept
{
    const auto& a = analyser;
    bool onHum = false;
    for (int k = 1; k <= 20; ++k)
        if (((a.humHarmonics >> (k - 1)) & 1u) && std::abs (f1 - k * a.humHz) <= std::max (0.3 * k, 1.0 / T))
            onHum = true;

    int steadyPartials = 0;
    bool allSteady = slow;
    for (const auto& c : components)
        if (c.string == s && c.partial > 1 && c.uncertainty / c.omega * centsPerLog <= 0.5)
        {
            ++steadyPartials;
            const auto harmonic = c.partial * fundamental.omega;
            const auto combined = std::hypot (c.uncertainty, c.partial * fundamental.uncertainty);
            // The margin is three combined standard deviations plus 0.03 cents, and each partial
            // must also decay by less than 0.125 per second.
            allSteady = allSteady && std::abs (c.omega - harmonic) <= 3.0 * combined + 0.03 / centsPerLog * c.omega
                        && c.alpha * a.decimatedRate < 0.125;
        }

    return onHum || (allSteady && steadyPartials >= 2);
}

// Each partial, with its stretch removed, is an estimate of the same fundamental. Weights grow
// with the squared amplitude and partial number, because a given error in Hz is a smaller relative
// error higher up. Partials shared with other strings are left out; if none remain, the caller's
// values stand.
void StringFit::weighSeries (int s, const Candidate& model, double& frequency, double& uncertainty) const noexcept
{
    // The string's frequency from all its own partials, each weighted by its strength.
    const auto& a = analyser;
    double sumW = 0.0, sumWY = 0.0, sumW2Var = 0.0;
    for (const auto& c : components)
    {
        if (c.string != s || explainedByOther (c))
            continue;

        const auto k = c.partial;
        const auto fk = c.omega * a.decimatedRate / (2.0 * pi);
        const auto w = std::pow (k * amplitudeOf (c), 2.0);
        const auto y = std::log (fk / k) - 0.5 * std::log1p (model.B * k * k);
        const auto cents = c.uncertainty / c.omega * centsPerLog;
        sumW += w;
        sumWY += w * y;
        sumW2Var += w * w * cents * cents;
    }

    if (sumW > 0.0)
    {
        // The mean is the unstretched fundamental, so the factor restores the frequency at which
        // the first partial sounds.
        frequency = std::exp (sumWY / sumW) * std::sqrt (1.0 + model.B);
        uncertainty = std::sqrt (sumW2Var) / sumW;
    }
}

// Fills in level and sharing for each string first, then applies a chain of tests that leave
// early. A string that fails one still shows its level but has no frequency.
void StringFit::writeResults (double toleranceFactor, TunerAnalyser::Results& out,
                              std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut)
{
    const auto& a = analyser;
    std::array<double, 6> levels {};
    const double strongestString = stringLevels (levels);

    for (int s = 0; s < a.tuning.stringCount; ++s)
    {
        auto& r = out.strings[(size_t) s];
        r = {};
        r.targetHz = static_cast<float> (a.stringHz[(size_t) s]);
        r.levelDb = levels[(size_t) s] > 0.0 ? static_cast<float> (20.0 * std::log10 (levels[(size_t) s])) : -200.0f;
        decayRates[(size_t) s] = 0.0;

        bool shares = false;
        for (const auto& c : components)
            if (c.string == s && explainedByOther (c))
                shares = true;
        if (sharedOut != nullptr)
            (*sharedOut)[(size_t) s] = shares;
        r.flags[0] = shares ? 1 : 0;

        const auto& model = candidates[(size_t) s];
        const auto* fundamental = componentOf (s, 1);

        if (model.state == 0 || fundamental == nullptr)
            continue;

        r.flags[1] = static_cast<uint8_t> (model.state);
        decayRates[(size_t) s] = fundamental->alpha * a.decimatedRate;
        const auto f1 = fundamental->omega * a.decimatedRate / (2.0 * pi);

        // The string must reach 1 % of the strongest level and a tenth of the noise floor
        // amplitude, and stay in its search range with 0.1 % slack. The refit in removalMatters()
        // comes last because it is by far the most expensive test.
        if (levels[(size_t) s] < std::max (0.01 * strongestString, 0.1 * a.floorAmplitude)
            || f1 < model.low * 0.999 || f1 > model.high * 1.001
            || (model.state == 2 && ! removalMatters (s)))
            continue;

        if (explainedByOther (*fundamental))
        {
            r.state = 1;
            continue;
        }

        const auto slow = decayRates[(size_t) s] < 0.125;

        if (isHumOrSteadyTone (s, *fundamental, f1, slow))
        {
            // Mains hum or a steady electronic tone, not a string: on the first look at
            // a whole window, its series is set aside and the window analysed again.
            if (remember && slow && remembered.size() < 3)
                remembered.push_back (f1);
            continue;
        }

        if (model.state == 1 && lowerFundamentalShows (f1))
            continue;   // the candidate is a partial of a lower tone

        // The fundamental must agree with the string's own partial series.
        const auto modelF1 = std::exp (model.logF0) * std::sqrt (1.0 + model.B);
        const auto disagreement = std::abs (1200.0 * std::log2 (f1 / modelF1));
        const auto f1Cents = fundamental->uncertainty / fundamental->omega * centsPerLog;
        // The allowance is 15 cents, or three combined standard deviations if that is more. A
        // fundamental farther from its series is probably not the same string.
        if (disagreement > std::max (15.0, 3.0 * std::hypot (f1Cents, std::sqrt (std::max (0.0, model.varLogF0)) * centsPerLog)))
        {
            r.state = model.state == 2 ? 1 : 0;
            continue;
        }

        const auto target = a.stringHz[(size_t) s];
        double frequency = f1, uncertainty = f1Cents;

        // The whole series is used only near the target, within 100 cents plus the error margin.
        // Farther away the fundamental alone is reported.
        if (std::abs (1200.0 * std::log2 (f1 / target)) <= 3.0 * f1Cents + 100.0)
            weighSeries (s, model, frequency, uncertainty);

        // A string that shares a partial with another is allowed twice the uncertainty.
        const auto tolerance = toleranceFactor * (shares ? 2.0 : 1.0);
        if (uncertainty > tolerance)
            continue;

        r.frequencyHz = static_cast<float> (frequency);
        r.cents = static_cast<float> (1200.0 * std::log2 (frequency / target));
        r.uncertaintyCents = static_cast<float> (uncertainty);
        // State 2 is a reading within 100 cents of the target, state 3 one farther off.
        r.state = std::abs (r.cents) <= 100.0f ? 2 : 3;
    }
}

// Sets the constants used throughout: transform length N, window length n in samples, its duration
// T in seconds and the width of a bin in radians per sample. The noise power is kept above zero
// because the cost divides by it.
void StringFit::run (double noisePowerIn, double toleranceFactor, TunerAnalyser::Results& out,
                     std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut)
{
    auto& a = analyser;
    N = a.spectrumLength;
    n = std::max (1, a.windowSamples);
    T = n / a.decimatedRate;
    binOmega = 2.0 * pi / N;
    noisePower = std::max (noisePowerIn, 1e-30);

    double largest = 0.0;
    for (int b = 0; b <= N / 2; ++b)
        largest = std::max (largest, a.magnitudes[(size_t) b]);
    // The Hann window sums to 0.5 × n, so this is twice the amplitude coefficient that the largest
    // magnitude corresponds to. An amplitude of that size costs 1 in groupCost(), which barely
    // affects real components but stops overlapping ones from growing huge with opposite signs.
    const auto ridgeRoot = std::max (2.0 * largest / (0.5 * n), 1e-30);
    ridge = 1.0 / (ridgeRoot * ridgeRoot);

    // Converts the noise level of a bin to a real sinusoid's amplitude: 2 for the conjugate pair
    // divided by the window sum 0.5 × n.
    noiseAmplitude = 4.0 * std::sqrt (noisePower) / n;
    remembered.clear();

    // A whole window is looked at again (at most three times) while steady tones turn up.
    const auto wholeWindow = sharedOut != nullptr;
    for (int look = 0; look < 4; ++look)
    {
        const auto rememberedBefore = remembered.size();
        remember = wholeWindow && look < 3;
        analyseWindow (toleranceFactor, out, decayRates, sharedOut);

        // Without a newly remembered tone another look would repeat the same result. The last look
        // cannot add one, so its results are final.
        if (remembered.size() == rememberedBefore)
            break;
    }
}

void StringFit::analyseWindow (double toleranceFactor, TunerAnalyser::Results& out,
                               std::array<double, 6>& decayRates, std::array<bool, 6>* sharedOut)
{
    findCandidates (noiseAmplitude);
    makeComponents();

    // The first pass starts from rough peak values and gets 40 iterations. The later ones correct
    // the series first, then regroup and refit from nearly fitted values with 20.
    for (int pass = 0; pass < 3; ++pass)
    {
        if (pass > 0)
        {
            reseedCoincidingStrings();
            refitModels();
        }

        makeGroups();
        setPriors();

        for (auto& g : groups)
            fitGroup (g, pass == 0 ? 40 : 20);
    }

    writeResults (toleranceFactor, out, decayRates, sharedOut);
}

} // namespace tamsvik
