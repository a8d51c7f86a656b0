#pragma once

// Element-wise float functions on eight lanes of AVX2 + FMA and sixteen of
// AVX-512, for the kernels that choose those paths at run time. Callers carry
// the same target attribute.

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define NAM_HAS_X86_DISPATCH 1
#endif

#if NAM_HAS_X86_DISPATCH

#define NAM_AVX512_TARGET __attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma")))

namespace nam::simd
{

namespace eightLanes
{
#pragma GCC push_options
#pragma GCC target ("avx2,fma")

using Vec = __m256;

struct Ops
{
    static Vec set (float v) noexcept { return _mm256_set1_ps (v); }
    static Vec zero() noexcept { return _mm256_setzero_ps(); }
    static Vec add (Vec a, Vec b) noexcept { return _mm256_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept { return _mm256_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept { return _mm256_mul_ps (a, b); }
    static Vec div (Vec a, Vec b) noexcept { return _mm256_div_ps (a, b); }
    static Vec fmadd (Vec a, Vec b, Vec c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    // Gives c - a * b, rounded once.
    static Vec fnmadd (Vec a, Vec b, Vec c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
    // If either operand is NaN, min and max return b, so the argument order matters.
    static Vec min (Vec a, Vec b) noexcept { return _mm256_min_ps (a, b); }
    static Vec max (Vec a, Vec b) noexcept { return _mm256_max_ps (a, b); }
    // -0.0f has only the sign bit set, and and-not clears just that bit.
    static Vec abs (Vec x) noexcept { return _mm256_andnot_ps (_mm256_set1_ps (-0.0f), x); }
    // Ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    static Vec roundToNearest (Vec x) noexcept { return _mm256_round_ps (x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    /** 2^n for a whole n in float range. */
    static Vec powerOfTwo (Vec n) noexcept
    {
        // Builds the float from its exponent field, which holds n + 127. For n = 3 that is 130,
        // and 130 shifted left by 23 is the bit pattern of 8.0f. It holds for n from -126 to 127;
        // -127 already gives 0 and 128 infinity.
        return _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (n), _mm256_set1_epi32 (127)), 23));
    }

    /** `below` where x < limit, otherwise `otherwise`. */
    static Vec selectBelow (Vec x, Vec limit, Vec below, Vec otherwise) noexcept
    {
        // The comparison is ordered, so a NaN in x or limit selects `otherwise`.
        return _mm256_blendv_ps (otherwise, below, _mm256_cmp_ps (x, limit, _CMP_LT_OQ));
    }

    /** A magnitude (sign bit clear) given the sign of `sign`. */
    static Vec withSignOf (Vec magnitude, Vec sign) noexcept
    {
        // OR can set the sign bit but not clear it, which is why magnitude must come in without
        // one.
        return _mm256_or_ps (magnitude, _mm256_and_ps (sign, _mm256_set1_ps (-0.0f)));
    }
};

#include "nam/SimdFunctions.inl"

#pragma GCC pop_options
} // namespace eightLanes

namespace sixteenLanes
{
#pragma GCC push_options
#pragma GCC target ("avx512f,avx512vl,avx512dq,avx2,fma")

using Vec = __m512;

// Each member keeps the contract of its eight-lane namesake, since the same included functions run
// on both.
struct Ops
{
    static Vec set (float v) noexcept { return _mm512_set1_ps (v); }
    static Vec zero() noexcept { return _mm512_setzero_ps(); }
    static Vec add (Vec a, Vec b) noexcept { return _mm512_add_ps (a, b); }
    static Vec sub (Vec a, Vec b) noexcept { return _mm512_sub_ps (a, b); }
    static Vec mul (Vec a, Vec b) noexcept { return _mm512_mul_ps (a, b); }
    static Vec div (Vec a, Vec b) noexcept { return _mm512_div_ps (a, b); }
    static Vec fmadd (Vec a, Vec b, Vec c) noexcept { return _mm512_fmadd_ps (a, b, c); }
    static Vec fnmadd (Vec a, Vec b, Vec c) noexcept { return _mm512_fnmadd_ps (a, b, c); }
    static Vec min (Vec a, Vec b) noexcept { return _mm512_min_ps (a, b); }
    static Vec max (Vec a, Vec b) noexcept { return _mm512_max_ps (a, b); }
    static Vec abs (Vec x) noexcept { return _mm512_abs_ps (x); }
    // The upper four bits of the immediate are zero, which keeps no fraction bits and so rounds to
    // whole numbers.
    static Vec roundToNearest (Vec x) noexcept { return _mm512_roundscale_ps (x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC); }

    static Vec powerOfTwo (Vec n) noexcept
    {
        return _mm512_castsi512_ps (_mm512_slli_epi32 (_mm512_add_epi32 (_mm512_cvtps_epi32 (n), _mm512_set1_epi32 (127)), 23));
    }

    static Vec selectBelow (Vec x, Vec limit, Vec below, Vec otherwise) noexcept
    {
        // A set mask bit takes the last operand, `below`; NaN lanes leave the bit clear.
        return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (x, limit, _CMP_LT_OQ), otherwise, below);
    }

    static Vec withSignOf (Vec magnitude, Vec sign) noexcept
    {
        // The casts only relabel the bits, so the integer operations work on the float patterns
        // unchanged.
        const __m512i signBit = _mm512_set1_epi32 ((int) 0x80000000u);
        return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (magnitude),
                                                     _mm512_and_si512 (_mm512_castps_si512 (sign), signBit)));
    }
};

#include "nam/SimdFunctions.inl"

#pragma GCC pop_options
} // namespace sixteenLanes

using Quotient = eightLanes::Quotient;
using WideQuotient = sixteenLanes::Quotient;

// Both widths under one set of names, told apart by their argument types.
using eightLanes::exp, sixteenLanes::exp, eightLanes::tanh, sixteenLanes::tanh;
using eightLanes::sigmoid, sixteenLanes::sigmoid;
using eightLanes::tanhRationalQuotient, sixteenLanes::tanhRationalQuotient;
using eightLanes::fastTanhQuotient, sixteenLanes::fastTanhQuotient;
using eightLanes::tanhRational, sixteenLanes::tanhRational, eightLanes::fastTanh, sixteenLanes::fastTanh;

} // namespace nam::simd

#endif
