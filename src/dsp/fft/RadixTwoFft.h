#pragma once

#include <complex>
#include <vector>

namespace tamsvik
{

/** A small in-place radix-2 complex FFT with packed real transforms on top.

    The packed real spectrum of n floats holds the DC value in element 0, the
    Nyquist value in element 1, then bins 1 .. n/2 - 1 as (re, im) pairs.
    The size is a power of two; it is not checked. setSize() allocates, the
    transforms reuse the object's work buffer. */
class RadixTwoFft
{
public:
    RadixTwoFft() = default;
    explicit RadixTwoFft (int n) { setSize (n); }

    void setSize (int n);
    int getSize() const noexcept { return size; }

    /** In-place transform of n complex values, unnormalised in both directions. */
    static void transform (std::complex<float>* values, int n, bool inverse) noexcept;

    /** Forward transform of n real samples into the packed layout. */
    void forwardReal (const float* input, float* packed) noexcept;

    /** Inverse of a packed spectrum into n real samples, scaled by 1/n. */
    void inverseReal (const float* packed, float* output) noexcept;

private:
    std::vector<std::complex<float>> work;
    int size = 0;
};

} // namespace tamsvik
