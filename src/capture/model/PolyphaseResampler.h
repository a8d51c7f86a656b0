#pragma once

#include <vector>

namespace quorvane::nam
{

/** Modified Bessel function of the first kind, order 0 (power series). */
double besselI0 (double x);

/** Streaming sample-rate converter: a 64-tap Kaiser-windowed sinc, linearly
    interpolated between 512 fractional phases. Equal rates pass samples
    through unfiltered. Samples come out 32 input samples after they went in.

    design() allocates; push, pull and reset never do. */
class PolyphaseResampler
{
public:
    static constexpr int taps = 64;
    static constexpr int phases = 512;

    /** Sizes the history for pushes of up to capacity samples and builds the filter. */
    void design (double inRate, double outRate, unsigned capacity);

    /** Appends input; when the history is full the oldest samples are dropped. */
    void push (const float* samples, int count) noexcept;

    /** Writes up to count output samples and returns how many it wrote. */
    int pull (float* out, int count) noexcept;

    /** Back to the state just after design: 64 zero samples of history. */
    void reset() noexcept;

    /** Takes the buffered input and read position of a resampler designed alike. */
    void copyStateFrom (const PolyphaseResampler& other) noexcept;

    double getStep() const noexcept { return step; }
    bool isBypass() const noexcept { return bypass; }
    bool isReady() const noexcept { return ready; }
    int getFill() const noexcept { return fill; }
    int getCapacity() const noexcept { return (int) buffer.size(); }

    /** The filter rows (513 x 64, row-major); empty in bypass. */
    const std::vector<float>& getTable() const noexcept { return table; }

private:
    void dropOldest (int count) noexcept;

    double step = 1.0;
    double position = 32.0;
    std::vector<float> buffer;
    int fill = 0;
    bool ready = false;
    std::vector<float> table;
    bool bypass = false;
};

} // namespace quorvane::nam
