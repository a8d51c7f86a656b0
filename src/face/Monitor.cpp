/*
 * Draws one of five live views of an input and an output signal, pulled from a shared record store
 * by a timer. setMode picks the view and its pace; each tick then reads new data, updates state
 * and asks for a repaint only when the picture can have changed. The spectrum keeps per-tap curves
 * that tick updates and paint only reads. Shape, envelope and transfer draw from a private copy of
 * both taps, which stays in place until a fresh one replaces it. The wave view copies nothing and
 * reads the record's column history while painting. The three path members are scratch shared by
 * the painters, so each must be drawn before it is refilled.
 */
#include "face/Monitor.h"

#include "face/LabelFont.h"
#include "face/Palette.h"

#include <cmath>
#include <utility>

namespace tamsvik::face
{
namespace
{
using palette::dryCurve;
// The grid has always been drawn black at 14 %: it was made from the accent
// before that was made (another file, another order), so it got the empty colour.
const juce::Colour gridInk = palette::black.withAlpha (0.14f);
// Silence timing in milliseconds: at 60 ticks a second a full fade out takes about 12 ticks and a
// fade in about 2.
constexpr double quietDb = -50.0, quietMs = 100.0, fadeOutMs = 200.0, fadeInMs = 30.0;
constexpr int shapeSamples = 600;
// The floor caps the Shape gain at 0.92 / 0.02 = 46, so faint noise is not blown up to full
// height.
constexpr float shapeFill = 0.92f, shapePeakFloor = 0.02f;
constexpr float lowestHz = 20.0f, highestHz = 20000.0f;
constexpr float spectrumTopDb = 0.0f, spectrumRangeDb = 90.0f, tiltPerOctave = 4.5f;

// Gives red, green, blue, then alpha, two hex digits each: nine characters and the terminator,
// which fit the buffer. Opaque white becomes "#ffffffff".
juce::String colourText (juce::Colour c)
{
    char text[16];
    std::snprintf (text, sizeof (text), "#%02x%02x%02x%02x", c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha());
    return text;
}

// One NaN or infinity would spread through a transform, a peak or a path, so samples pass through
// here before they are used.
float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

// The returned var takes a reference to the new object and so owns it; nothing else has to delete
// it.
juce::var object (std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    auto* o = new juce::DynamicObject();

    for (const auto& [key, value] : entries)
        o->setProperty (key, value);

    return o;
}

void strokeTrace (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

//==============================================================================
Monitor::Analysis::Analysis()
    : window ((size_t) largestSize, 0.0f),
      input ((size_t) largestSize, 0.0f),
      packed ((size_t) largestSize, 0.0f),
      smoothed ((size_t) largestBins, floorDb),
      held ((size_t) largestBins, floorDb)
{
    // Every order gets its transform here, so a later change of order only picks another array
    // entry and never sizes one.
    for (int o = lowestOrder; o <= highestOrder; ++o)
        transforms[(size_t) (o - lowestOrder)].setSize (1 << o);

    buildWindow();
}

// Fills only the first size entries, so it must run again whenever size changes. Dividing by size
// - 1 brings both ends of the window to zero.
void Monitor::Analysis::buildWindow() noexcept
{
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (size - 1)));
}

void Monitor::Analysis::step (MonitorRecords& records, int tap) noexcept
{
    const auto block = records.analysisBlock (tap);

    // Without a fresh block the tick still counts: the curves have to fall even when nothing
    // arrives.
    if (! block.fresh)
    {
        take (nullptr);
        return;
    }

    // The block only points at its samples, so they are read before takeAnalysisBlock is called. A
    // fresh block that take turns down for its order is taken all the same.
    take (&block);
    records.takeAnalysisBlock (tap);
}

void Monitor::Analysis::take (const AnalysisBlock* block) noexcept
{
    if (block == nullptr || ! block->fresh || block->samples == nullptr)
    {
        decay();
        return;
    }

    // Never more than the buffer holds, and nothing that is not a number.
    const int count = juce::jlimit (0, largestSize, block->count);

    for (int i = 0; i < count; ++i)
        input[(size_t) i] = finiteOrZero (block->samples[i]);

    // Clears what an earlier, longer block left behind, so a short block is padded with zeros.
    std::fill (input.begin() + count, input.end(), 0.0f);

    // A block of another order counts as a tick without data. The curves keep their bin layout and
    // simply decay.
    if (block->order != usedOrder)
    {
        decay();
        return;
    }

    analyse (block->order);
}

// Expects the samples in input and multiplies them by the window in place, so it can run only once
// per filled buffer.
void Monitor::Analysis::analyse (int blockOrder) noexcept
{
    const int wanted = juce::jlimit (lowestOrder, highestOrder, blockOrder);
    bool firstFrame = false;

    // With another size the old bins stand for other frequencies, and after a reset the old values
    // no longer apply. The first frame therefore sets both curves outright instead of blending
    // into them.
    if (wanted != order || reset)
    {
        order = wanted;
        size = 1 << order;
        bins = size / 2 + 1;
        buildWindow();
        reset = false;
        firstFrame = true;
    }

    staleTicks = 0;

    for (int i = 0; i < size; ++i)
        input[(size_t) i] *= window[(size_t) i];

    transforms[(size_t) (order - lowestOrder)].forwardReal (input.data(), packed.data());
    // A full-scale sine centred on a bin gives size / 2 in an unnormalised transform, halved again
    // by the window's mean of about 0.5. At size 2048 a magnitude of 512 therefore reads 0 dB.
    const double scale = size * 0.25;

    for (int k = 0; k < bins; ++k)
    {
        double magnitude;

        // The packed result keeps the two purely real bins, the first and the last, in slots 0 and
        // 1. The others follow as pairs of real and imaginary parts, bin k at 2k and 2k + 1.
        if (k == 0)
            magnitude = std::abs (packed[0]);
        else if (k == bins - 1)
            magnitude = std::abs (packed[1]);
        else
            magnitude = std::hypot (packed[(size_t) (2 * k)], packed[(size_t) (2 * k + 1)]);

        // The zero test keeps log10 away from zero, and the floor bounds very small magnitudes.
        const float m = magnitude > 0.0 ? std::max (floorDb, (float) (20.0 * std::log10 (magnitude / scale))) : floorDb;
        auto& s = smoothed[(size_t) k];
        auto& h = held[(size_t) k];

        if (firstFrame)
        {
            s = h = m;
        }
        else
        {
            // The smoothed curve moves a quarter of the way to the new level, while the held one
            // jumps up with it but falls at most 0.8 dB. From smoothed -60 and held -40, a new
            // level of -20 gives -50 and -40.8.
            s += (m - s) * smoothing;
            h = std::max (s, h - peakFall);
        }
    }
}

// The limit works out at -120 dB. The strongest lift from the tilt, at 20 kHz, is about 19.4 dB,
// so such a bin still lies under the -90 dB bottom edge.
std::uint64_t Monitor::Analysis::heldSignature() const noexcept
{
    // In tenths of a dB, and all that lies below the screen's bottom at any
    // tilt as one value: noise far under the scale moves nothing on the glass.
    constexpr float invisibleDb = spectrumTopDb - spectrumRangeDb - 30.0f;
    std::uint64_t hash = 14695981039346656037ull ^ (std::uint64_t) bins;

    for (int k = 0; k < bins; ++k)
    {
        // Rounding hides tiny movements: -63.21 and -63.24 dB both count as -632 and leave the
        // hash alone.
        const auto tenths = (std::int64_t) std::lround (std::max (invisibleDb, held[(size_t) k]) * 10.0f);
        hash = (hash ^ (std::uint64_t) tenths) * 1099511628211ull;
    }

    return hash;
}

// The held curve falls from the first tick without data, 0.8 dB each time or 24 dB a second at 30
// ticks. The smoothed curve waits for the sixteenth such tick in a row, then closes 5 % of its
// distance to the floor per tick.
void Monitor::Analysis::decay() noexcept
{
    staleTicks = std::min (staleTicks + 1, staleLimit);

    for (int k = 0; k < bins; ++k)
    {
        if (staleTicks > staleLimit - 1)
            smoothed[(size_t) k] += (floorDb - smoothed[(size_t) k]) * 0.05f;

        held[(size_t) k] = std::max (floorDb, held[(size_t) k] - peakFall);
    }
}

//==============================================================================
Monitor::Monitor (MonitorRecords* recordsIn)
    : records (recordsIn), dryTap ((size_t) tapSize, 0.0f), wetTap ((size_t) tapSize, 0.0f)
{
    // Clicks go through to whatever lies beneath, and the screen stays hidden until setMode
    // chooses a view.
    setInterceptsMouseClicks (false, false);
    setVisible (false);

    // The space is counted in floats, and a line segment takes three: a marker, x and y. That
    // leaves room for a trace of 4200 points, more than the 4096 a wave trace can have.
    for (auto* path : { &dryPath, &wetPath, &fillPath })
        path->preallocateSpace (3 * 4200);
}

Monitor::~Monitor()
{
    // Ends the callbacks before the buffers they write to are destroyed.
    stopTimer();
}

// Out-of-range values are clamped, so 9 becomes transfer and -3 becomes none. The mode must be
// stored first, because tickRate reads it.
void Monitor::setMode (int newMode)
{
    mode = juce::jlimit ((int) none, (int) transfer, newMode);
    setVisible (mode != none);

    if (mode == none)
        stopTimer();
    else
        startTimerHz (tickRate());

    // The curves were not updated while another view was shown, so they start afresh from the next
    // block.
    for (auto& a : analysers)
        a.reset = true;

    // A negative time marks that no tick has come yet: the next one counts as zero elapsed time,
    // so the pause between modes does not move the fade.
    lastTickMs = -1.0;
    shownSpectrum = 0;
    repaint();
}

// Callers divide by the result, so a missing, zero, negative or non-finite rate is replaced by
// 48000.
double Monitor::rate() const noexcept
{
    const double r = records != nullptr ? records->monitorRate() : 0.0;
    return std::isfinite (r) && r > 0.0 ? r : 48000.0;
}

juce::Rectangle<float> Monitor::drawingBand() const noexcept
{
    return band.getWidth() > 0.0f && band.getHeight() > 0.0f ? band : getLocalBounds().toFloat();
}

void Monitor::timerCallback()
{
    tick (juce::Time::getMillisecondCounterHiRes());
}

// Returns false when no new tap was copied. haveTap stays true once set, so the painters can go on
// showing the last frame.
bool Monitor::readTap() noexcept
{
    if (records == nullptr || ! records->copyTap (dryTap.data(), wetTap.data()))
        return false;

    float peak = 0.0f;

    // Both taps are cleaned here, once, so the painters can use them without further checks. Only
    // dry's peak is kept, since the silence fade listens to the input alone.
    for (int i = 0; i < tapSize; ++i)
    {
        dryTap[(size_t) i] = finiteOrZero (dryTap[(size_t) i]);
        wetTap[(size_t) i] = finiteOrZero (wetTap[(size_t) i]);
        peak = std::max (peak, std::abs (dryTap[(size_t) i]));
    }

    dryPeak = peak;
    haveTap = true;
    return true;
}

void Monitor::tick (double nowMs)
{
    if (mode == spectrum)
    {
        // A new rate changes the bins' frequencies: the curves start again.
        if (const double r = rate(); r != analysedRate)
        {
            analysedRate = r;
            for (auto& a : analysers)
                a.reset = true;
        }

        for (int tap = 0; tap < MonitorRecords::tapCount; ++tap)
        {
            if (records != nullptr)
                analysers[(size_t) tap].step (*records, tap);
            else
                analysers[(size_t) tap].take (nullptr);
        }

        // Silence settles the curves on the floor: the screen then stays as it is.
        std::uint64_t signature = 0;
        // Multiplying between the two taps makes their order count, so curves that trade places
        // still change the signature.
        for (const auto& a : analysers)
            signature = signature * 31 + a.heldSignature();

        // After a full-scale signal stops, the held curve needs 150 ticks, about five seconds, to
        // drop to -120 dB. From then on the signature stands still and repainting ends.
        if (std::exchange (shownSpectrum, signature) != signature)
            repaint (drawingBand().getSmallestIntegerContainer());
        return;
    }

    if (mode == none)
        return;

    // The wave view skips the copy because its painter reads the column history directly.
    const bool fresh = mode != wave && readTap();
    const double fadeBefore = fade;

    if (mode == shape && fades)
        followSilence (nowMs, fresh);

    // Without a fresh tap the shape keeps its last frame on the glass; faded
    // out on silence it shows nothing, however fresh the taps.
    const bool shapeShows = mode != shape || fade > 0.0;
    // Comparing the fade with its earlier value also catches the tick on which it reaches zero.
    // Without that last repaint a faint trace would stay on the glass.
    if (mode == wave || (fresh && shapeShows) || fade != fadeBefore)
        repaint (drawingBand().getSmallestIntegerContainer());
}

// Moves the fade by elapsed time, not by tick count, so an uneven timer does not alter its length.
// Only dry's peak decides: 0.003 is about -50.5 dB and counts as quiet.
void Monitor::followSilence (double nowMs, bool freshTap) noexcept
{
    // A first tick or a clock running backwards counts as no time. A long stall counts as 100 ms
    // at most, so it takes no more than half of the fade out.
    double dt = lastTickMs < 0.0 || nowMs < lastTickMs ? 0.0 : std::min (100.0, nowMs - lastTickMs);
    lastTickMs = nowMs;

    // No fresh tap is no sound.
    const double levelDb = freshTap && dryPeak > 0.0f ? std::max (-120.0, 20.0 * std::log10 ((double) dryPeak)) : -120.0;

    if (levelDb < quietDb)
    {
        if (quietSinceMs < 0.0)
            quietSinceMs = nowMs;

        // Until quiet has lasted 100 ms control falls through to the fade in below, so short gaps
        // between notes do not dim the trace.
        if (nowMs - quietSinceMs >= quietMs)
        {
            fade = std::max (0.0, fade - dt / fadeOutMs);
            return;
        }
    }
    else
    {
        quietSinceMs = -1.0;
    }

    fade = std::min (1.0, fade + dt / fadeInMs);
}

// Searches from the newest sample back and returns the index just before the crossing. With 8
// samples it tests only indices 6 and 5; when neither fits, or the tap is null, the result is 7.
int Monitor::triggerIndex (const float* dry, int count) noexcept
{
    if (dry == nullptr || count < 2)
        return std::max (0, count - 1);

    for (int i = count - 2; i > count / 2; --i)
        if (dry[i] <= 0.0f && dry[i + 1] > 0.0f)
            return i;

    return count - 1;
}

// 0.01 is -40 dB and gives 0.5, and -0.01 gives -0.5. Levels above full scale stay at 1, and zero
// or a non-finite value gives 0, which draws flat.
float Monitor::levelCurve (float value) noexcept
{
    if (! std::isfinite (value) || value == 0.0f)
        return 0.0f;

    const float db = std::max (-80.0f, 20.0f * std::log10 (std::abs (value)));
    return std::copysign (juce::jlimit (0.0f, 1.0f, (db + 80.0f) / 80.0f), value);
}

//==============================================================================
void Monitor::paint (juce::Graphics& g)
{
    if (mode == none)
        return;

    const auto area = drawingBand();
    paintGrid (g, area);

    switch (mode)
    {
        case spectrum: paintSpectrum (g, area); break;
        case wave:     paintWave (g, area); break;
        case shape:    paintShape (g, area); break;
        case envelope: paintEnvelope (g, area); break;
        case transfer: paintTransfer (g, area); break;
        default: break;
    }

}

// Must use the same scales as the curves drawn over it. The three decades from 20 Hz to 20 kHz put
// 1 kHz at about 57 % of the width, and the 90 dB range puts -30 dB a third of the way down.
void Monitor::paintGrid (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (gridInk);

    if (mode == spectrum)
    {
        const float span = std::log10 (highestHz / lowestHz);

        for (const float hz : { 100.0f, 1000.0f, 10000.0f })
            g.fillRect (area.getX() + std::log10 (hz / lowestHz) / span * area.getWidth(), area.getY(), 1.0f, area.getHeight());

        for (const float db : { -30.0f, -60.0f })
            g.fillRect (area.getX(), area.getY() + (spectrumTopDb - db) / spectrumRangeDb * area.getHeight(), area.getWidth(), 1.0f);

        return;
    }

    if (mode == transfer)
    {
        // The transfer view is square so that equal input and output levels cover equal distances;
        // paintTransfer centres its own square the same way.
        const auto square = area.withSizeKeepingCentre (std::min (area.getWidth(), area.getHeight()),
                                                        std::min (area.getWidth(), area.getHeight()));
        g.fillRect (square.getCentreX(), square.getY(), 1.0f, square.getHeight());
        g.fillRect (square.getX(), square.getCentreY(), square.getWidth(), 1.0f);
        return;
    }

    g.fillRect (area.getX(), area.getCentreY(), area.getWidth(), 1.0f);

    for (int i = 1; i < 4; ++i)
        g.fillRect (area.getX() + area.getWidth() * (float) i / 4.0f, area.getY(), 1.0f, area.getHeight());
}

// Samples the held curve at evenly spaced points of a logarithmic frequency axis. Points above
// half the sample rate have no bin and stay on the bottom edge.
void Monitor::spectrumPath (juce::Path& path, const Analysis& a, juce::Rectangle<float> area) const
{
    path.clear();
    const int n = juce::jlimit (256, 900, (int) area.getWidth());
    const double r = rate();
    const int lastBin = a.getBins() - 1;
    const double logLow = std::log10 (lowestHz), logSpan = std::log10 (highestHz) - logLow;
    int previousBin = -1;

    for (int i = 0; i <= n; ++i)
    {
        const float x = area.getX() + (float) i / (float) n * area.getWidth();
        const double f = std::pow (10.0, logLow + (double) i / n * logSpan);
        float y = area.getBottom();

        if (f <= r / 2.0)
        {
            // Fractional bin position: 1000 Hz at size 2048 and a rate of 48000 gives 42.67, two
            // thirds of the way from bin 42 to bin 43.
            const double b = f * a.getSize() / r;
            const int bin = juce::jlimit (0, lastBin, (int) b);
            float value;

            // Towards the top one step can pass over several bins. The loudest of those passed is
            // shown, so a narrow peak cannot fall between two points.
            if (previousBin >= 0 && bin > previousBin + 1)
            {
                value = Analysis::floorDb;
                for (int k = previousBin + 1; k <= bin; ++k)
                    value = std::max (value, a.heldAt (k));
            }
            else
            {
                // In the lows many points share a bin, and interpolating avoids a staircase. The
                // limit keeps k0 + 1 within the curve.
                const int k0 = juce::jlimit (0, lastBin - 1, bin);
                const float t = juce::jlimit (0.0f, 1.0f, (float) (b - k0));
                value = a.heldAt (k0) + (a.heldAt (k0 + 1) - a.heldAt (k0)) * t;
            }

            previousBin = bin;
            // The tilt pivots at 1 kHz: 2 kHz is raised by 4.5 dB and 500 Hz lowered by as much.
            const float shown = value + tiltPerOctave * (float) std::log2 (f / 1000.0);
            y = juce::jlimit (area.getY(), area.getBottom(),
                              area.getY() + (spectrumTopDb - shown) / spectrumRangeDb * area.getHeight());
        }

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}

void Monitor::paintSpectrum (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Graphics::ScopedSaveState clip (g);
    // Cuts off the lowest two pixels, so a curve resting on the bottom edge does not show as a
    // line there.
    g.reduceClipRegion (area.withHeight (std::max (area.getHeight() - 2.0f, 0.0f)).getSmallestIntegerContainer());

    spectrumPath (dryPath, analysers[0], area);
    spectrumPath (wetPath, analysers[1], area);

    // A faint wash under the output's curve gives the screen its body.
    fillPath.clear();
    fillPath.addPath (wetPath);
    // The copied path ends at the right edge, so these lines carry on from its last point, down
    // and back along the bottom.
    fillPath.lineTo (area.getRight(), area.getBottom());
    fillPath.lineTo (area.getX(), area.getBottom());
    fillPath.closeSubPath();
    g.setGradientFill ({ warm.withAlpha (0.22f), 0.0f, area.getY(), warm.withAlpha (0.0f), 0.0f, area.getBottom(), false });
    g.fillPath (fillPath);

    strokeTrace (g, dryPath, dryCurve.withAlpha (0.7f), 1.1f);
    strokeTrace (g, wetPath, warm, 1.4f);
}

void Monitor::paintWave (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (records == nullptr)
        return;

    const auto scope = records->scope();
    const int columns = std::min (scope.columns, 4096);

    // Until one column is complete there is no history to draw.
    if (columns < 1 || scope.dryMax == nullptr || scope.completed < 1)
        return;

    const int points = juce::jlimit (2, 4096, (int) area.getWidth());
    // Oldest first: the history runs from the column being built once it is full.
    const int available = std::min (scope.completed, columns);
    // With 1000 columns, all complete, and column 300 being built, the points run from 300 up to
    // 999 and on from 0 to just below 300. Before the history is full it starts at 0, and what
    // exists is stretched over the whole width.
    const int start = scope.completed >= columns ? juce::jlimit (0, columns - 1, scope.column) : 0;

    // Each point is its column's larger excursion, signed; the same magnitudes
    // mirrored about the centre give the trace its body.
    const auto trace = [&] (juce::Path& path, const std::atomic<float>* lows, const std::atomic<float>* highs)
    {
        path.clear();
        fillPath.clear();

        for (int p = 0; p < points; ++p)
        {
            const int age = (int) ((int64_t) p * available / points);
            const int c = (start + age) % columns;
            // Relaxed loads keep each value whole but do not tie the two together, so a column
            // still being written may mix old and new extremes for a frame.
            const float low = lows[c].load (std::memory_order_relaxed), high = highs[c].load (std::memory_order_relaxed);
            const float value = std::abs (high) >= std::abs (low) ? high : low;
            const float x = area.getX() + (float) p / (float) (points - 1) * area.getWidth();
            const float shown = levelCurve (value);
            const float y = area.getCentreY() - area.getHeight() / 2.0f * shown;

            if (p == 0)
            {
                path.startNewSubPath (x, y);
                fillPath.startNewSubPath (x, area.getCentreY() - area.getHeight() / 2.0f * std::abs (shown));
            }
            else
            {
                path.lineTo (x, y);
                fillPath.lineTo (x, area.getCentreY() - area.getHeight() / 2.0f * std::abs (shown));
            }
        }

        // Back along the lower edge of the body.
        for (int p = points - 1; p >= 0; --p)
        {
            const int c = (start + (int) ((int64_t) p * available / points)) % columns;
            const float low = lows[c].load (std::memory_order_relaxed), high = highs[c].load (std::memory_order_relaxed);
            const float magnitude = std::abs (levelCurve (std::abs (high) >= std::abs (low) ? high : low));
            fillPath.lineTo (area.getX() + (float) p / (float) (points - 1) * area.getWidth(),
                             area.getCentreY() + area.getHeight() / 2.0f * magnitude);
        }

        fillPath.closeSubPath();
    };

    // Each call refills fillPath, so the body must be filled before the next call. The output goes
    // first and the input is laid over it.
    trace (wetPath, scope.wetMin, scope.wetMax);
    g.setColour (warm.withAlpha (0.28f));
    g.fillPath (fillPath);
    strokeTrace (g, wetPath, warm.withAlpha (0.55f), 1.4f);

    trace (dryPath, scope.dryMin, scope.dryMax);
    g.setColour (accentSoft.withAlpha (0.22f));
    g.fillPath (fillPath);
    strokeTrace (g, dryPath, accentSoft.withAlpha (0.5f), 1.4f);
}

// Draws up to 600 samples ending just before the trigger, so a steady tone stands still from frame
// to frame. A trigger at 3000 shows samples 2400 to 2999.
void Monitor::paintShape (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (! haveTap || fade <= 0.0)
        return;

    const int trigger = triggerIndex (dryTap.data(), tapSize);
    const int count = std::min (shapeSamples, trigger);
    const int first = trigger - count;

    if (count < 2)
        return;

    float peak = shapePeakFloor;
    for (int i = first; i < trigger; ++i)
        peak = std::max ({ peak, std::abs (dryTap[(size_t) i]), std::abs (wetTap[(size_t) i]) });

    // One gain serves both traces, which keeps their relative size visible. A peak of 0.5 gives
    // 1.84 and reaches 92 % of the half height.
    const float gain = shapeFill / peak;

    const auto trace = [&] (juce::Path& path, const std::vector<float>& samples)
    {
        path.clear();

        for (int j = 0; j < count; ++j)
        {
            const float x = area.getX() + (float) j / (float) (count - 1) * area.getWidth();
            const float y = area.getCentreY() - area.getHeight() * juce::jlimit (-1.0f, 1.0f, gain * samples[(size_t) (first + j)]) / 2.0f;

            if (j == 0)
                path.startNewSubPath (x, y);
            else
                path.lineTo (x, y);
        }
    };

    const float alpha = (float) (fades ? fade : 1.0);
    trace (dryPath, dryTap);
    trace (wetPath, wetTap);
    strokeTrace (g, dryPath, accentSoft.withAlpha (0.75f * alpha), 1.0f);
    strokeTrace (g, wetPath, warm.withMultipliedAlpha (alpha), 1.6f);
}

// Splits the tap into 128 equal shares and draws each one's peak as a flat step on the level
// curve. A peak of 0.1 is -20 dB and stands at 75 % of the height.
void Monitor::paintEnvelope (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (! haveTap)
        return;

    const int share = tapSize / envelopeColumns;
    const float columnWidth = area.getWidth() / (float) envelopeColumns;

    // The top of each column's peak as a line, and the same closed down to the bottom as a fill.
    const auto outline = [&] (juce::Path& line, const std::vector<float>& samples)
    {
        line.clear();
        fillPath.clear();
        // Starting in the bottom corner lets the first step raise the left edge of the fill.
        fillPath.startNewSubPath (area.getX(), area.getBottom());

        for (int c = 0; c < envelopeColumns; ++c)
        {
            float peak = 0.0f;
            for (int i = c * share; i < (c + 1) * share; ++i)
                peak = std::max (peak, std::abs (samples[(size_t) i]));

            const float y = area.getBottom() - area.getHeight() * std::abs (levelCurve (peak));
            const float left = area.getX() + (float) c * columnWidth;

            if (c == 0)
                line.startNewSubPath (left, y);
            else
                line.lineTo (left, y);

            line.lineTo (left + columnWidth, y);
            fillPath.lineTo (left, y);
            fillPath.lineTo (left + columnWidth, y);
        }

        fillPath.lineTo (area.getRight(), area.getBottom());
        fillPath.closeSubPath();
    };

    outline (dryPath, dryTap);
    g.setColour (accentSoft.withAlpha (0.22f));
    g.fillPath (fillPath);
    strokeTrace (g, dryPath, accentSoft.withAlpha (0.75f), 1.0f);

    outline (wetPath, wetTap);
    g.setGradientFill ({ warm.withAlpha (0.3f), 0.0f, area.getY(), warm.withAlpha (0.05f), 0.0f, area.getBottom(), false });
    g.fillPath (fillPath);
    strokeTrace (g, wetPath, warm, 1.4f);
}

void Monitor::paintTransfer (juce::Graphics& g, juce::Rectangle<float> area)
{
    if (! haveTap)
        return;

    double dryEnergy = 0.0, wetEnergy = 0.0;
    float dryMax = 0.0f;

    for (int i = 0; i < tapSize; ++i)
    {
        dryEnergy += (double) dryTap[(size_t) i] * dryTap[(size_t) i];
        wetEnergy += (double) wetTap[(size_t) i] * wetTap[(size_t) i];
        dryMax = std::max (dryMax, std::abs (dryTap[(size_t) i]));
    }

    // Leaves only the grid when either side is practically silent; the division below needs output
    // energy above zero.
    if (! (dryEnergy > 1.0e-12 && wetEnergy > 1.0e-12))
        return;

    // The output is brought to the input's energy, so the curve shows the
    // amp's shaping rather than its gain.
    const auto match = (float) std::sqrt (dryEnergy / wetEnergy);
    const float side = std::min (area.getWidth(), area.getHeight());
    const auto square = area.withSizeKeepingCentre (side, side).reduced (2.0f);
    const float scale = 1.0f / std::max (dryMax, shapePeakFloor);

    wetPath.clear();
    // Joins the newest 1024 sample pairs in time order, input across and output up, so tapSize
    // must be at least 1024. The scaling still comes from the whole tap.
    for (int i = tapSize - 1024; i < tapSize; ++i)
    {
        const float x = square.getCentreX() + square.getWidth() / 2.0f * juce::jlimit (-1.0f, 1.0f, dryTap[(size_t) i] * scale);
        const float y = square.getCentreY() - square.getHeight() / 2.0f * juce::jlimit (-1.0f, 1.0f, wetTap[(size_t) i] * match * scale);

        if (i == tapSize - 1024)
            wetPath.startNewSubPath (x, y);
        else
            wetPath.lineTo (x, y);
    }

    // The diagonal is where output equals input: an amp that only changes the level would lie on
    // it, and bends away from it show shaping.
    g.setColour (accentSoft.withAlpha (0.35f));
    g.drawLine (square.getX(), square.getBottom(), square.getRight(), square.getY(), 1.0f);
    strokeTrace (g, wetPath, warm, 1.2f);
}

//==============================================================================
juce::var Monitor::describeForWeb() const
{
    const auto b = drawingBand();

    // The colours, widths and frame rate are written out again here, so a change in paintShape or
    // tickRate has to be repeated. The sample count, the fill and the silence times come from the
    // shared constants.
    return object ({
        { "dry", object ({ { "colour", colourText (accentSoft.withAlpha (0.75f)) },
                           { "width", 1 },
                           { "tap", "the amp's input: the captured block's own, after INPUT and the gate, before the model; channel 0" } }) },
        { "wet", object ({ { "colour", colourText (warm) },
                           { "width", 1.6 },
                           { "tap", "the amp's output: the model's, before the tone stack, the delay, the room and the cabinet; channel 0" } }) },
        { "tapSamples", tapSize },
        { "window", "back from the last rising zero crossing of dry in the tap's later half (its end if none)" },
        { "samples", shapeSamples },
        { "fill", (double) shapeFill },
        { "peakFloor", (double) shapePeakFloor },
        { "fps", 60 },
        { "noFrame", "no fresh tap since the last frame: nothing drawn" },
        { "band", object ({ { "x", (double) b.getX() + bandOffset.x },
                            { "y", (double) b.getY() + bandOffset.y },
                            { "w", (double) b.getWidth() },
                            { "h", (double) b.getHeight() } }) },
        { "silence", object ({ { "fades", fades },
                               { "judgedOn", "dry's peak over the tap; no frame is no sound" },
                               { "quietDb", quietDb },
                               { "quietMs", quietMs },
                               { "fadeOutMs", fadeOutMs },
                               { "fadeInMs", fadeInMs } }) },
    });
}

} // namespace tamsvik::face
