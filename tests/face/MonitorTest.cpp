/*
 * Runs the monitor on two fake taps, the dry signal as tap 0 and the wet one as tap 1. A test sets
 * a mode, loads both taps with play, calls tick by hand and reads back the curves, the fade or the
 * repaint requests. The mode comes first, since it decides what a tick works on and starts the
 * curves afresh. A tick uses a block up, so play has to be called again before each tick that
 * should find new samples; leaving it out is how stale input is tested.
 */
#include "face/Monitor.h"
#include "face/Palette.h"

#include "support/AllocationGuard.h"

#include "face/PaintedImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tamsvik;
using face::Monitor;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** The two taps as a test sets them: blocks of any order and count, fresh until taken. */
struct FakeTaps : MonitorRecords
{
    struct Tap
    {
        // The buffer has the largest size whatever the count below claims, so a test can announce
        // a false count over real storage.
        std::vector<float> samples = std::vector<float> (Monitor::Analysis::largestSize, 0.0f);
        int order = 11, count = 2048;
        bool fresh = false;
    };
    std::array<Tap, 2> taps;
    double rate = 48000.0;
    std::array<std::atomic<float>, 64> scopeMin {}, scopeMax {};
    int takes = 0;

    double monitorRate() const noexcept override { return rate; }
    // Hands out a pointer into the fake's own buffer and leaves the block fresh; it stays on offer
    // until takeAnalysisBlock or copyTap clears the flag.
    AnalysisBlock analysisBlock (int tap) const noexcept override
    {
        const auto& t = taps[(size_t) tap];
        return { t.fresh, t.order, t.count, t.samples.data() };
    }
    void takeAnalysisBlock (int tap) noexcept override
    {
        taps[(size_t) tap].fresh = false;
        ++takes;
    }
    // Tap 0 alone decides whether there is anything to copy. On false both destinations are left
    // as they were; on true both taps are used up together.
    bool copyTap (float* dry, float* wet) noexcept override
    {
        if (! taps[0].fresh)
            return false;

        std::copy_n (taps[0].samples.begin(), tapSize, dry);
        std::copy_n (taps[1].samples.begin(), tapSize, wet);
        taps[0].fresh = taps[1].fresh = false;
        return true;
    }
    // The same two arrays are handed out twice, so one bad value in scopeMax reaches both pairs of
    // columns.
    ScopeColumns scope() const noexcept override { return { scopeMin.data(), scopeMax.data(), scopeMin.data(), scopeMax.data(), 64, 10, 200 }; }

    /** Both taps: a tone of the amplitude (the output twice as loud), made fresh. */
    void play (float amplitude, double hz = 1000.0, int order = 11, int count = 2048)
    {
        for (auto& t : taps)
        {
            // Doubling the amplitude adds 20 * log10 (2) = 6.02 dB, the gap the spectrum test
            // measures between the taps.
            const float a = &t == &taps[1] ? 2.0f * amplitude : amplitude;
            // Fills the whole buffer whatever count is announced. The rate is the divisor, so a
            // test with a bad rate sets its samples by hand.
            for (size_t i = 0; i < t.samples.size(); ++i)
                t.samples[i] = a * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate);
            t.order = order;
            t.count = count;
            t.fresh = true;
        }
    }
};

float peakHeld (const Monitor::Analysis& a)
{
    // Starting from the floor gives silence a defined peak.
    float peak = Monitor::Analysis::floorDb;
    for (int k = 0; k < a.getBins(); ++k)
        peak = std::max (peak, a.heldAt (k));
    return peak;
}
} // namespace

TEST (Monitor, ModesShowHideAndPaceTheScreen)
{
    FakeTaps taps;
    Monitor monitor (&taps);
    EXPECT_FALSE (monitor.isVisible());

    // Mode 0 comes last, so that hiding and stopping are tried on a monitor that was running and
    // not on one that never started.
    for (const auto& [mode, hz] : std::initializer_list<std::pair<int, int>> { { 1, 30 }, { 2, 60 }, { 3, 60 }, { 4, 60 }, { 5, 60 }, { 0, 0 } })
    {
        monitor.setMode (mode);
        EXPECT_EQ (monitor.isVisible(), mode != 0) << mode;
        EXPECT_EQ (monitor.tickRate(), hz) << mode;
        EXPECT_NEAR (monitor.ticksPerSecond(), hz, 2) << mode;
    }
}

TEST (Monitor, TheSpectrumTakesOnlyBlocksOfOrderElevenAndNeverReadsPastThem)
{
    FakeTaps taps;
    Monitor monitor (&taps);
    monitor.setMode (Monitor::spectrum);

    struct Case
    {
        int order, count;
        bool analysed;
    };
    // Order 11 means 2^11 = 2048 samples and is the one order accepted. A block of another order
    // is still taken, but counts as a stale tick. The last two cases keep the order and lie about
    // the count, which must neither reject the block nor steer how far it is read.
    for (const auto& c : { Case { 12, 4096, false }, { 10, 1024, false }, { 14, 16384, false }, { 11, 2048, true },
                           { 11, 1 << 30, true }, { 11, -5, true } })
    {
        SCOPED_TRACE (juce::String (c.order) + " / " + juce::String (c.count));
        Monitor fresh (&taps);
        fresh.setMode (Monitor::spectrum);
        taps.play (0.5f, 1000.0, c.order, c.count);
        fresh.tick (0.0);
        EXPECT_FALSE (taps.taps[0].fresh) << "a fresh block is always taken";
        EXPECT_EQ (fresh.analysis (0).getOrder(), 11);
        EXPECT_EQ (fresh.analysis (0).getStaleTicks(), c.analysed ? 0 : 1);

        // The peak is checked only where the count is true; for the false counts it is enough that
        // the block was accepted.
        if (c.count == 2048)
        {
            EXPECT_EQ (peakHeld (fresh.analysis (0)) > -20.0f, c.analysed);
        }
    }

    // A full-scale sine reads close to 0 dB at its bin; twice the level 6 dB more.
    taps.play (1.0f, 1500.0);
    // 1500 Hz falls exactly on a bin, 1500 * 2048 / 48000 = 64, so the tone's peak is not split
    // between two bins.
    monitor.tick (0.0);
    EXPECT_NEAR (peakHeld (monitor.analysis (0)), 0.0f, 1.5f);
    EXPECT_NEAR (peakHeld (monitor.analysis (1)) - peakHeld (monitor.analysis (0)), 6.02f, 0.1f);

    // Samples that are not numbers are silence, never NaN curves.
    std::fill (taps.taps[0].samples.begin(), taps.taps[0].samples.end(), notANumber);
    // The flag is set by hand because play would overwrite the NaN samples. The curve carries on
    // from the tick before, so a NaN let in once would stay in it.
    taps.taps[0].fresh = true;
    monitor.tick (0.0);
    for (int k = 0; k < monitor.analysis (0).getBins(); ++k)
        ASSERT_TRUE (std::isfinite (monitor.analysis (0).smoothedAt (k))) << k;
}

TEST (Monitor, SmoothingHoldingStaleDecayAndTheRebuildOnReset)
{
    FakeTaps taps;
    Monitor monitor (&taps);
    monitor.setMode (Monitor::spectrum);
    taps.play (0.5f, 1500.0);
    monitor.tick (0.0);
    const int bin = (int) std::lround (1500.0 * 2048.0 / 48000.0);
    const auto& dry = monitor.analysis (0);
    // The first block sets the smoothed and the held curve directly, with no rise from the floor;
    // both are compared with this value at the end.
    const float first = dry.smoothedAt (bin);

    // Silence moves the smoothed curve a quarter of the way; the held one falls 0.8 dB.
    taps.play (0.0f);
    monitor.tick (0.0);
    EXPECT_NEAR (dry.smoothedAt (bin), first + (Monitor::Analysis::floorDb - first) * 0.25f, 1e-3f);
    EXPECT_NEAR (dry.heldAt (bin), first - 0.8f, 1e-3f);

    const float settled = dry.smoothedAt (bin);
    // No play here, so these ticks find nothing fresh. The held curve goes on falling by 0.8 dB
    // each time: with the silent block before, that is 16 steps or 12.8 dB.
    for (int t = 1; t <= 15; ++t)
        monitor.tick (0.0);
    EXPECT_EQ (dry.getStaleTicks(), 15);
    EXPECT_FLOAT_EQ (dry.smoothedAt (bin), settled) << "fifteen stale ticks leave the smoothed curve";
    EXPECT_NEAR (dry.heldAt (bin), std::max (Monitor::Analysis::floorDb, first - 0.8f * 16.0f), 1e-3f);

    // The sixteenth stale tick is the first to move the smoothed curve, by 5 percent of what is
    // left to the floor.
    monitor.tick (0.0);
    EXPECT_EQ (dry.getStaleTicks(), 16);
    EXPECT_NEAR (dry.smoothedAt (bin), settled + (Monitor::Analysis::floorDb - settled) * 0.05f, 1e-3f);

    // After a mode change the next block starts the curves afresh.
    monitor.setMode (Monitor::spectrum);
    taps.play (0.5f, 1500.0);
    monitor.tick (0.0);
    EXPECT_FLOAT_EQ (dry.smoothedAt (bin), first);
    EXPECT_FLOAT_EQ (dry.heldAt (bin), first);
}

TEST (Monitor, TheShapeTriggersOnTheLastRisingCrossingOfItsLaterHalf)
{
    std::vector<float> tap (2048, -0.1f);
    EXPECT_EQ (Monitor::triggerIndex (tap.data(), 2048), 2047) << "no crossing: the end";

    tap[1500] = 0.2f;
    // The result is the last sample before the rise: 1499 is still negative and 1500 is positive.
    EXPECT_EQ (Monitor::triggerIndex (tap.data(), 2048), 1499);

    tap[1900] = 0.3f;
    // Both crossings are in the later half now, and the later one wins.
    EXPECT_EQ (Monitor::triggerIndex (tap.data(), 2048), 1899);

    std::vector<float> early (2048, -0.1f);
    // Index 300 lies before 1024, where the searched half begins.
    early[300] = 0.5f;
    EXPECT_EQ (Monitor::triggerIndex (early.data(), 2048), 2047) << "a crossing in the first half does not count";
    // Fewer than two samples hold no crossing, so the answer is 0, and with a count of 0 the null
    // pointer must not be read.
    EXPECT_EQ (Monitor::triggerIndex (nullptr, 0), 0);
    EXPECT_EQ (Monitor::triggerIndex (early.data(), 1), 0);
}

TEST (Monitor, TheShapeFadesOutInSilenceAndComesBackQuickly)
{
    FakeTaps taps;
    Monitor monitor (&taps);
    monitor.setMode (Monitor::shape);
    double now = 1000.0;

    // Plays before it ticks, so each tick finds a fresh tap, and moves the clock itself, so the
    // fade depends on these steps alone.
    const auto tickWith = [&] (float amplitude, double stepMs)
    {
        taps.play (amplitude);
        now += stepMs;
        monitor.tick (now);
    };

    tickWith (0.5f, 0.0);
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 1.0);

    // Below -50 dB: full for the first 100 ms, then down over 200 ms.
    for (int i = 0; i < 7; ++i)
        tickWith (0.002f, 16.0);
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 1.0) << "quiet for 96 ms";

    tickWith (0.002f, 16.0);   // 112 ms quiet
    // The quiet time counts from the first quiet tick, so the eighth one is at 7 * 16 = 112 ms. It
    // is only 12 ms past the hold, yet the whole 16 ms step is taken off, which leaves 0.92.
    EXPECT_NEAR (monitor.fadeLevel(), 1.0 - 16.0 / 200.0, 1e-9);

    // Twelve more steps of 0.08 make 0.96, more than the 0.92 left, so the fade has to stop at 0.
    for (int i = 0; i < 12; ++i)
        tickWith (0.002f, 16.0);
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 0.0);

    // A loud tap brings it back within 30 ms.
    tickWith (0.5f, 16.0);
    // One 16 ms step gives 0.533; a second would make 1.067 and is held at 1.
    EXPECT_NEAR (monitor.fadeLevel(), 16.0 / 30.0, 1e-9);
    tickWith (0.5f, 16.0);
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 1.0);

    // No fresh tap is no sound; time that runs back is no time.
    for (int i = 0; i < 20; ++i)
    {
        now += 16.0;
        monitor.tick (now);
    }
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 0.0);
    // A negative step taken as it stands would push the fade back up from 0.
    monitor.tick (now - 500.0);
    EXPECT_DOUBLE_EQ (monitor.fadeLevel(), 0.0);
}

TEST (Monitor, TheWaveLevelCurve)
{
    // The sign is kept and the size follows 1 + dB / 80: 0.1 is -20 dB and gives 0.75, 0.01 is -40
    // dB and gives 0.5, and 1e-5 at -100 dB falls below the range to 0. Infinity counts as silence
    // like NaN, whereas a finite 4.0 clamps to 1.
    for (const auto& [value, shown] : std::initializer_list<std::pair<float, float>> {
             { 1.0f, 1.0f }, { -1.0f, -1.0f }, { 0.1f, 0.75f }, { -0.01f, -0.5f }, { 1.0e-5f, 0.0f }, { 0.0f, 0.0f },
             { 4.0f, 1.0f }, { notANumber, 0.0f }, { std::numeric_limits<float>::infinity(), 0.0f } })
        EXPECT_NEAR (Monitor::levelCurve (value), shown, 1e-5f) << value;
}

TEST (Monitor, ATickAllocatesNothingInAnyMode)
{
    FakeTaps taps;
    Monitor monitor (&taps);
    monitor.setBounds (0, 0, 154, 91);

    for (int mode = Monitor::none; mode <= Monitor::transfer; ++mode)
    {
        SCOPED_TRACE (mode);
        monitor.setMode (mode);
        taps.play (0.3f);
        monitor.tick (1.0);   // the first tick of a mode settles its state
        taps.play (0.3f, 440.0);

        const test::ScopedAllocationCount allocations;
        // The first counted tick finds the fresh 440 Hz block, the second finds none, so both
        // paths are measured.
        monitor.tick (20.0);
        monitor.tick (40.0);
        EXPECT_EQ (allocations.count(), 0u);
    }
}

TEST (Monitor, EveryModePaintsBadTapsWithoutFault)
{
    FakeTaps taps;
    for (auto& t : taps.taps)
        for (size_t i = 0; i < t.samples.size(); ++i)
            t.samples[i] = i % 7 == 0 ? notANumber : (i % 5 == 0 ? std::numeric_limits<float>::infinity() : 0.0f);
    taps.scopeMax[3] = notANumber;
    // The negative rate goes with samples that are NaN, infinite or zero, so scaling by rate and
    // scaling by level are both strained in each mode.
    taps.rate = -1.0;

    for (int mode = Monitor::spectrum; mode <= Monitor::transfer; ++mode)
    {
        SCOPED_TRACE (mode);
        Monitor monitor (&taps);
        monitor.setMode (mode);
        taps.taps[0].fresh = taps.taps[1].fresh = true;
        monitor.tick (5.0);
        test::paintedImage (monitor, 154, 91);
        test::paintedImage (monitor, 1, 1);
    }

    // A monitor may be built without records; ticking and painting then have to work with nothing
    // to read.
    Monitor empty (nullptr);
    empty.setMode (Monitor::wave);
    empty.tick (0.0);
    test::paintedImage (empty, 154, 91);
}

TEST (Monitor, DescribesItselfForTheWeb)
{
    Monitor monitor (nullptr);
    monitor.setBounds (0, 0, 154, 91);
    monitor.band = { 4.0f, 3.0f, 140.0f, 80.0f };
    monitor.bandOffset = { 123, 531 };
    const auto description = monitor.describeForWeb();
    auto* root = description.getDynamicObject();
    ASSERT_NE (root, nullptr);

    juce::StringArray keys;
    for (const auto& entry : root->getProperties())
        keys.add (entry.name.toString());
    // Pins the names and their order, so a key added to the description has to be added here as
    // well.
    EXPECT_EQ (keys.joinIntoString (","), "dry,wet,tapSamples,window,samples,fill,peakFloor,fps,noFrame,band,silence");

    EXPECT_EQ (description["dry"]["width"], juce::var (1));
    // Alpha comes last in this text, whereas Colour::toString puts it first.
    EXPECT_EQ (description["wet"]["colour"].toString(),
               juce::String::formatted ("#%02x%02x%02x%02x", face::warm.getRed(), face::warm.getGreen(), face::warm.getBlue(),
                                        face::warm.getAlpha()));
    EXPECT_EQ ((int) description["tapSamples"], 2048);
    EXPECT_EQ ((int) description["samples"], 600);
    // The offset is added to the band's position only: 4 + 123 = 127 and 3 + 531 = 534, while the
    // width stays 140.
    EXPECT_DOUBLE_EQ ((double) description["band"]["x"], 127.0);
    EXPECT_DOUBLE_EQ ((double) description["band"]["y"], 534.0);
    EXPECT_DOUBLE_EQ ((double) description["band"]["w"], 140.0);
    EXPECT_TRUE ((bool) description["silence"]["fades"]);
    EXPECT_EQ ((int) description["silence"]["quietDb"], -50);
}

namespace
{
/** Counts what the component asks to have painted again. */
struct RepaintCounter : juce::CachedComponentImage
{
    int repaints = 0;
    void paint (juce::Graphics&) override {}
    // JUCE passes a visible component's repaint requests to its cached image. Returning false ends
    // the request here, so it goes no further up to a parent or window.
    bool invalidateAll() override { ++repaints; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++repaints; return false; }
    void releaseResources() override {}
};
} // namespace

TEST (Monitor, SilenceThatChangesNothingOnTheGlassRepaintsNothing)
{
    for (const auto mode : { Monitor::spectrum, Monitor::shape })
    {
        SCOPED_TRACE (mode);
        FakeTaps taps;
        Monitor monitor (&taps);
        monitor.setSize (300, 120);
        monitor.setMode (mode);
        auto* counter = new RepaintCounter();
        // The component takes ownership of the counter. Setting nullptr at the end of the loop
        // deletes it, so it must not be read after that.
        monitor.setCachedComponentImage (counter);
        double now = 1000.0;

        const auto ticks = [&] (float amplitude, int count)
        {
            const auto before = counter->repaints;
            for (int i = 0; i < count; ++i)
            {
                taps.play (amplitude);
                now += 33.0;
                monitor.tick (now);
            }
            return counter->repaints - before;
        };

        ticks (0.5f, 4);
        // 400 ticks are plenty for both modes: the held curve could fall 320 dB at 0.8 a tick, and
        // the shape gets 13.2 seconds for its fade.
        ticks (0.0f, 400); // the held curve falls to the floor, the shape fades out
        EXPECT_EQ (ticks (0.0f, 30), 0) << "silence settled";
        // Also shows that the counter works, without which the zero above would prove nothing.
        EXPECT_GT (ticks (0.5f, 2), 0) << "a note shows at once";
        monitor.setCachedComponentImage (nullptr);
    }
}
