#pragma once

// Element-wise float functions on eight lanes of AVX2 + FMA and sixteen of
// AVX-512, for the kernels that choose those paths at run time. Callers carry
// the same target attribute.

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define NAM_HAS_X86_DISPATCH 1
#endif

#if NAM_HAS_X86_DISPATCH

namespace nam::simd
{

// exp (x) for x in [-88, 88]: x = n ln 2 + r, e^r by the classic degree-6 polynomial.
__attribute__ ((target ("avx2,fma"))) inline __m256 exp (__m256 x) noexcept
{
    // Bound first in each pair, so a NaN passes through.
    x = _mm256_min_ps (_mm256_set1_ps (88.0f), _mm256_max_ps (_mm256_set1_ps (-88.0f), x));
    const __m256 n = _mm256_round_ps (_mm256_mul_ps (x, _mm256_set1_ps (1.44269504088896341f)),
                                      _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps (n, _mm256_set1_ps (0.693359375f), x);
    r = _mm256_fnmadd_ps (n, _mm256_set1_ps (-2.12194440e-4f), r);

    __m256 p = _mm256_set1_ps (1.9875691500e-4f);
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.3981999507e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (8.3334519073e-3f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (4.1665795894e-2f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (1.6666665459e-1f));
    p = _mm256_fmadd_ps (p, r, _mm256_set1_ps (5.0000001201e-1f));
    p = _mm256_fmadd_ps (p, _mm256_mul_ps (r, r), _mm256_add_ps (r, _mm256_set1_ps (1.0f)));

    const __m256i scale = _mm256_slli_epi32 (_mm256_add_epi32 (_mm256_cvtps_epi32 (n), _mm256_set1_epi32 (127)), 23);
    return _mm256_mul_ps (p, _mm256_castsi256_ps (scale));
}

// Small |x|: the Taylor series to x^15; otherwise 1 - 2 / (e^2|x| + 1). Sign restored at the end.
__attribute__ ((target ("avx2,fma"))) inline __m256 tanh (__m256 x) noexcept
{
    const __m256 signBit = _mm256_set1_ps (-0.0f);
    const __m256 ax = _mm256_min_ps (_mm256_set1_ps (9.0f), _mm256_andnot_ps (signBit, x));
    const __m256 x2 = _mm256_mul_ps (ax, ax);

    __m256 p = _mm256_set1_ps (-929569.0f / 638512875.0f);
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (21844.0f / 6081075.0f));
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (-1382.0f / 155925.0f));
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (62.0f / 2835.0f));
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (-17.0f / 315.0f));
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (2.0f / 15.0f));
    p = _mm256_fmadd_ps (p, x2, _mm256_set1_ps (-1.0f / 3.0f));
    const __m256 small = _mm256_fmadd_ps (_mm256_mul_ps (p, x2), ax, ax);

    const __m256 e = exp (_mm256_add_ps (ax, ax));
    const __m256 large = _mm256_sub_ps (_mm256_set1_ps (1.0f),
                                        _mm256_div_ps (_mm256_set1_ps (2.0f), _mm256_add_ps (e, _mm256_set1_ps (1.0f))));

    const __m256 result = _mm256_blendv_ps (large, small, _mm256_cmp_ps (ax, _mm256_set1_ps (0.5f), _CMP_LT_OQ));
    return _mm256_or_ps (result, _mm256_and_ps (x, signBit));
}

__attribute__ ((target ("avx2,fma"))) inline __m256 sigmoid (__m256 x) noexcept
{
    const __m256 one = _mm256_set1_ps (1.0f);
    return _mm256_div_ps (one, _mm256_add_ps (one, exp (_mm256_sub_ps (_mm256_setzero_ps(), x))));
}

/** tanh (x) as numerator / denominator, the numerator times `factor` (a product
    folded into the numerator is off the path from input to result). */
struct Quotient
{
    __m256 numerator, denominator;
};

/** tanh as a rational function of x^2 (fitted to tanh (x) / x on |x| <= 9 and
    evaluated in Estrin's scheme). Within 3.3e-7 of tanh over every float, and
    much shorter from input to result than the exp-based form, which matters
    where each call waits on the last (a recurrent cell). The bound applies to
    x^2 and to x side by side, so that x^2 does not wait for it. */
struct RationalTerms
{
    __m256 bounded, p, q;  // tanh (x) = bounded p / q
};

__attribute__ ((target ("avx2,fma"))) inline RationalTerms tanhRationalTerms (__m256 x) noexcept
{
    const __m256 limit = _mm256_set1_ps (9.0f);
    const __m256 bounded = _mm256_min_ps (limit, _mm256_max_ps (_mm256_sub_ps (_mm256_setzero_ps(), limit), x));
    const __m256 t = _mm256_min_ps (_mm256_set1_ps (81.0f), _mm256_mul_ps (x, x));
    const __m256 t2 = _mm256_mul_ps (t, t), t4 = _mm256_mul_ps (t2, t2);

    const __m256 p01 = _mm256_fmadd_ps (_mm256_set1_ps (0.13084007453440817f), t, _mm256_set1_ps (0.99999999338354509f));
    const __m256 p23 = _mm256_fmadd_ps (_mm256_set1_ps (1.11542789527137e-5f), t, _mm256_set1_ps (0.003103953299496827f));
    const __m256 p45 = _mm256_fmadd_ps (_mm256_set1_ps (5.2778986812498059e-11f), t, _mm256_set1_ps (-2.0225114088886938e-8f));
    const __m256 p46 = _mm256_fmadd_ps (_mm256_set1_ps (-8.4885931478865666e-14f), t2, p45);
    const __m256 p = _mm256_fmadd_ps (p46, t4, _mm256_fmadd_ps (p23, t2, p01));

    const __m256 q01 = _mm256_fmadd_ps (_mm256_set1_ps (0.46417334553397652f), t, _mm256_set1_ps (1.0f));
    const __m256 q23 = _mm256_fmadd_ps (_mm256_set1_ps (0.00025461410443139381f), t, _mm256_set1_ps (0.024495166673272551f));
    return { bounded, p, _mm256_fmadd_ps (q23, t2, q01) };
}

__attribute__ ((target ("avx2,fma"))) inline Quotient quotient (const RationalTerms& r, __m256 factor) noexcept
{
    return { _mm256_mul_ps (_mm256_mul_ps (factor, r.bounded), r.p), r.q };
}

/** factor tanh (x) + shift as a quotient: the shift costs one FMA in place of a
    product, so a sigmoid, (tanh (x / 2) + 1) / 2, comes out of the division. */
__attribute__ ((target ("avx2,fma"))) inline Quotient quotient (const RationalTerms& r, __m256 factor, __m256 shift) noexcept
{
    return { _mm256_fmadd_ps (_mm256_mul_ps (factor, r.bounded), r.p, _mm256_mul_ps (shift, r.q)), r.q };
}

__attribute__ ((target ("avx2,fma"))) inline Quotient tanhRationalQuotient (__m256 x, __m256 factor) noexcept
{
    return quotient (tanhRationalTerms (x), factor);
}

__attribute__ ((target ("avx2,fma"))) inline Quotient tanhRationalQuotient (__m256 x, __m256 factor, __m256 shift) noexcept
{
    return quotient (tanhRationalTerms (x), factor, shift);
}

__attribute__ ((target ("avx2,fma"))) inline __m256 tanhRational (__m256 x) noexcept
{
    const auto q = tanhRationalQuotient (x, _mm256_set1_ps (1.0f));
    return _mm256_div_ps (q.numerator, q.denominator);
}

/** 1 / (1 + e^-x) as 0.5 tanh (x / 2) + 0.5 on the rational tanh: within 1.7e-7. */
__attribute__ ((target ("avx2,fma"))) inline __m256 sigmoidRational (__m256 x) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    return _mm256_fmadd_ps (half, tanhRational (_mm256_mul_ps (half, x)), half);
}

/** The rational fast tanh of the activations, lane by lane: tanh (x) = x p / q. */
__attribute__ ((target ("avx2,fma"))) inline RationalTerms fastTanhTerms (__m256 x) noexcept
{
    const __m256 absMask = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 ax = _mm256_and_ps (x, absMask);
    const __m256 x2 = _mm256_mul_ps (x, x);
    const __m256 a = _mm256_set1_ps (2.45550750702956f);
    const __m256 inner = _mm256_fmadd_ps (_mm256_set1_ps (0.821226666969744f), ax, _mm256_set1_ps (0.893229853513558f));
    const __m256 d = _mm256_set1_ps (2.44506634652299f);
    const __m256 folded = _mm256_and_ps (_mm256_fmadd_ps (_mm256_mul_ps (_mm256_set1_ps (0.814642734961073f), x), ax, x), absMask);
    return { x, _mm256_fmadd_ps (inner, x2, _mm256_fmadd_ps (a, ax, a)), _mm256_fmadd_ps (_mm256_add_ps (d, x2), folded, d) };
}

__attribute__ ((target ("avx2,fma"))) inline Quotient fastTanhQuotient (__m256 x, __m256 factor) noexcept
{
    return quotient (fastTanhTerms (x), factor);
}

/** factor fastTanh (x) + shift as a quotient. */
__attribute__ ((target ("avx2,fma"))) inline Quotient fastTanhQuotient (__m256 x, __m256 factor, __m256 shift) noexcept
{
    return quotient (fastTanhTerms (x), factor, shift);
}

__attribute__ ((target ("avx2,fma"))) inline __m256 fastTanh (__m256 x) noexcept
{
    const auto q = fastTanhQuotient (x, _mm256_set1_ps (1.0f));
    return _mm256_div_ps (q.numerator, q.denominator);
}

/** 0.5 (fastTanh (x / 2) + 1). */
__attribute__ ((target ("avx2,fma"))) inline __m256 fastSigmoid (__m256 x) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    return _mm256_fmadd_ps (half, fastTanh (_mm256_mul_ps (x, half)), half);
}


// The same functions on sixteen lanes of AVX-512, operation for operation, so
// that both widths give the same bits.
#define NAM_AVX512_TARGET __attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma")))

NAM_AVX512_TARGET inline __m512 exp (__m512 x) noexcept
{
    x = _mm512_min_ps (_mm512_set1_ps (88.0f), _mm512_max_ps (_mm512_set1_ps (-88.0f), x));
    const __m512 n = _mm512_roundscale_ps (_mm512_mul_ps (x, _mm512_set1_ps (1.44269504088896341f)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m512 r = _mm512_fnmadd_ps (n, _mm512_set1_ps (0.693359375f), x);
    r = _mm512_fnmadd_ps (n, _mm512_set1_ps (-2.12194440e-4f), r);

    __m512 p = _mm512_set1_ps (1.9875691500e-4f);
    p = _mm512_fmadd_ps (p, r, _mm512_set1_ps (1.3981999507e-3f));
    p = _mm512_fmadd_ps (p, r, _mm512_set1_ps (8.3334519073e-3f));
    p = _mm512_fmadd_ps (p, r, _mm512_set1_ps (4.1665795894e-2f));
    p = _mm512_fmadd_ps (p, r, _mm512_set1_ps (1.6666665459e-1f));
    p = _mm512_fmadd_ps (p, r, _mm512_set1_ps (5.0000001201e-1f));
    p = _mm512_fmadd_ps (p, _mm512_mul_ps (r, r), _mm512_add_ps (r, _mm512_set1_ps (1.0f)));

    const __m512i scale = _mm512_slli_epi32 (_mm512_add_epi32 (_mm512_cvtps_epi32 (n), _mm512_set1_epi32 (127)), 23);
    return _mm512_mul_ps (p, _mm512_castsi512_ps (scale));
}

NAM_AVX512_TARGET inline __m512 tanh (__m512 x) noexcept
{
    const __m512i signBit = _mm512_set1_epi32 ((int) 0x80000000u);
    const __m512 ax = _mm512_min_ps (_mm512_set1_ps (9.0f), _mm512_abs_ps (x));
    const __m512 x2 = _mm512_mul_ps (ax, ax);

    __m512 p = _mm512_set1_ps (-929569.0f / 638512875.0f);
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (21844.0f / 6081075.0f));
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (-1382.0f / 155925.0f));
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (62.0f / 2835.0f));
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (-17.0f / 315.0f));
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (2.0f / 15.0f));
    p = _mm512_fmadd_ps (p, x2, _mm512_set1_ps (-1.0f / 3.0f));
    const __m512 small = _mm512_fmadd_ps (_mm512_mul_ps (p, x2), ax, ax);

    const __m512 e = exp (_mm512_add_ps (ax, ax));
    const __m512 large = _mm512_sub_ps (_mm512_set1_ps (1.0f),
                                        _mm512_div_ps (_mm512_set1_ps (2.0f), _mm512_add_ps (e, _mm512_set1_ps (1.0f))));

    const __m512 result = _mm512_mask_blend_ps (_mm512_cmp_ps_mask (ax, _mm512_set1_ps (0.5f), _CMP_LT_OQ), large, small);
    // |x| above was min (9, |x|), which keeps a NaN; its sign comes back from x.
    return _mm512_castsi512_ps (_mm512_or_si512 (_mm512_castps_si512 (result),
                                                 _mm512_and_si512 (_mm512_castps_si512 (x), signBit)));
}

NAM_AVX512_TARGET inline __m512 sigmoid (__m512 x) noexcept
{
    const __m512 one = _mm512_set1_ps (1.0f);
    return _mm512_div_ps (one, _mm512_add_ps (one, exp (_mm512_sub_ps (_mm512_setzero_ps(), x))));
}

/** The rational tanh quotients on sixteen lanes. */
struct WideQuotient
{
    __m512 numerator, denominator;
};

struct WideRationalTerms
{
    __m512 bounded, p, q;
};

NAM_AVX512_TARGET inline WideRationalTerms tanhRationalTerms (__m512 x) noexcept
{
    const __m512 limit = _mm512_set1_ps (9.0f);
    const __m512 bounded = _mm512_min_ps (limit, _mm512_max_ps (_mm512_sub_ps (_mm512_setzero_ps(), limit), x));
    const __m512 t = _mm512_min_ps (_mm512_set1_ps (81.0f), _mm512_mul_ps (x, x));
    const __m512 t2 = _mm512_mul_ps (t, t), t4 = _mm512_mul_ps (t2, t2);

    const __m512 p01 = _mm512_fmadd_ps (_mm512_set1_ps (0.13084007453440817f), t, _mm512_set1_ps (0.99999999338354509f));
    const __m512 p23 = _mm512_fmadd_ps (_mm512_set1_ps (1.11542789527137e-5f), t, _mm512_set1_ps (0.003103953299496827f));
    const __m512 p45 = _mm512_fmadd_ps (_mm512_set1_ps (5.2778986812498059e-11f), t, _mm512_set1_ps (-2.0225114088886938e-8f));
    const __m512 p46 = _mm512_fmadd_ps (_mm512_set1_ps (-8.4885931478865666e-14f), t2, p45);
    const __m512 p = _mm512_fmadd_ps (p46, t4, _mm512_fmadd_ps (p23, t2, p01));

    const __m512 q01 = _mm512_fmadd_ps (_mm512_set1_ps (0.46417334553397652f), t, _mm512_set1_ps (1.0f));
    const __m512 q23 = _mm512_fmadd_ps (_mm512_set1_ps (0.00025461410443139381f), t, _mm512_set1_ps (0.024495166673272551f));
    return { bounded, p, _mm512_fmadd_ps (q23, t2, q01) };
}

NAM_AVX512_TARGET inline WideRationalTerms fastTanhTerms (__m512 x) noexcept
{
    const __m512 ax = _mm512_abs_ps (x);
    const __m512 x2 = _mm512_mul_ps (x, x);
    const __m512 a = _mm512_set1_ps (2.45550750702956f);
    const __m512 inner = _mm512_fmadd_ps (_mm512_set1_ps (0.821226666969744f), ax, _mm512_set1_ps (0.893229853513558f));
    const __m512 d = _mm512_set1_ps (2.44506634652299f);
    const __m512 folded = _mm512_abs_ps (_mm512_fmadd_ps (_mm512_mul_ps (_mm512_set1_ps (0.814642734961073f), x), ax, x));
    return { x, _mm512_fmadd_ps (inner, x2, _mm512_fmadd_ps (a, ax, a)), _mm512_fmadd_ps (_mm512_add_ps (d, x2), folded, d) };
}

NAM_AVX512_TARGET inline WideQuotient quotient (const WideRationalTerms& r, __m512 factor) noexcept
{
    return { _mm512_mul_ps (_mm512_mul_ps (factor, r.bounded), r.p), r.q };
}

NAM_AVX512_TARGET inline WideQuotient quotient (const WideRationalTerms& r, __m512 factor, __m512 shift) noexcept
{
    return { _mm512_fmadd_ps (_mm512_mul_ps (factor, r.bounded), r.p, _mm512_mul_ps (shift, r.q)), r.q };
}

NAM_AVX512_TARGET inline WideQuotient tanhRationalQuotient (__m512 x, __m512 factor) noexcept
{
    return quotient (tanhRationalTerms (x), factor);
}

/** factor tanh (x) + shift, as for eight lanes. */
NAM_AVX512_TARGET inline WideQuotient tanhRationalQuotient (__m512 x, __m512 factor, __m512 shift) noexcept
{
    return quotient (tanhRationalTerms (x), factor, shift);
}

NAM_AVX512_TARGET inline WideQuotient fastTanhQuotient (__m512 x, __m512 factor) noexcept
{
    return quotient (fastTanhTerms (x), factor);
}

NAM_AVX512_TARGET inline WideQuotient fastTanhQuotient (__m512 x, __m512 factor, __m512 shift) noexcept
{
    return quotient (fastTanhTerms (x), factor, shift);
}

} // namespace nam::simd

#endif
