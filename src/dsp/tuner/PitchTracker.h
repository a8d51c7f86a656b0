#pragma once

#include <array>
#include <vector>

namespace tamsvik
{

/** A note number (69 = A4) and the deviation from it in cents, -50 .. 50. */
struct NoteAndCents
{
    int note = 0;
    float cents = 0.0f;
};

/** The nearest note to frequency (> 0) at the given A4 reference. */
NoteAndCents noteOf (float frequency, float reference) noexcept;

/** Offset, within -1 .. 1, of the vertex of the parabola through three equally
    spaced points. */
double parabolicVertex (double left, double centre, double right) noexcept;

/** Estimates the pitch of a monophonic signal: low-pass and decimate, compute the
    normalised square-difference function over the lag range, take the first
    strong peak, refine it by parabolic interpolation and, where the block holds
    several periods, again on a peak several periods away.

    Message thread only. configure() reserves the working storage, so estimates
    at a steady rate do not allocate.
*/
class PitchTracker
{
public:
    struct Estimate
    {
        float frequency = 0.0f;   // Hz; 0 = no pitch
        float clarity = 0.0f;     // 0 .. 1
    };

    static constexpr int maxDecimated = 3072;

    void configure (double rate);
    Estimate estimate (const float* block, int length);
    void decimate (const float* block, int length);

    double minFrequency = 40.0;   // Hz, the lowest pitch searched
    double minRms = 0.001;        // a quieter block yields no pitch

    double getSampleRate() const noexcept { return sampleRate; }
    int getDecimation() const noexcept { return decimation; }
    const std::vector<float>& getDecimated() const noexcept { return decimated; }

private:
    double nsdfAt (int lag, int n) const noexcept;

    double sampleRate = 48000.0;
    int decimation = 4;
    std::array<std::array<double, 5>, 2> lowpass {};   // b0, b1, b2, a1, a2 per section
    std::vector<float> decimated;
    std::vector<float> nsdf;
    std::vector<double> energyPrefix;
    std::vector<double> refine;
};

} // namespace tamsvik
