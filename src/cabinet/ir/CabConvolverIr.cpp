// The response side of the cabinet stage: reading, shaping, normalising and
// resampling the impulse response, and handing it to the convolver.

#include "dsp/convolution/CabConvolver.h"

#include "cabinet/ir/IrPreparation.h"
#include "cabinet/ir/IrReader.h"
#include "dsp/util/DspUtilities.h"

#include <algorithm>
#include <cmath>

namespace tamsvik
{

// Also true after clearIr, which stores one silent sample instead of emptying rawIr.
bool CabConvolver::hasIr() const
{
    const std::lock_guard<std::mutex> lock (irMutex);
    return ! rawIr.empty();
}

bool CabConvolver::loadIrFile (const void* bytes, size_t size, juce::String* error)
{
    DecodedIr decoded;

    // Decoding runs before the lock is taken, so a long read does not hold up other users of
    // irMutex. Any failure returns before rawIr is touched and leaves the current response in
    // place.
    if (! readIrFile (bytes, size, decoded, error))
        return false;

    const std::lock_guard<std::mutex> lock (irMutex);

    if (decoded.samples.empty() || (double) decoded.samples.size() > IrFileLimits::longestSeconds * decoded.rate)
    {
        if (error != nullptr)
            *error = "The impulse response could not be read.";

        return false;
    }

    rawIr = std::move (decoded.samples);
    irRate = decoded.rate;
    // prepareIr refills this cache only when it is empty, so it must be dropped whenever rawIr
    // changes or the old response would keep playing.
    resampledIr.clear();
    prepareIr();
    return true;
}

void CabConvolver::clearIr()
{
    const std::lock_guard<std::mutex> lock (irMutex);
    // A single zero sample is a real response to the code below, so the silence passes through
    // prepareIr to the convolver like a loaded file.
    rawIr.assign (1, 0.0f);
    irRate = 48000.0;
    resampledIr.clear();
    prepareIr();
}

void CabConvolver::applySettings (const CabIrSettings& newSettings)
{
    const std::lock_guard<std::mutex> lock (irMutex);

    // Equal settings return early and spare a full rebuild. Before a response exists, new settings
    // are only stored, and the next load picks them up.
    if (newSettings == settings)
        return;

    settings = newSettings;

    if (! rawIr.empty())
        prepareIr();
}

void CabConvolver::setBassWeighting (bool bass)
{
    const std::lock_guard<std::mutex> lock (irMutex);

    if (bass == bassWeighting)
        return;

    // The weighting affects just the measured gain, but that gain is multiplied into the samples,
    // so the response has to be prepared again.
    bassWeighting = bass;

    if (! rawIr.empty())
        prepareIr();
}

bool CabConvolver::applyPendingIr()
{
    const std::lock_guard<std::mutex> lock (irMutex);
    // Read before applyPending runs, so irChanged is raised only if a response was already waiting
    // and the call reports success.
    const auto wasWaiting = convolver.isWaiting();
    const auto staged = convolver.applyPending();

    if (wasWaiting && staged)
        irChanged.store (true);

    return staged;
}

// Callers must hold irMutex; locking it again here would deadlock, as std::mutex is not recursive.
void CabConvolver::prepareIr()
{
    // Shaping works on a copy, so each settings change starts from the untouched response and
    // trims or filters never accumulate.
    auto work = rawIr;
    shapeIr (work, irRate);

    // Measured after shaping, so trimming and filtering are compensated too; the stored duration
    // is likewise that of the trimmed response.
    const auto gain = loudnessNormalisationGain (work, irRate, bassWeighting);
    irSeconds.store ((float) ((double) work.size() / std::max (irRate, 1.0)), std::memory_order_relaxed);

    // A resampled response is shaped at the playback rate; its gain was measured at its own.
    if (std::abs (irRate - rate) > 1.0e-6 * std::max (irRate, rate))
    {
        // The cache holds the unshaped response, which lets a settings change reuse it without
        // resampling again.
        if (resampledIr.empty())
            resampledIr = resampleIr (rawIr, irRate, rate);

        work = resampledIr;
        shapeIr (work, rate);
    }

    for (auto& sample : work)
        sample *= gain;

    playPreparedIr (work);
}

void CabConvolver::shapeIr (std::vector<float>& ir, double irSampleRate) const
{
    const auto n = (int) ir.size();

    if (settings.trimOn && n > 0)
    {
        const auto fraction = std::isfinite (settings.trimLength) ? std::clamp (settings.trimLength, 0.001f, 1.0f) : 1.0f;
        const auto target = (int) std::nearbyint ((float) n * fraction);   // ties to even
        // At least 64 samples survive, or the whole response if it is shorter: 1000 samples at
        // 0.25 keep 250, at 0.01 they keep 64 rather than 10.
        const auto kept = target > n ? n : std::max (target, std::min (n, 64));

        if (kept < n)
        {
            ir.resize ((size_t) kept);
            // The fade lasts 4 ms but at most a quarter of what is kept: at 48000 Hz, 250 kept
            // samples fade over 62 instead of 192. Its last weight is zero, so the cut leaves no
            // step.
            const auto fade = std::min ((int) std::lround (irSampleRate * 0.004), kept / 4);

            for (int i = 0; i < fade; ++i)
                ir[(size_t) (kept - fade + i)] *= 0.5f + 0.5f * std::cos ((float) M_PI * (float) (i + 1) / (float) fade);
        }
    }

    if (settings.hpfOn)
        applySlopeFilter (ir, irSampleRate, true, settings.hpfHz, settings.hpfSlope);

    if (settings.lpfOn)
        applySlopeFilter (ir, irSampleRate, false, settings.lpfHz, settings.lpfSlope);

    if (settings.invertIr)
        for (auto& sample : ir)
            sample = -sample;
}

void CabConvolver::applySlopeFilter (std::vector<float>& ir, double irSampleRate, bool highPass, float cutoffHz, int slope)
{
    // Limits the cutoff to 10 Hz and 0.49 of the rate, 23520 Hz at 48000, which keeps the tangent
    // below finite and positive. A NaN cutoff fails the comparison and ends up at 10 Hz.
    const auto fc = (double) cutoffHz > 0.49 * irSampleRate ? 0.49 * irSampleRate : std::max (10.0, (double) cutoffHz);

    auto firstOrder = [&]
    {
        if (! highPass)
            return quorvane::rigplayer::designOnePoleLowPass (fc, irSampleRate);

        // The tangent prewarps the bilinear transform so the cutoff lands exactly on fc. The
        // opposite b0 and b1 cancel at DC.
        const auto K = std::tan (M_PI * fc / irSampleRate);
        const auto b0 = 1.0 / (K + 1.0);
        return quorvane::rigplayer::Biquad { b0, -b0, 0.0, (K - 1.0) * b0, 0.0 };
    };

    auto secondOrder = [&] (double q) { return matchedSecondOrder (highPass, q, fc, irSampleRate); };

    // Slopes are in dB per octave, built from cascaded sections with Butterworth q values. Their
    // product sets the level at the cutoff: 0.5411961 * 1.30656296 = 0.7071, or -3 dB. Values
    // without a case, 12 among them, get one second-order section.
    switch (slope)
    {
        case 6:
            runSection (ir, firstOrder());
            break;
        case 18:
            runSection (ir, firstOrder());
            runSection (ir, secondOrder (1.0));
            break;
        case 24:
            for (const auto q : { 0.5411961, 1.30656296 })
                runSection (ir, secondOrder (q));
            break;
        case 48:
            for (const auto q : { 0.50979558, 0.60134489, 0.89997622, 2.56291545 })
                runSection (ir, secondOrder (q));
            break;
        default:
            runSection (ir, secondOrder (0.70710678));
            break;
    }
}

} // namespace tamsvik
