/*
 * Renders simulated cabinets and checks them on three levels: whole impulse responses, the
 * geometry and box formulas behind one frequency bin, and the pair renderer that mixes, equalises
 * and caches microphone takes. Most tests build a baseline from a small helper at the top, change
 * one setting and compare the two results. Exact comparison is used where the renderer must
 * reproduce a value bit for bit, and a tolerance where rounding is expected. Cache behaviour is
 * observed through renderCount, so those tests depend on the order of their calls on one renderer.
 */
#include "cabinet/cabir/CabCatalog.h"
#include "cabinet/cabir/CabDescription.h"
#include "cabinet/EmbeddedResources.h"
#include "cabinet/cabir/synth/BinResponse.h"
#include "cabinet/cabir/synth/PairRenderer.h"
#include "cabinet/cabir/synth/Render.h"
#include "cabinet/ir/IrReader.h"
#include "cabinet/ir/RenderedIrWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

using namespace cabir::synth;
using tamsvik::CabCatalog;

namespace
{
    // Sample rate of every render here. It turns times into the sample counts asserted below: 100
    // ms is 4800 samples and 2 ms is 96.
    constexpr double rate = 48000.0;

    // Extra keys overwrite the two defaults because they are assigned after them, so passing
    // mode_count "0" replaces the "4" and does not add a second entry.
    Cab oneDriver (std::initializer_list<std::pair<const std::string, std::string>> extra = {})
    {
        KeyMap keys { { "driver_xy", "0/0" }, { "mode_count", "4" } };
        for (auto& [k, v] : extra)
            keys[k] = v;
        return cabFromKeys (keys);
    }

    // Largest magnitude, or 0 for an empty vector. A NaN never compares greater, so std::max skips
    // it here; a caller that cares about NaN has to test for it separately.
    float peakOf (const std::vector<float>& x)
    {
        float peak = 0.0f;
        for (auto v : x)
            peak = std::max (peak, std::fabs (v));
        return peak;
    }

    // Position of the largest magnitude. The strict comparison keeps the first of several equal
    // peaks, and an empty vector gives 0.
    size_t peakIndex (const std::vector<float>& x)
    {
        size_t best = 0;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::fabs (x[i]) > std::fabs (x[best]))
                best = i;
        return best;
    }

    // One microphone on a bass box; everything not set here stays at the defaults of State.
    cabir::State bassState()
    {
        cabir::State s;
        s.box = "1x12-round";
        s.mic_a.model = "md421";
        return s;
    }

    // Adds a second microphone at 0.3 m, so that the two takes differ in both model and distance.
    cabir::State pairState()
    {
        auto s = bassState();
        s.mic_b.on = true;
        s.mic_b.model = "u87";
        s.mic_b.distance = 0.3;
        return s;
    }

    // Returns a reference and not a copy, because the renderer's cache tells one table object from
    // another even when their contents are equal.
    const Table& bassTable() { return CabCatalog::helpFor (1); }
}

//==============================================================================
struct LengthCase
{
    const char* name;
    const char* lengthMs;
    const char* fadeMs;
    // Size passed to render, against the length expected back. In these cases the result is the
    // smaller of requested and length_ms times 48.
    size_t requested;
    size_t samples;
};

class RenderLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P (RenderLength, CutsAndFadesToTheDescribedLength)
{
    const auto& c = GetParam();
    const auto ir = render (oneDriver ({ { "length_ms", c.lengthMs }, { "tail_fade_ms", c.fadeMs } }), c.requested, 1);
    ASSERT_EQ (ir.size(), c.samples) << c.name;

    // The same take without a fade shows the window: 1 before the last F samples,
    // then a raised cosine down towards 0.
    const auto open = render (oneDriver ({ { "length_ms", c.lengthMs }, { "tail_fade_ms", "0" } }), c.requested, 1);
    ASSERT_EQ (open.size(), ir.size());
    // 30 ms gives 1440 samples, so a response of 9600 must match the open one exactly in its first
    // 8160. With a fade of 0 the first loop covers everything and the second, which divides by
    // fade, never runs.
    const auto fade = (size_t) std::lround (rate * std::atof (c.fadeMs) / 1000.0);
    const auto n = ir.size();
    for (size_t i = 0; i < n - fade; ++i)
        ASSERT_EQ (ir[i], open[i]) << c.name << " at " << i;
    for (size_t i = n - fade; i < n; ++i)
    {
        // The angle is 0 at the first faded sample, where the weight is 1. At the last it is pi
        // times 1439/1440 for a 30 ms fade, which leaves about 1.2e-6, so the window comes close
        // to 0 without reaching it. Adding fade before subtracting n keeps the unsigned sum from
        // wrapping.
        const double w = 0.5 + 0.5 * std::cos ((double) (i + fade - n) * 3.14159265358979323846 / (double) fade);
        // The tolerance scales with the sample, and its small constant part covers samples at or
        // near zero.
        ASSERT_NEAR (ir[i], open[i] * w, 1e-15 + 1e-12 * std::fabs (open[i])) << c.name << " at " << i;
    }
}

// 200 ms is 9600 samples: it fits into 16384 but is cut to 8192 in the second case. 1000 ms would
// be 48000 and is cut to 16384, as this cabinet has no room to extend it.
INSTANTIATE_TEST_SUITE_P (CabRender, RenderLength, ::testing::Values (
    LengthCase { "defaults at 16384", "200", "30", 16384, 9600 },
    LengthCase { "defaults at 8192", "200", "30", 8192, 8192 },
    LengthCase { "longer than the spectrum", "1000", "30", 16384, 16384 },
    LengthCase { "no fade", "100", "0", 8192, 4800 }));

TEST (CabRender, ResponsesHaveTheShapeOfTheirBoxes)
{
    // Renders one cabinet and returns a function that gives its level in dB at a frequency. The
    // copy needs a response of at most 16384 samples; whatever is shorter stays padded with zeros.
    // The returned lambda holds x by value, since the local vector is gone once levelsOf returns.
    const auto levelsOf = [] (int kind, const char* box, const char* mic)
    {
        MicTake take;
        take.model = mic;
        const auto ir = render (cabOf (CabCatalog::helpFor (kind), box, take, rate), 16384);
        std::vector<Complex> x (16384);
        std::copy (ir.begin(), ir.end(), x.begin());
        fft (x, false);
        // Bins are 48000 / 16384, or about 2.93 Hz, apart. 250 Hz falls on 85.33 and reads bin 85,
        // and 3500 Hz on 1194.67 and reads bin 1195.
        return [x] (double f) { return 20.0 * std::log10 (std::abs (x[(size_t) std::lround (f * 16384.0 / rate)])); };
    };

    // A closed guitar 4x12: little below 80 Hz, a presence rise, no output above the cone's break-up.
    const auto guitar = levelsOf (2, "4x12-closed", "sm57");
    EXPECT_LT (guitar (50.0), guitar (250.0) - 15.0);
    EXPECT_GT (guitar (3500.0), guitar (1000.0));
    EXPECT_LT (guitar (12000.0), guitar (3500.0) - 25.0);

    // A bass 8x10 reaches far lower, and its top falls away earlier.
    const auto bass = levelsOf (1, "8x10-classic", "re20");
    EXPECT_GT (bass (50.0), bass (250.0) - 15.0);
    // This compares two separate renders without levelling them first, so it also depends on their
    // absolute scale. The other expectations compare levels within one response.
    EXPECT_GT (bass (50.0), guitar (50.0) + 10.0);
    EXPECT_LT (bass (8000.0), bass (250.0) - 25.0);
}

// With no driver the result keeps the full requested size and is not trimmed to a described
// length, and each sample is exactly zero.
TEST (CabRender, WithoutDriversGivesZeros)
{
    const auto ir = render (cabFromKeys ({}), 8192);
    EXPECT_EQ (ir, std::vector<double> (8192, 0.0));
}

// 65536 is the first power of two that holds 52,800 samples, as 32768 is too small. The returned
// response is still cut to the described 48,000.
TEST (CabRender, RoomTailExtendsTheSpectrum)
{
    // 1000 ms of room needs 52,800 samples: the spectrum grows from 16384 to 65536.
    const auto ir = render (oneDriver ({ { "length_ms", "1000" }, { "room_width_m", "4" }, { "room_length_m", "5" },
                                         { "room_height_m", "2.5" }, { "mode_count", "0" } }), 16384, 4);
    EXPECT_EQ (ir.size(), 48000u);
    for (auto v : ir)
        ASSERT_TRUE (std::isfinite (v));

    // A length of 8192 is never extended.
    EXPECT_EQ (render (oneDriver ({ { "length_ms", "1000" }, { "room_width_m", "4" }, { "room_length_m", "5" },
                                    { "room_height_m", "2.5" }, { "mode_count", "0" } }), 8192, 4).size(), 8192u);
}

// Vectors of doubles are compared exactly, so splitting the bins among tasks must not change the
// order of any floating-point sum. Work that is accumulated per task and added up afterwards could
// break this.
TEST (CabRenderThreads, IdenticalOnOneTwoAndFourTasks)
{
    MicTake take;
    take.model = "md421";
    take.x = 0.3;
    const auto cab = cabOf (CabCatalog::helpFor (2), "2x12-open", take, rate);
    const auto one = render (cab, 8192, 1);
    EXPECT_EQ (render (cab, 8192, 2), one);
    EXPECT_EQ (render (cab, 8192, 4), one);
    EXPECT_EQ (render (cab, 8192, 3), one);
}

// Bins run from 1 to count, and bin 0 must stay untouched. Each callback writes its own element
// without a lock, which is valid only as long as no bin is handed to two tasks. The pairs include
// more tasks than bins, such as 8 tasks for 1 bin.
TEST (CabRenderThreads, ForEachBinCoversEveryBinOnce)
{
    for (int tasks : { 1, 2, 3, 4, 8 })
        for (size_t count : { 1, 5, 4096 })
        {
            std::vector<int> hits (count + 1, 0);
            forEachBin (count, [&] (size_t k) { hits[k] += 1; }, tasks);
            EXPECT_EQ (hits[0], 0);
            EXPECT_EQ (std::count (hits.begin() + 1, hits.end(), 1), (long) count) << tasks << " tasks, " << count;
        }
    EXPECT_GE (renderTaskCount(), 1);
    EXPECT_LE (renderTaskCount(), 4);
}

//==============================================================================
TEST (CabModel, MicrophoneGeometry)
{
    auto cab = oneDriver();
    // A zero offset puts the microphone in front of the centre, so the tilt alone decides the
    // axis: sin 30° gives the 0.5 in x and cos 30° the 0.866 in z.
    cab.mic_offset = { 0.0, 0.0 };
    cab.mic_axis_tilt_deg = 30.0;
    const auto [position, axis] = microphoneOf (cab);
    EXPECT_EQ (position.z, cab.mic_distance_m);
    EXPECT_NEAR (axis.x, -0.5, 1e-12);   // leans towards -x with a tilt and no offset
    EXPECT_NEAR (axis.z, -std::cos (30.0 * 3.14159265358979323846 / 180.0), 1e-12);

    // Cardioid on axis: 1 + p; at 180 degrees: 0.5 - 0.5 (1 + p); no off-axis loss below 1 kHz.
    const Vec3 down { 0.0, 0.0, -1.0 };
    const auto onAxis = micResponse (cab, down, { 0.0, 0.0, -0.5 }, 500.0);
    const auto behind = micResponse (cab, down, { 0.0, 0.0, 0.5 }, 500.0);
    // Front and back are added as complex values before the magnitude is taken. What the proximity
    // effect adds in front it takes away behind, so the sum must be 1 whatever p is at this
    // distance.
    EXPECT_NEAR (std::abs (onAxis + behind), 1.0, 1e-12);
    cab.figure8 = true;
    // A source at right angles to the axis lies in the null of a figure-of-eight pattern.
    EXPECT_NEAR (std::abs (micResponse (cab, down, { 0.5, 0.0, 0.0 }, 500.0)), 0.0, 1e-12);
}

// Checks the port against the cone at frequencies below, near and above the tuning. The 42 in wb
// repeats the fb_hz key, and both have to change together.
TEST (CabModel, PortedBoxSumsToTheFourthOrderResponse)
{
    auto cab = oneDriver ({ { "alignment", "ported" }, { "ts", "40, 0.38, 180" }, { "fb_hz", "42" }, { "chamber", "120, 1, 1" } });
    const double pi = 3.14159265358979323846;
    for (double f : { 20.0, 45.0, 100.0, 400.0 })
    {
        const auto [cone, port] = boxResponse (cab, f);
        const auto s = std::complex<double> (0.0, 2.0 * pi * f);
        // A second call with the same input must give exactly the same cone response.
        const auto [c2, p2] = boxResponse (cab, f);
        EXPECT_EQ (cone, c2);
        // cone + port = s^4 / D(s): recover D from the cone response and compare.
        const double wb = 2.0 * pi * 42.0, ql = cab.port_loss_Q;
        // The cone is s²(s² + s·wb/ql + wb²) / D, so dividing that numerator by the cone yields D.
        // The sum can only reach s⁴ / D if the port contributes -s²(s·wb/ql + wb²) / D. The test
        // therefore fixes the port relative to the cone, not the cone itself.
        const auto den = s * s * (s * s + s * wb / ql + wb * wb) / cone;
        EXPECT_LT (std::abs ((cone + port) - s * s * s * s / den), 1e-9);
        (void) p2;
    }
}

TEST (CabModel, RoomImagesAndFloor)
{
    auto cab = oneDriver ({ { "room_width_m", "4" }, { "room_length_m", "5" }, { "room_height_m", "2.5" } });
    const auto images = roomImages (cab, -0.3, 0.0, 0.0, 0.0, 1);
    for (auto& image : images)
    {
        EXPECT_LE (image.order + image.floorCount, 2);
        // If the list held this image too, the floor reflection would be counted twice.
        EXPECT_FALSE (image.order == 0 && image.floorCount == 1);   // the floor image alone is left to the floor
    }
    EXPECT_FALSE (images.empty());

    // Without a room there is one image, and a floor_reflection adds a second. The room tail table
    // stays empty, so code that reads it has to allow for that.
    EXPECT_EQ (BinContext (oneDriver(), 256).imageCount, 1);
    EXPECT_EQ (BinContext (oneDriver ({ { "floor_reflection", "0.9" } }), 256).imageCount, 2);
    EXPECT_TRUE (BinContext (oneDriver(), 256).roomTailLow.empty());
}

TEST (CabModel, OpenBackDropsTheDepthResonance)
{
    // c / 2D is 428.75 Hz for a depth of 0.4 m; a cavity mode within 8 % of it
    // is left out by a fully open back only.
    const auto binAt = [] (const char* alignment, const char* modes)
    {
        // The depth of 0.4 m is the third number of the baffle. 8 % of 428.75 Hz is 34.3 Hz, so
        // the window reaches from about 394 to 463 Hz: 430 lies inside it and 500 outside.
        const auto cab = oneDriver ({ { "alignment", alignment }, { "cavity_modes", modes }, { "baffle", "0.6, 0.6, 0.4" } });
        BinContext context (cab, 4096);
        // 430 Hz falls on 36.7 and rounds to bin 37, at about 433.6 Hz.
        const auto k = (size_t) std::lround (430.0 * 4096 / rate);
        // Fills only this bin of the context's spectrum, so it has to run before the value is
        // read.
        binResponse (context, k);
        return context.spectrum[k];
    };

    // Exact equality shows that the mode is left out altogether; one that was merely damped would
    // still change the last digits.
    EXPECT_EQ (binAt ("open", "430/5/0.5"), binAt ("open", "none"));
    EXPECT_NE (binAt ("half", "430/5/0.5"), binAt ("half", "none"));
    EXPECT_NE (binAt ("sealed", "430/5/0.5"), binAt ("sealed", "none"));
    EXPECT_NE (binAt ("open", "500/5/0.5"), binAt ("open", "none"));
}

// J1 is an odd function, so the value at -1 is the negated value at 1. The shares at the ends are
// compared exactly because no rounding is allowed there.
TEST (CabModel, BesselAndShares)
{
    EXPECT_NEAR (besselJ1 (1.0), 0.4400505857, 1e-8);
    EXPECT_NEAR (besselJ1 (10.0), 0.0434727462, 1e-7);
    EXPECT_NEAR (besselJ1 (-1.0), -0.4400505857, 1e-8);
    EXPECT_EQ (rearShare (1.0, 0.3), 1.0);
    EXPECT_EQ (rearShare (0.0, 1.0), 0.5);
}

//==============================================================================
TEST (PairRenderer, SingleMicrophonePeaksAtHalf)
{
    PairRenderer renderer;
    const auto parts = renderer.renderFiltered (bassTable(), "1x12-round", pairOf (bassState()), 8192, rate);
    EXPECT_EQ (parts.mix.size(), 4800u);   // the table's 100 ms
    // The mix is scaled until its peak is exactly 0.5. With one microphone there is nothing to
    // blend, so the separate takes stay empty.
    EXPECT_EQ (peakOf (parts.mix), 0.5f);
    EXPECT_TRUE (parts.a.empty());
    EXPECT_TRUE (parts.b.empty());
    EXPECT_EQ (renderer.renderCount(), 1);
}

// When A is off, B moves into the first slot and the blend becomes 0. The result must equal a
// state in which B's settings were given to A from the start.
TEST (PairRenderer, MicrophoneAOffRendersBAsTheSingleTake)
{
    auto s = pairState();
    s.mic_a.on = false;
    const auto pair = pairOf (s);
    EXPECT_EQ (pair.blend, 0.0);
    EXPECT_EQ (pair.a.model, "u87");

    auto single = bassState();
    single.mic_a = s.mic_b;
    single.mic_a.on = true;
    // Two renderers, so that the second result is computed and not taken from the cache of the
    // first.
    PairRenderer one, other;
    EXPECT_EQ (one.mixed (bassTable(), s.box, pair, 8192, rate).mix, other.mixed (bassTable(), s.box, pairOf (single), 8192, rate).mix);
}

struct CachedChange
{
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to only because they
    // capture nothing.
    void (*change) (cabir::State&);
    // Takes that the second call has to render anew, from 0 to 2.
    int extraRenders;
};

class PairRendererCache : public ::testing::TestWithParam<CachedChange> {};

TEST_P (PairRendererCache, RendersOnlyWhatChanged)
{
    PairRenderer renderer;
    auto s = pairState();
    // Fills the cache with both takes; the count of 2 is the base that extraRenders is added to.
    renderer.renderFiltered (bassTable(), s.box, pairOf (s), 8192, rate);
    ASSERT_EQ (renderer.renderCount(), 2);

    GetParam().change (s);
    const auto parts = renderer.renderFiltered (bassTable(), s.box, pairOf (s), 8192, rate);
    EXPECT_EQ (renderer.renderCount(), 2 + GetParam().extraRenders) << GetParam().name;
    EXPECT_EQ (peakOf (parts.mix), 0.5f) << GetParam().name;
}

// Blend, polarity, shift and equaliser act on finished takes and cost no render. A microphone
// setting affects its own take, while horn belongs to the box and affects both. Alignment costs
// one: only one of the two takes is rendered differently without it.
INSTANTIATE_TEST_SUITE_P (PairRenderer, PairRendererCache, ::testing::Values (
    CachedChange { "blend", [] (cabir::State& s) { s.blend = 0.8; }, 0 },
    CachedChange { "invert", [] (cabir::State& s) { s.invert = true; }, 0 },
    CachedChange { "shift", [] (cabir::State& s) { s.shift = 1.5; }, 0 },
    CachedChange { "equaliser", [] (cabir::State& s) { s.eq.on = true; s.eq.high_pass = 80; s.eq.bells[1].db = -4; }, 0 },
    CachedChange { "nothing", [] (cabir::State&) {}, 0 },
    CachedChange { "microphone b only", [] (cabir::State& s) { s.mic_b.x = 0.1; }, 1 },
    CachedChange { "microphone a only", [] (cabir::State& s) { s.mic_a.angle = 20; }, 1 },
    CachedChange { "the box setting of both", [] (cabir::State& s) { s.horn = false; }, 2 },
    CachedChange { "alignment", [] (cabir::State& s) { s.align = false; }, 1 }));

TEST (PairRenderer, AnotherTableEmptiesTheCache)
{
    PairRenderer renderer;
    // auto drops the reference, so this is a real copy with equal contents at another address. The
    // first call with it renders again and the second finds its take in the cache, which makes 2
    // renders for three calls.
    const auto copy = bassTable();
    const auto pair = pairOf (bassState());
    renderer.mixed (bassTable(), "1x12-round", pair, 8192, rate);
    renderer.mixed (copy, "1x12-round", pair, 8192, rate);
    renderer.mixed (copy, "1x12-round", pair, 8192, rate);
    EXPECT_EQ (renderer.renderCount(), 2);
}

// 2 ms at 48 kHz is 96 samples. A positive shift delays B and a negative one delays A, so neither
// take is ever moved forward, which would cut off its start.
TEST (PairRenderer, ShiftDelaysOneTakeBy96Samples)
{
    auto s = pairState();
    PairRenderer renderer;
    const auto still = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);

    s.shift = 2.0;
    const auto later = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);
    EXPECT_EQ (peakIndex (later.b), peakIndex (still.b) + 96);
    EXPECT_EQ (peakIndex (later.a), peakIndex (still.a));

    s.shift = -2.0;
    const auto earlier = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);
    EXPECT_EQ (peakIndex (earlier.a), peakIndex (still.a) + 96);
    EXPECT_EQ (peakIndex (earlier.b), peakIndex (still.b));
}

TEST (PairRenderer, AlignOffKeepsTheLaterMicrophonesDelay)
{
    auto s = pairState();
    s.mic_b.distance = 1.0;   // about 2.8 ms further than take a
    PairRenderer renderer;
    const auto aligned = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);
    s.align = false;
    const auto kept = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);

    // Converted before subtracting, since a negative difference of two size_t values would wrap to
    // a huge number.
    const auto lag = (double) peakIndex (kept.b) - (double) peakIndex (aligned.b);
    // 0.95 m of extra path at 343 m/s is about 133 samples. The margin of 12 allows for the peak
    // not sitting exactly at the arrival time.
    EXPECT_NEAR (lag, (1.0 - 0.05) / 343.0 * rate, 12.0);
    EXPECT_EQ (peakIndex (kept.a), peakIndex (aligned.a));
}

TEST (PairRenderer, InvertFlipsTakeB)
{
    auto s = pairState();
    PairRenderer renderer;
    const auto plain = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);
    s.invert = true;
    const auto inverted = renderer.mixed (bassTable(), s.box, pairOf (s), 8192, rate);
    // Signs are compared at the peak of B, where the sample is surely not zero. Take A is read at
    // the same index and must keep its sign.
    const auto i = peakIndex (plain.b);
    EXPECT_LT (plain.b[i] * inverted.b[i], 0.0f);
    EXPECT_GT (plain.a[i] * inverted.a[i], 0.0f);
}

TEST (PairRenderer, EqualiserSections)
{
    Pair::Eq eq;
    eq.on = true;
    eq.bells[0].db = 0.04;
    // A bell of 0.04 dB is too small to get a section.
    EXPECT_TRUE (designEq (eq, rate).empty());
    eq.on = false;
    eq.high_pass = 100;
    // The switch comes first: with the equaliser off, even a set high-pass yields nothing.
    EXPECT_TRUE (designEq (eq, rate).empty());

    eq.on = true;
    eq.high_pass_slope = 6;
    // 6 dB per octave takes one section, and above that each 12 dB takes one: 48 gives 4 and 24
    // gives 2. The tiny bell set earlier still adds none.
    EXPECT_EQ (designEq (eq, rate).size(), 1u);
    eq.high_pass_slope = 48;
    eq.low_pass = 8000;
    eq.low_pass_slope = 24;
    EXPECT_EQ (designEq (eq, rate).size(), 4u + 2u);
    eq.low_pass = 30000;   // above the limit: no low-pass
    eq.bells[2] = { 22000, 3, 1 };   // above the limit: no bell
    // Only the four high-pass sections are left.
    EXPECT_EQ (designEq (eq, rate).size(), 4u);

    // A Butterworth cascade is 3 dB down at its corner.
    const auto sections = designEq ({ true, 1000, 0, 24, 12, {} }, rate);
    // The sections run in series, so their complex responses multiply, starting from the neutral
    // 1. Half the power is 10·log10(0.5), or -3.01 dB.
    std::complex<double> h = 1.0;
    for (auto& b : sections)
        h *= b.responseAt (1000.0, rate);
    EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), -3.01, 0.05);
}

// With no section to apply, filtering must hand the mix through unchanged, without a second
// levelling that could alter its last bits.
TEST (PairRenderer, EqualiserOnWithoutSectionsKeepsTheMixedLevel)
{
    auto s = bassState();
    s.eq.on = true;
    PairRenderer renderer;
    const auto filtered = renderer.renderFiltered (bassTable(), s.box, pairOf (s), 8192, rate);
    PairRenderer plain;
    EXPECT_EQ (filtered.mix, plain.mixed (bassTable(), s.box, pairOf (s), 8192, rate).mix);
    EXPECT_EQ (filtered.mixGain, 1.0f);
}

TEST (PairRenderer, FractionalDelayAndLevels)
{
    std::vector<double> click (100, 0.0);
    click[10] = 1.0;
    // The delay is given in seconds: 5 / rate moves the click by five samples, from index 10 to
    // 15.
    const auto moved = fractionalDelay (click, 5.0 / rate, rate);
    EXPECT_NEAR (moved[15], 1.0, 1e-9);
    EXPECT_NEAR (moved[10], 0.0, 1e-9);
    // 1e-13 s is far below a millionth of a sample, and the input must come back exactly.
    EXPECT_EQ (fractionalDelay (click, 1e-13, rate), click);

    EXPECT_GT (bandLevel (8192, rate, click), 0.0);
    EXPECT_GT (weightedEnergy (std::vector<float> (50, 0.1f), rate), 0.0);
}

// 1e300 written out in full has 301 digits before the point. The two takes differ only in the
// distance, which follows x in the key, so a key cut to a fixed length would be equal for both and
// the cache would return the wrong take.
TEST (PairRenderer, CacheKeyNeverCutsValues)
{
    MicTake take;
    take.x = 1e300;
    MicTake other = take;
    other.distance = 2e300;
    const auto key = cacheKey ("box", take, -1.0, 8192, rate);
    EXPECT_GT (key.size(), 300u);
    EXPECT_NE (key, cacheKey ("box", other, -1.0, 8192, rate));
    // Pins the exact text: empty strings still get their separators, so a value cannot slide into
    // its neighbour's place.
    EXPECT_EQ (cacheKey ("b", MicTake {}, -1.0, 16384, rate), "b|||||" "|0.000000|0.000000|0.050000|1|0.0000|0.0000|-1|-1|16384|48000|");
}

//==============================================================================
TEST (FactoryPresetsSlow, EveryPresetRenders)
{
    int rendered = 0;
    for (int kind : { 1, 2 })
    {
        const auto count = kind == 2 ? tamsvik::embedded::guitarCount : tamsvik::embedded::bassCount;
        // One renderer serves all presets of a kind, so its cache carries over from one preset to
        // the next.
        PairRenderer renderer;
        for (int i = 0; i < count; ++i)
        {
            const std::string file = kind == 2 ? tamsvik::embedded::guitarFiles[i] : tamsvik::embedded::bassFiles[i];
            if (file.find (".toml") == std::string::npos)
                continue;
            const auto state = tamsvik::CabDescription::parse (tamsvik::EmbeddedResources::fileText (kind, file));
            ASSERT_TRUE (state) << file;
            // The table is chosen by the preset's box and not by the kind of the list it came
            // from.
            const auto parts = renderer.renderFiltered (CabCatalog::helpFor (CabCatalog::kindOf (state->box)), state->box,
                                                        pairOf (*state), 8192, rate);
            ASSERT_FALSE (parts.mix.empty()) << file;
            // Tested apart from the peak, because peakOf passes over NaN.
            for (auto v : parts.mix)
                ASSERT_TRUE (std::isfinite (v)) << file;
            EXPECT_NEAR (peakOf (parts.mix), 0.5f, 1e-6f) << file;
            ++rendered;
        }
    }
    // Guards against presets that are silently skipped by the file name test or missing from the
    // lists; it has to be updated when the number of presets changes.
    EXPECT_EQ (rendered, 139);
}

TEST (PairRendererThreads, TwoJobsOnOneRendererTakeTurns)
{
    // Two cabinet jobs may call one renderer at once; each gets the result of its own pair.
    auto first = pairState();
    auto second = bassState();
    second.mic_a.x = 0.6;

    // Results computed without concurrency. They are compared exactly, so neither the order of the
    // two jobs nor what the other left in the cache may influence a result.
    PairRenderer reference;
    const auto firstAlone = reference.renderFiltered (bassTable(), first.box, pairOf (first), 8192, rate).mix;
    const auto secondAlone = reference.renderFiltered (bassTable(), second.box, pairOf (second), 8192, rate).mix;

    PairRenderer shared;
    std::vector<float> fromA, fromB;
    // Each thread writes only its own vector, and the vectors are read after both joins. The
    // renderer is the only thing they share and modify.
    std::thread a ([&] { fromA = shared.renderFiltered (bassTable(), first.box, pairOf (first), 8192, rate).mix; });
    std::thread b ([&] { fromB = shared.renderFiltered (bassTable(), second.box, pairOf (second), 8192, rate).mix; });
    a.join();
    b.join();
    EXPECT_EQ (fromA, firstAlone);
    EXPECT_EQ (fromB, secondAlone);
}

TEST (PairRenderer, RenderWritesAndReadsBackAsAWaveFile)
{
    auto s = pairState();
    s.eq.on = true;
    s.eq.low_pass = 9000;
    PairRenderer renderer;
    const auto parts = renderer.renderFiltered (bassTable(), s.box, pairOf (s), 8192, rate);

    const auto bytes = cabir::writeWav (parts.mix);
    tamsvik::DecodedIr decoded;
    juce::String error;
    ASSERT_TRUE (tamsvik::readIrFile (bytes.data(), bytes.size(), decoded, &error)) << error;
    EXPECT_EQ (decoded.rate, rate);
    ASSERT_EQ (decoded.samples.size(), parts.mix.size());
    // One step of a 24-bit sample is 1 / 8388608, so the round trip may be off by at most that.
    for (size_t i = 0; i < parts.mix.size(); ++i)
        ASSERT_NEAR (decoded.samples[i], parts.mix[i], 1.0 / 8388608.0) << i;
}
