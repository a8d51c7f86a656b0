// The element-wise functions, written once for the vector width of `Ops` (and
// its `Vec`). Simd.h includes this once per width, each time under that width's
// target, so both widths run the same operations in the same order and give the
// same bits.

/** A quotient of the rational tanh forms, the numerator times a factor. */
struct Quotient
{
    Vec numerator, denominator;
};

/** tanh (x) = bounded p / q. */
struct RationalTerms
{
    Vec bounded, p, q;
};

// exp (x) for x in [-88, 88]: x = n ln 2 + r, e^r by the classic degree-6 polynomial.
inline Vec exp (Vec x) noexcept
{
    // Bound first in each pair, so a NaN passes through.
    x = Ops::min (Ops::set (88.0f), Ops::max (Ops::set (-88.0f), x));
    const Vec n = Ops::roundToNearest (Ops::mul (x, Ops::set (1.44269504088896341f)));
    Vec r = Ops::fnmadd (n, Ops::set (0.693359375f), x);
    r = Ops::fnmadd (n, Ops::set (-2.12194440e-4f), r);

    Vec p = Ops::set (1.9875691500e-4f);
    p = Ops::fmadd (p, r, Ops::set (1.3981999507e-3f));
    p = Ops::fmadd (p, r, Ops::set (8.3334519073e-3f));
    p = Ops::fmadd (p, r, Ops::set (4.1665795894e-2f));
    p = Ops::fmadd (p, r, Ops::set (1.6666665459e-1f));
    p = Ops::fmadd (p, r, Ops::set (5.0000001201e-1f));
    p = Ops::fmadd (p, Ops::mul (r, r), Ops::add (r, Ops::set (1.0f)));

    return Ops::mul (p, Ops::powerOfTwo (n));
}

// Small |x|: the Taylor series to x^15; otherwise 1 - 2 / (e^2|x| + 1). Sign restored at the end.
inline Vec tanh (Vec x) noexcept
{
    // min (9, |x|) keeps a NaN; its sign comes back from x.
    const Vec ax = Ops::min (Ops::set (9.0f), Ops::abs (x));
    const Vec x2 = Ops::mul (ax, ax);

    Vec p = Ops::set (-929569.0f / 638512875.0f);
    p = Ops::fmadd (p, x2, Ops::set (21844.0f / 6081075.0f));
    p = Ops::fmadd (p, x2, Ops::set (-1382.0f / 155925.0f));
    p = Ops::fmadd (p, x2, Ops::set (62.0f / 2835.0f));
    p = Ops::fmadd (p, x2, Ops::set (-17.0f / 315.0f));
    p = Ops::fmadd (p, x2, Ops::set (2.0f / 15.0f));
    p = Ops::fmadd (p, x2, Ops::set (-1.0f / 3.0f));
    const Vec small = Ops::fmadd (Ops::mul (p, x2), ax, ax);

    const Vec e = exp (Ops::add (ax, ax));
    const Vec large = Ops::sub (Ops::set (1.0f), Ops::div (Ops::set (2.0f), Ops::add (e, Ops::set (1.0f))));

    return Ops::withSignOf (Ops::selectBelow (ax, Ops::set (0.5f), small, large), x);
}

inline Vec sigmoid (Vec x) noexcept
{
    const Vec one = Ops::set (1.0f);
    return Ops::div (one, Ops::add (one, exp (Ops::sub (Ops::zero(), x))));
}

/** tanh as a rational function of x^2 (fitted to tanh (x) / x on |x| <= 9 and
    evaluated in Estrin's scheme). Within 3.3e-7 of tanh over every float, and
    much shorter from input to result than the exp-based form, which matters
    where each call waits on the last (a recurrent cell). The bound applies to
    x^2 and to x side by side, so that x^2 does not wait for it. */
inline RationalTerms tanhRationalTerms (Vec x) noexcept
{
    const Vec limit = Ops::set (9.0f);
    const Vec bounded = Ops::min (limit, Ops::max (Ops::sub (Ops::zero(), limit), x));
    const Vec t = Ops::min (Ops::set (81.0f), Ops::mul (x, x));
    const Vec t2 = Ops::mul (t, t), t4 = Ops::mul (t2, t2);

    const Vec p01 = Ops::fmadd (Ops::set (0.13084007453440817f), t, Ops::set (0.99999999338354509f));
    const Vec p23 = Ops::fmadd (Ops::set (1.11542789527137e-5f), t, Ops::set (0.003103953299496827f));
    const Vec p45 = Ops::fmadd (Ops::set (5.2778986812498059e-11f), t, Ops::set (-2.0225114088886938e-8f));
    const Vec p46 = Ops::fmadd (Ops::set (-8.4885931478865666e-14f), t2, p45);
    const Vec p = Ops::fmadd (p46, t4, Ops::fmadd (p23, t2, p01));

    const Vec q01 = Ops::fmadd (Ops::set (0.46417334553397652f), t, Ops::set (1.0f));
    const Vec q23 = Ops::fmadd (Ops::set (0.00025461410443139381f), t, Ops::set (0.024495166673272551f));
    return { bounded, p, Ops::fmadd (q23, t2, q01) };
}

/** The rational fast tanh of the activations, lane by lane. */
inline RationalTerms fastTanhTerms (Vec x) noexcept
{
    const Vec ax = Ops::abs (x);
    const Vec x2 = Ops::mul (x, x);
    const Vec a = Ops::set (2.45550750702956f);
    const Vec inner = Ops::fmadd (Ops::set (0.821226666969744f), ax, Ops::set (0.893229853513558f));
    const Vec d = Ops::set (2.44506634652299f);
    const Vec folded = Ops::abs (Ops::fmadd (Ops::mul (Ops::set (0.814642734961073f), x), ax, x));
    return { x, Ops::fmadd (inner, x2, Ops::fmadd (a, ax, a)), Ops::fmadd (Ops::add (d, x2), folded, d) };
}

/** factor tanh (x) as a quotient: a product folded into the numerator is off the
    path from input to result. */
inline Quotient quotient (const RationalTerms& r, Vec factor) noexcept
{
    return { Ops::mul (Ops::mul (factor, r.bounded), r.p), r.q };
}

/** factor tanh (x) + shift as a quotient: the shift costs one FMA in place of a
    product, so a sigmoid, (tanh (x / 2) + 1) / 2, comes out of the division. */
inline Quotient quotient (const RationalTerms& r, Vec factor, Vec shift) noexcept
{
    return { Ops::fmadd (Ops::mul (factor, r.bounded), r.p, Ops::mul (shift, r.q)), r.q };
}

inline Quotient tanhRationalQuotient (Vec x, Vec factor) noexcept { return quotient (tanhRationalTerms (x), factor); }
inline Quotient fastTanhQuotient (Vec x, Vec factor) noexcept { return quotient (fastTanhTerms (x), factor); }

inline Quotient tanhRationalQuotient (Vec x, Vec factor, Vec shift) noexcept
{
    return quotient (tanhRationalTerms (x), factor, shift);
}

inline Quotient fastTanhQuotient (Vec x, Vec factor, Vec shift) noexcept
{
    return quotient (fastTanhTerms (x), factor, shift);
}

inline Vec tanhRational (Vec x) noexcept
{
    const auto q = tanhRationalQuotient (x, Ops::set (1.0f));
    return Ops::div (q.numerator, q.denominator);
}

inline Vec fastTanh (Vec x) noexcept
{
    const auto q = fastTanhQuotient (x, Ops::set (1.0f));
    return Ops::div (q.numerator, q.denominator);
}
