/*
 * Runs FFTW transforms on buffers the object owns and converts between FFTW's n/2 + 1 complex bins
 * and the packed layout of n floats. init() must succeed before forward() and inverse() do
 * anything; they copy data in, execute a plan and copy the result out. The plans are tied to the
 * buffer addresses, so plans and buffers are created and released together. The spectrum product
 * needs no plan and works on the caller's arrays alone.
 */
#include "dsp/fft/RealFft.h"

#include <fftw3.h>

#include <mutex>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace tamsvik
{

namespace
{
    // FFTW's planner keeps global state and is not thread-safe; executing a plan is.
    std::mutex& plannerMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    bool isPowerOfTwo (int n) noexcept { return n > 0 && (n & (n - 1)) == 0; }
}

RealFft::~RealFft()
{
    release();
}

bool RealFft::init (int n)
{
    release();

    // The old transform is already gone here, so a refused size also leaves the object unset.
    if (! isPowerOfTwo (n) || n < minimumSize || n > maximumSize)
        return false;

    timeBuffer.resize ((size_t) n);
    binBuffer.resize ((size_t) n + 2);

    auto* samples = timeBuffer.data();
    auto* bins = reinterpret_cast<fftwf_complex*> (binBuffer.data());

    {
        const std::lock_guard<std::mutex> lock (plannerMutex());
        // FFTW_ESTIMATE plans without running or overwriting the buffers.
        forwardPlan = fftwf_plan_dft_r2c_1d (n, samples, bins, FFTW_ESTIMATE);
        inversePlan = fftwf_plan_dft_c2r_1d (n, bins, samples, FFTW_ESTIMATE);
    }

    if (forwardPlan == nullptr || inversePlan == nullptr)
    {
        // release() takes the planner mutex itself, so the planning lock must have ended before
        // this call; the mutex is not recursive.
        release();
        return false;
    }

    size = n;
    return true;
}

void RealFft::release() noexcept
{
    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        if (forwardPlan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (forwardPlan));

        if (inversePlan != nullptr)
            fftwf_destroy_plan (static_cast<fftwf_plan> (inversePlan));
    }

    // Null plans and a zero size make a repeated release harmless, as when init() or the
    // destructor calls it on an unset object.
    forwardPlan = inversePlan = nullptr;
    timeBuffer.release();
    binBuffer.release();
    size = 0;
}

void RealFft::forward (const float* source, float* spectrum) noexcept
{
    if (size == 0)
        return;

    std::copy (source, source + size, timeBuffer.data());
    fftwf_execute (static_cast<fftwf_plan> (forwardPlan));

    const auto* bins = binBuffer.data();
    // Bin 0 and bin n/2 have no imaginary part, so the Nyquist value, at float index n, moves into
    // the place of the DC's imaginary part. For n = 32 it comes from bins[32].
    spectrum[0] = bins[0];
    spectrum[1] = bins[size];
    std::copy (bins + 2, bins + size, spectrum + 2);
}

void RealFft::inverse (const float* spectrum, float* destination) noexcept
{
    if (size == 0)
        return;

    // c2r overwrites its input, so it runs on a copy of the spectrum.
    auto* bins = binBuffer.data();
    bins[0] = spectrum[0];
    bins[1] = 0.0f;
    std::copy (spectrum + 2, spectrum + size, bins + 2);
    bins[size] = spectrum[1];
    bins[size + 1] = 0.0f;

    fftwf_execute (static_cast<fftwf_plan> (inversePlan));

    const auto scale = 1.0f / (float) size;
    const auto* samples = timeBuffer.data();

    for (int i = 0; i < size; ++i)
        destination[i] = samples[i] * scale;
}

void RealFft::convolveAccumulate (const float* a, const float* b, float* accumulator) const noexcept
{
    if (size != 0)
        multiplyAccumulate (a, b, accumulator, size);
}

void RealFft::multiplyAccumulate (const float* a, const float* b, float* accumulator, int n) noexcept
{
    // DC and Nyquist are real; keep them out of the complex loop.
    const auto dc = accumulator[0] + a[0] * b[0];
    const auto nyquist = accumulator[1] + a[1] * b[1];
    int i = 0;

   #if defined(__SSE2__)
    // Flips the sign of lanes 0 and 2, the real parts, which turns the addition below into re * re
    // - im * im there.
    const auto signs = _mm_castsi128_ps (_mm_set_epi32 (0, (int) 0x80000000, 0, (int) 0x80000000));

    for (; i + 8 <= n; i += 8)
    {
        for (int half = 0; half < 8; half += 4)
        {
            // Two complex products at once. For (1 + 2i)(3 + 4i), re * vb gives (3, 4) and im *
            // swapped gives (8, 6), which becomes (-8, 6); the sum is (-5, 10).
            const auto va = _mm_loadu_ps (a + i + half);
            const auto vb = _mm_loadu_ps (b + i + half);
            const auto re = _mm_shuffle_ps (va, va, _MM_SHUFFLE (2, 2, 0, 0));
            const auto im = _mm_shuffle_ps (va, va, _MM_SHUFFLE (3, 3, 1, 1));
            const auto swapped = _mm_shuffle_ps (vb, vb, _MM_SHUFFLE (2, 3, 0, 1));
            const auto product = _mm_add_ps (_mm_mul_ps (re, vb), _mm_xor_ps (_mm_mul_ps (im, swapped), signs));
            _mm_storeu_ps (accumulator + i + half, _mm_add_ps (_mm_loadu_ps (accumulator + i + half), product));
        }
    }
   #endif

    // Takes the last four floats when n is not a multiple of 8, or the whole spectrum without
    // SSE2.
    for (; i < n; i += 2)
    {
        const auto re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const auto im = a[i] * b[i + 1] + a[i + 1] * b[i];
        accumulator[i] += re;
        accumulator[i + 1] += im;
    }

    // The loops treated elements 0 and 1 as one complex bin; the values worked out beforehand
    // replace that result.
    accumulator[0] = dc;
    accumulator[1] = nyquist;
}

} // namespace tamsvik
