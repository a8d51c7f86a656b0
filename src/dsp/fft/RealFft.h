#pragma once

#include "dsp/fft/AlignedBuffer.h"

namespace tamsvik
{

/** Real-to-complex FFT of a power-of-two size from 32 to 2^26 points.

    Spectra are packed into n floats: element 0 holds the DC value, element 1 the
    Nyquist value (both real), then bins 1 .. n/2 - 1 as (re, im) pairs, as in
    RadixTwoFft. Spectra handed in or out are n floats of any alignment.

    init() plans the transform and is the only call that allocates; call it off
    the audio thread. One object serves one thread at a time: forward and inverse
    work in the object's own buffers. */
class RealFft
{
public:
    static constexpr int minimumSize = 32;
    static constexpr int maximumSize = 1 << 26;

    RealFft() noexcept = default;
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** Plans a transform of n points. Refuses sizes that are not a power of two in
        32 .. 2^26, leaving the object unset (size 0). */
    [[nodiscard]] bool init (int n);

    /** Destroys the plans and frees the buffers; size becomes 0. */
    void release() noexcept;

    int getSize() const noexcept { return size; }

    /** Transforms n samples (any alignment; the source is not modified) into a
        packed spectrum. Unscaled. Does nothing while unset. */
    void forward (const float* source, float* spectrum) noexcept;

    /** Transforms a packed spectrum back into n samples scaled by 1/n, so that
        inverse (forward (x)) == x. The spectrum is not modified. */
    void inverse (const float* spectrum, float* destination) noexcept;

    /** accumulator += a x b, bin by bin, for packed spectra of this object's size. */
    void convolveAccumulate (const float* a, const float* b, float* accumulator) const noexcept;

    /** The same product for packed spectra of n floats (n a multiple of 4). */
    static void multiplyAccumulate (const float* a, const float* b, float* accumulator, int n) noexcept;

private:
    void* forwardPlan = nullptr;
    void* inversePlan = nullptr;
    AlignedBuffer timeBuffer, binBuffer;   // n real samples; n/2 + 1 complex bins
    int size = 0;
};

} // namespace tamsvik
