/*
 * Runs one channel of an overdrive in short pieces. setTargets stores limited knob values, control
 * moves the working values toward them and redesigns the filters when needed, and process then
 * turns the audio while ramping level and, where the diode stage runs, resistance from their
 * previous values to the new ones. Calling control before each process keeps those ramps and the
 * mode fade moving. Modes 0, 1 and 3 go through the oversampled diode stage, while mode 2 uses
 * only a delay line and a low-pass at the base rate. guard works on the states and buffers that
 * process leaves behind.
 */
#include "dsp/units/DrivePedal.h"

#include <algorithm>
#include <cmath>

namespace tamsvik::dsp
{

namespace
{
    constexpr double pi = 3.141592653589793;
    constexpr double saturationCurrent = 2.52e-9;
    // softClip is linear up to knee and can add at most kneeWidth above it, so its ceiling is
    // about 0.838, below the hard limit of 0.891.
    constexpr float knee = 0.7498942f;          // -2.5 dB
    constexpr float kneeWidth = 0.087881625f;

    // Output level (dB) per mode over the gain knob: it evens out the loudness
    // that the rising drive adds.
    constexpr std::array<std::array<double, 11>, 4> levelTables { {
        { 2.0, 1.0, 0.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -7.0, -8.0 },
        { 0.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -7.0, -8.0, -9.0, -10.0 },
        { 0.0, -1.5, -3.0, -4.5, -6.0, -7.5, -9.0, -10.5, -12.0, -13.5, -15.0 },
        { 0.0, -1.0, -2.0, -3.0, -4.0, -5.0, -6.0, -7.0, -8.0, -9.0, -10.0 },
    } };

    // The default mode's tone: gain above the shelf corner and the corner itself.
    constexpr std::array<double, 11> toneGainDb { -12.0, -9.6, -7.2, -4.8, -2.4, 0.0, 2.4, 4.8, 7.2, 9.6, 12.0 };
    constexpr std::array<double, 11> toneCornerHz { 400.0, 450.0, 520.0, 600.0, 660.0, 723.0, 800.0, 900.0, 1050.0, 1250.0, 1500.0 };

    constexpr double minimumGainDb = 9.0, maximumGainDb = 38.0;
}

void DrivePedal::OnePole::set (double hz, double sampleRate) noexcept
{
    // The tangent places the corner exactly despite the bilinear frequency warping. Capping hz at
    // 0.45 of the rate keeps its argument below pi/2, where the tangent would blow up.
    const double t = std::tan (pi * std::min (hz, 0.45 * sampleRate) / sampleRate);
    a = t / (1.0 + t);
}

void DrivePedal::Biquad::lowPass (double hz, double sampleRate) noexcept
{
    const double w = 2.0 * pi * std::min (hz, 0.45 * sampleRate) / sampleRate;
    // Dividing the sine by sqrt(2) gives a Q of 0.707, a Butterworth response without a resonant
    // peak. The coefficients are stored already divided by a0, as Biquad::process expects.
    const double alpha = std::sin (w) / std::sqrt (2.0), cw = std::cos (w), a0 = 1.0 + alpha;
    b0 = (1.0 - cw) * 0.5 / a0;
    b1 = (1.0 - cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

double DrivePedal::interpolate (const std::array<double, 11>& t, double knob) noexcept
{
    const double x = std::clamp (knob, 0.0, 10.0);
    // Capping i at 9 lets knob 10 use the last segment with f = 1, which returns exactly t[10].
    // The outer neighbours are repeated at both ends of the table. For example, knob 2.5 in the
    // first level table has i = 2 and f = 0.5 and gives -0.5 dB.
    const int i = std::min (9, (int) x);
    const double f = x - i;
    const double p0 = t[(size_t) std::max (0, i - 1)], p1 = t[(size_t) i], p2 = t[(size_t) i + 1];
    const double p3 = t[(size_t) std::min (10, i + 2)];
    return p1 + 0.5 * f * (p2 - p0 + f * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 + f * (3.0 * (p1 - p2) + p3 - p0)));
}

bool DrivePedal::prepare (double sampleRate, int block, int wantedFactor)
{
    // ready stays false on the failing return, so process does nothing until a later prepare
    // succeeds.
    ready = false;
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    factor = wantedFactor > 0 ? wantedFactor : (rate <= 50000.0 ? 8 : rate <= 100000.0 ? 4 : 2);

    if (factor < 2 || factor > 8 || ! oversampler.prepare (factor, 2, latencySamples + 1))
        return false;

    overRate = rate * factor;
    maxBlock = std::max (1, block);

    // The buffers are sized for maxPiece, not for the block size, which is why process cuts count
    // to maxPiece.
    for (auto& b : upBuffers)
        b.assign ((size_t) (maxPiece * factor), 0.0f);

    downBuffer.assign ((size_t) (maxPiece * factor), 0.0f);
    baseBuffer.assign ((size_t) maxPiece, 0.0f);
    highBuffer.assign ((size_t) maxPiece, 0.0f);

    // All three values are per 64 samples. At 48 kHz knobStep is about 0.667, so a knob crosses
    // its full range in 15 steps or 20 ms, fadeStep is 1/15 for the same 20 ms, and the volume
    // approaches its target with a 10 ms time constant.
    knobStep = 640000.0 / (20.0 * rate);
    fadeStep = 64000.0 / (20.0 * rate);
    volumeCoefficient = 1.0 - std::exp (-64000.0 / (10.0 * rate));
    // Clearing designed makes the next setTargets take its values at once, or the next control
    // redesign, so coefficients for the former rate are not kept.
    designed = false;
    reset();
    ready = true;
    return true;
}

// Clears the audio memory only: knob values, coefficients and the active mode survive. It also
// ends a running fade at full volume, which control has to override when it calls this in the
// middle of a mode change.
void DrivePedal::reset() noexcept
{
    oversampler.reset();

    for (auto* f : { &modeHighPass, &inputHighPass, &feedbackLowPass, &toneLowPass, &outputLowPass, &extraLowPass, &dcBlocker })
        f->z = 0.0;

    boostLowPass.z1 = boostLowPass.z2 = 0.0;
    ring.fill (0.0f);
    ringIndex = 0;
    diodeVoltage = 0.0;
    fade = 1.0;
    fadingOut = false;
}

void DrivePedal::setTargets (const Controls& t, bool now) noexcept
{
    target = t;
    // The clamp is what allows activeMode to index levelTables without a check.
    target.mode = std::clamp (t.mode, 0, 3);

    for (auto* v : { &target.gain, &target.tone, &target.knob3, &target.knob4, &target.knob5 })
        *v = std::isfinite (*v) ? std::clamp (*v, 0.0f, 10.0f) : 5.0f;

    target.volumeDb = std::isfinite (t.volumeDb) ? std::clamp (t.volumeDb, -12.0f, 12.0f) : 0.0f;

    if (now || ! designed)
    {
        current = target;
        activeMode = target.mode;
        volumeDb = target.volumeDb;
        design();
        // Equal start and end values make the next process begin without a ramp from the old
        // settings.
        resistanceStart = resistance;
        levelStart = level;
    }
}

void DrivePedal::control (float fraction) noexcept
{
    const double f = std::clamp ((double) fraction, 0.0, 1.0);
    // The old values must be saved before design replaces them, since process ramps from these to
    // the new ones.
    resistanceStart = resistance;
    levelStart = level;

    // A mode change fades out, resets, switches and fades back in.
    if (target.mode != activeMode && ! fadingOut)
        fadingOut = true;

    if (fadingOut)
    {
        fade = std::max (0.0, fade - fadeStep * f);

        if (fade <= 0.0)
        {
            reset();
            // reset has just set fade to 1, so it must go back to 0 here. The piece that follows
            // is then silent, which hides the jump in filters and resistance, and later calls fade
            // back in.
            fade = 0.0;
            activeMode = current.mode = target.mode;
            // This forces design to run further down in this same call, so the new mode never runs
            // with the old mode's coefficients.
            designed = false;
        }
    }
    else
    {
        fade = std::min (1.0, fade + fadeStep * f);
    }

    bool moved = ! designed;

    for (auto [cur, tgt] : { std::pair { &current.gain, target.gain }, std::pair { &current.tone, target.tone },
                             std::pair { &current.knob3, target.knob3 }, std::pair { &current.knob4, target.knob4 },
                             std::pair { &current.knob5, target.knob5 } })
    {
        const double before = *cur;
        // Knobs move in a straight line and stop exactly on the target, because min and max
        // prevent an overshoot.
        const double step = knobStep * f;
        *cur = (float) (tgt > before ? std::min ((double) tgt, before + step) : std::max ((double) tgt, before - step));
        moved = moved || std::abs (*cur - before) >= 1.0e-6;
    }

    // The power makes the glide independent of how the steps are divided: two calls with fraction
    // 0.5 move the volume as far as one with 1.
    volumeDb += (target.volumeDb - volumeDb) * (1.0 - std::pow (1.0 - volumeCoefficient, f));

    if (moved)
        design();
    else
        level = std::pow (10.0, (interpolate (levelTables[(size_t) activeMode], current.gain) + modeLevelDb + volumeDb) / 20.0);
}

// Turns the current knobs and activeMode into coefficients, the end resistance and the end level.
// Filters that run between up and down are designed for overRate, while modeHighPass and
// boostLowPass run on plain samples and use rate.
void DrivePedal::design() noexcept
{
    designed = true;
    const double g = current.gain / 10.0;
    asymmetric = activeMode == 3;
    inputResistor = activeMode == 3 ? 6580.0 : 4700.0;
    feedbackCap = activeMode == 3 ? 100.0e-12 : 51.0e-12;
    extraLowPassOn = activeMode == 3;
    modeLevelDb = 0.0;
    toneActive = false;
    toneGain = 1.0;

    switch (activeMode)
    {
        case 0:
        {
            gainDb = minimumGainDb + (maximumGainDb - minimumGainDb) * g;
            // At tone 5 the table gives 0 dB, a gain of 1, so the shelf formula would return its
            // input and can be skipped.
            toneActive = current.tone != 5.0f;
            toneGain = std::pow (10.0, interpolate (toneGainDb, current.tone) / 20.0);
            toneLowPass.set (interpolate (toneCornerHz, current.tone), overRate);
            outputLowPass.set (8500.0, overRate);
            inputHighPass.set (720.0, overRate);
            break;
        }
        case 1:
            gainDb = 30.0 * g + 6.0;
            inputHighPass.set (340.0 * std::pow (14.117647, current.knob3 / 10.0), overRate);
            toneLowPass.set (723.0, overRate);
            outputLowPass.set (2000.0, overRate);
            modeLevelDb = 9.0 * (current.knob4 / 10.0);
            break;
        case 2:
            gainDb = 15.0 * g;
            boostLowPass.lowPass (60.0 * std::pow (6.6666667, current.knob4 / 10.0), rate);
            break;
        default:
            gainDb = 38.0 * g + 6.0;
            modeHighPass.set (88.0, rate);
            inputHighPass.set (720.0, overRate);
            toneLowPass.set (884.0, overRate);
            outputLowPass.set (1500.0, overRate);
            extraLowPass.set (6000.0, overRate);
            modeLevelDb = 12.0 * (current.tone / 10.0) - 6.0;
            break;
    }

    // A non-inverting stage has the gain 1 + resistance / inputResistor, solved here for the
    // resistance. Mode 0 with gain 5 asks for 23.5 dB, a factor of 14.96, so the resistance is
    // about 65.6 kOhm.
    resistance = (std::pow (10.0, gainDb / 20.0) - 1.0) * inputResistor;
    // Mode 2 with gain 0 yields a resistance of 0, and the lower bound of 1 prevents a division by
    // zero.
    feedbackLowPass.set (1.0 / (2.0 * pi * std::max (resistance, 1.0) * feedbackCap), overRate);
    dcBlocker.set (12.0, overRate);
    level = std::pow (10.0, (interpolate (levelTables[(size_t) activeMode], current.gain) + modeLevelDb + volumeDb) / 20.0);
}

// Finds the voltage x at which the resistor current x / r plus the diode current equals
// inputCurrent. The sum rises steadily with x, so there is one solution. The previous sample's
// answer is the starting guess, which is why calls must follow the order of the samples.
double DrivePedal::solveDiode (double inputCurrent, double r) noexcept
{
    if (r <= 0.0)
        return diodeVoltage = 0.0;

    // The answer lies between 0 and the smaller of the voltage that the resistor
    // alone or the diodes alone would take for this current.
    const double a = std::abs (inputCurrent);
    const double thermal = asymmetric && inputCurrent < 0.0 ? 2.0 * nVt : nVt;
    const double diodesAlone = thermal * std::asinh (a / (2.0 * saturationCurrent));
    // The asinh formula is exact only for the symmetric pair, so 0.2 V of slack is added. With 0.1
    // V over 4700 ohms and r = 65.6 kOhm, the resistor alone would give 1.40 V and the diodes 0.41
    // V, so edge is 0.61 V. This bound also keeps the exponentials from overflowing.
    const double edge = std::min (a * r, diodesAlone + 0.2);
    const double lo = inputCurrent >= 0.0 ? 0.0 : -edge, hi = inputCurrent >= 0.0 ? edge : 0.0;
    double x = std::clamp (diodeVoltage, lo, hi);

    for (int round = 0; round < 4; ++round)
    {
        // One exponential gives the current and its slope.
        double i, di;

        if (asymmetric)
        {
            const double forward = std::exp (x / nVt), reverse = std::exp (-x / (2.0 * nVt));
            i = saturationCurrent * (forward - reverse);
            di = saturationCurrent * (forward / nVt + reverse / (2.0 * nVt));
        }
        else
        {
            const double e = std::exp (x / nVt), inverse = 1.0 / e;
            i = saturationCurrent * (e - inverse);
            di = saturationCurrent / nVt * (e + inverse);
        }

        // One Newton step. The divisor is positive because r and both exponentials are, and the
        // clamp stops a steep exponential from throwing the estimate out of the bracket.
        const double next = std::clamp (x - (x / r + i - inputCurrent) / (1.0 / r + di), lo, hi);
        const double change = std::abs (next - x);
        x = next;

        if (change < 0.001)
            break;
    }

    return diodeVoltage = std::isfinite (x) ? x : 0.0;
}

float DrivePedal::softClip (float y) noexcept
{
    const float m = std::abs (y);

    if (! (m > knee))
        return y;

    // At f = 3 the fraction below reaches exactly 1, so the clamp joins the curve to its flat
    // ceiling. At f = 0 its slope is 1, matching the linear part.
    const float f = std::clamp ((m - knee) / kneeWidth, -3.0f, 3.0f);
    const float shaped = knee + kneeWidth * f * (f * f + 27.0f) / (9.0f * f * f + 27.0f);
    return std::copysign (shaped, y);
}

void DrivePedal::process (float* samples, int count) noexcept
{
    if (! ready || samples == nullptr || count < 1)
        return;

    count = std::min (count, maxPiece);
    const double levelStep = (level - levelStart) / count;
    const double fadeNow = fade;

    if (activeMode == 2)
    {
        const double boost = std::pow (10.0, gainDb / 20.0);

        for (int i = 0; i < count; ++i)
        {
            ring[(size_t) ringIndex] = samples[i];
            ringIndex = (ringIndex + 1) % (int) ring.size();
            // The index has moved on to the oldest entry, written 63 samples ago. This gives mode
            // 2 the delay of latencySamples.
            const double delayed = ring[(size_t) ringIndex];
            const double y = boostLowPass.process (delayed * boost) * (levelStart + levelStep * (i + 1));
            samples[i] = softClip ((float) y);
        }
    }
    else
    {
        auto* base = baseBuffer.data();
        auto* high = highBuffer.data();

        // Splits the input into the direct signal and the high-passed one that drives the diodes.
        // Both go through the oversampler together so that they stay aligned when they are summed.
        for (int i = 0; i < count; ++i)
        {
            double volts = samples[i] / 0.5;

            if (activeMode == 3)
                volts = modeHighPass.highPass (volts);

            base[i] = (float) volts;
            high[i] = (float) inputHighPass.highPass (volts);
        }

        const float* in[2] = { base, high };
        float* up[2] = { upBuffers[0].data(), upBuffers[1].data() };
        oversampler.up (in, 2, count, up);

        const int n = count * factor;
        const double rStep = (resistance - resistanceStart) / n;
        const double lStep = (level - levelStart) / n;

        for (int j = 0; j < n; ++j)
        {
            const double r = resistanceStart + rStep * (j + 1);
            // The feedback voltage x is added to the direct signal, as in a non-inverting stage,
            // so the input passes even where the diodes hold x small.
            const double x = feedbackLowPass.lowPass (solveDiode (up[1][j] / inputResistor, r));
            double y = up[0][j] + x;

            // The low-pass runs even while toneActive is false, so its state is current when the
            // tone knob leaves the centre.
            const double lp = toneLowPass.lowPass (y);

            if (activeMode == 0)
                y = toneActive ? lp + toneGain * (y - lp) : y;
            else
                y = lp + (y - lp) * 0.5;

            y = outputLowPass.lowPass (y);

            if (extraLowPassOn)
                y = extraLowPass.lowPass (y);

            y = dcBlocker.highPass (y);
            // The factor 0.5 undoes the division by 0.5 at the input.
            downBuffer[(size_t) j] = softClip ((float) (y * 0.5 * (levelStart + lStep * (j + 1))));
        }

        const float* down[1] = { downBuffer.data() };
        float* out[1] = { samples };
        // The oversampler's channel 0 carries the shaped signal on the way down.
        oversampler.down (down, 1, count, out);
    }

    for (int i = 0; i < count; ++i)
    {
        float y = samples[i] * (float) fadeNow;

        // softClip stays below this limit, but in the oversampled modes the down stage runs after
        // it, so the final samples are checked again.
        if (std::abs (y) > limit)
        {
            y = std::copysign (limit, y);
            ++clipCount;
        }

        samples[i] = y;
    }

    // With start and end equal, another process without a control in between holds its level
    // instead of repeating the ramp.
    resistanceStart = resistance;
    levelStart = level;
}

void DrivePedal::guard() noexcept
{
    bool bad = ! std::isfinite (diodeVoltage) || ! std::isfinite (boostLowPass.z1) || ! std::isfinite (boostLowPass.z2);

    for (auto* f : { &modeHighPass, &inputHighPass, &feedbackLowPass, &toneLowPass, &outputLowPass, &extraLowPass, &dcBlocker })
    {
        bad = bad || ! std::isfinite (f->z);

        if (std::abs (f->z) < 1.0e-25)
            f->z = 0.0;
    }

    for (float v : ring)
        bad = bad || ! std::isfinite (v);

    for (auto& b : upBuffers)
        for (float v : b)
            bad = bad || ! std::isfinite (v);

    for (float v : downBuffer)
        bad = bad || ! std::isfinite (v);

    if (bad)
    {
        reset();

        // The scan above covers the whole buffers, so a bad value beyond the end of a short piece
        // would trigger a reset on every call if it were left there.
        for (auto& b : upBuffers)
            std::fill (b.begin(), b.end(), 0.0f);

        std::fill (downBuffer.begin(), downBuffer.end(), 0.0f);
    }
}

} // namespace tamsvik::dsp
