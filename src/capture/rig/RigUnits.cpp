/*
 * Gives the sample-level units for playing two stages side by side: a gliding delay, a fade
 * between two slots, cut filters, tone bands and a clean path that follows the slots.
 * SlotFade::advance runs once a chunk and returns a Step of mix and level ramps plus a possible
 * load request; mixSlots turns that Step into audio. WindowRing takes the same Step, so its clean
 * signal moves with the slots; its calls build on each other as write, setLags, render, blend.
 * Tone settings become biquad sections in bandsOfPlace, and BandRunner glides to them. State
 * carries over from chunk to chunk, so ramps start where the last ones ended.
 */
#include "capture/rig/RigUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quorvane::rigplayer
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Slot A plays with weight 1 - mix. The mix runs in a straight line over the chunk, so checking
// its two ends covers the samples between.
bool silentA (const SlotFade::Step& s) { return 1.0 - s.mixTo <= 0.0 && 1.0 - s.mixFrom <= 0.0; }
bool silentB (const SlotFade::Step& s) { return std::max (s.mixFrom, s.mixTo) <= 0.0; }

// Keeps feedback states from holding a NaN or decaying on into denormal numbers, which are slow to
// compute.
float flushed (float v) { return std::isfinite (v) && std::abs (v) >= 1e-15f ? v : 0.0f; }

/** One smoothing step toward a target with factor k, as the rig player's gains do. */
float smoothToward (float current, float target, double k)
{
    // k is the share of the distance that remains: from 1.0 toward 0.0 with k = 0.25 the result is
    // 0.25.
    const auto d = (double) (current - target) * k;

    if (std::abs (d) < 1e-30)
        return target;

    const auto next = (float) (target + d);
    // Float rounding can stall the approach just short of the target. Landing on it exactly lets
    // callers test for arrival with ==, as planRamps and blend do.
    return next == current ? target : next;
}
} // namespace

//==============================================================================
void AlignDelay::clear() noexcept
{
    std::memset (history, 0, sizeof (history));
    // Ends a running glide at the newest target, so no tap of the old delay is faded in after the
    // clear.
    current = previous = target;
    position = length = 0;
}

void AlignDelay::clearChannel (int channel) noexcept
{
    // The glide fields stay as they are because both channels share them.
    if (channel == 0 || channel == 1)
        std::memset (history[channel], 0, sizeof (history[channel]));
}

void AlignDelay::setTarget (int delay, int glideSamples) noexcept
{
    // The history holds maxDelay samples a channel, so a longer delay would read before its start.
    target = std::clamp (delay, 0, maxDelay);

    if (glideSamples > 0)
    {
        // A running glide is not cut short, as that would jump between taps. The new target waits,
        // and advance() starts its glide once this one has ended.
        if (position >= length && target != current)
        {
            previous = current;
            current = target;
            position = 0;
            length = glideSamples;
        }
    }
    else
    {
        current = previous = target;
        position = length = 0;
    }
}

// Reads the glide position without moving it, so both channels can be run over the same samples;
// advance() must follow once with the same n. scratch needs room for n samples and must not
// overlap x.
void AlignDelay::process (int c, float* x, int n, float* scratch) noexcept
{
    if (n <= 0 || c < 0 || c > 1)
        return;

    // The output overwrites x in place, while later taps still need the unchanged input.
    std::memcpy (scratch, x, sizeof (float) * (size_t) n);
    const auto* h = history[c];
    // The last history entry is the sample just before this block: with i = 0 and d = 1 the tap
    // reads h[maxDelay - 1], and with d = maxDelay it reads h[0].
    const auto tap = [h, scratch] (int i, int d) { return i < d ? h[maxDelay + i - d] : scratch[i - d]; };

    for (int i = 0; i < n; ++i)
    {
        auto y = tap (i, current);

        if (position + i < length)
        {
            const auto old = tap (i, previous);
            // The weight of the new tap ends at exactly 1. With length 4 it runs 0.25, 0.5, 0.75,
            // 1.
            y = old + (float) (position + i + 1) / (float) length * (y - old);
        }

        x[i] = y;
    }

    auto* hist = history[c];

    if (n < maxDelay)
    {
        // Source and target overlap, hence memmove. The history keeps the newest maxDelay samples
        // in time order, which the tap arithmetic relies on.
        std::memmove (hist, hist + n, sizeof (float) * (size_t) (maxDelay - n));
        std::memcpy (hist + maxDelay - n, scratch, sizeof (float) * (size_t) n);
    }
    else
        std::memcpy (hist, scratch + n - maxDelay, sizeof (float) * maxDelay);
}

void AlignDelay::advance (int n) noexcept
{
    position = std::min (position + n, length);

    // Starts the glide that setTarget() had to put off, with the length of the one just finished.
    // A length of 0 means no glide is set up.
    if (position >= length && target != current && length > 0)
    {
        previous = current;
        current = target;
        position = 0;
    }
}

//==============================================================================
void SlotFade::load (int slot, uint64_t newStage, int64_t prewarmSamples) noexcept
{
    stage[slot] = newStage;
    // A prewarm of 0 makes the slot count as warm at once, since warm also starts at 0.
    prewarm[slot] = std::max<int64_t> (prewarmSamples, 0);
    warm[slot] = 0;
    idleCount[slot] = 0;
    // Clearing pending tells the fade that the load it asked for has arrived; until then no other
    // promotion is made.
    pending[slot] = idle[slot] = false;
    pendingStage[slot] = servedStage[slot] = 0;
}

namespace
{
/** A new request wakes the idle slots and forgets what was served of a changed stage. */
void takeRequestChange (SlotFade& s, const SlotFade::Request& request, const uint64_t (&requested)[2], const uint64_t (&last)[2])
{
    for (int k = 0; k < 2; ++k)
    {
        if (s.idle[k])
        {
            // A woken slot has to run through its prewarm again before it may be heard.
            s.warm[k] = 0;
            s.prewarm[k] = std::max<int64_t> (s.prewarm[k], 0);
            s.pending[k] = s.idle[k] = false;
            s.idleCount[k] = 0;
            s.pendingStage[k] = s.servedStage[k] = 0;
        }

        // A served stage is not asked for again, so a changed request must drop that mark to
        // become loadable.
        if (requested[k] != last[k])
            s.servedStage[k] = 0;
    }

    s.lastStageA = request.stageA;
    s.lastStageB = request.stageB;
    s.lastPosition = request.position;
}

/** Where the crossfade heads: the requested position once both slots play, else the slot that can. */
double targetPosition (const SlotFade& s, const SlotFade::Request& request, const bool (&playable)[2])
{
    // With no playable slot the mix stays where it is; the level fades down instead.
    if (! playable[1])
        return playable[0] ? 0.0 : s.position;

    if (! playable[0])
        return 1.0;

    // While A holds its requested stage and B does not, the mix rests fully on A, which also
    // silences B so that it can be loaded.
    if (s.stage[0] == request.stageA)
        return s.stage[1] == request.stageB ? std::clamp (request.position, 0.0, 1.0) : 0.0;

    if (s.stage[1] == request.stageB)
        return 1.0;

    // Neither slot holds what is asked. A slot is loaded only once it is silent, so the
    // crossfade heads away from the one that waits for a stage; heading to it would hear
    // its old stage for ever.
    if ((request.stageA != 0) != (request.stageB != 0))
        return request.stageA != 0 ? 1.0 : 0.0;

    // Goes to the nearer end, which silences one slot soonest. From 0.3 the mix heads to 0, and B
    // becomes free to load.
    return s.position <= 0.5 ? 0.0 : 1.0;
}

/** Moves the mix towards u and the level towards what the playable slots allow, one step a chunk. */
void moveMixAndLevel (SlotFade::Step& out, SlotFade& s, double u, const bool (&playable)[2], const SlotFade::Params& params)
{
    // The lower bound keeps the mix moving even when the step is given as zero or negative.
    const auto step = std::clamp (params.stepPerChunk, 1e-9, 1.0);
    // Moves by at most one step: from 0.2 toward 1.0 with step 0.25 the mix reaches 0.45 in this
    // chunk.
    s.position = std::clamp (s.position + std::clamp (u - s.position, -step, step), 0.0, 1.0);
    out.mixTo = s.position;

    const bool audibleA = 1.0 - out.mixTo > 0.0 || 1.0 - out.mixFrom > 0.0;
    const bool audibleB = std::max (out.mixFrom, out.mixTo) > 0.0;
    // A slot that is heard but cannot play pulls the whole output down, so its gap is faded rather
    // than cut.
    const double levelTarget = (! playable[0] && audibleA) || (! playable[1] && audibleB) ? 0.0 : 1.0;
    out.levelFrom = s.level;
    s.level = std::clamp (s.level + std::clamp (levelTarget - s.level, -step, step), 0.0, 1.0);
    out.levelTo = s.level;
}

/** Asks for a requested stage to be loaded into a slot that may take it now. */
void promoteRequestedStage (SlotFade::Step& out, SlotFade& s, const uint64_t (&requested)[2])
{
    // One load at a time: while either slot waits for its stage, no second request goes out.
    if (s.pending[0] || s.pending[1])
        return;

    // A slot is filled when the crossfade does not hear it; failing that, a slot that
    // holds no stage is filled even where it is heard: it plays nothing, so the load
    // cuts nothing, and waiting for it to fall silent would wait for ever.
    for (const bool emptyOnly : { false, true })
    {
        for (int k = 0; k < 2 && ! out.promotion; ++k)
        {
            const auto q = requested[k];
            // Judged at the position reached by the end of this chunk, so moveMixAndLevel has to
            // run first.
            const bool silentAtNew = k == 0 ? 1.0 - s.position <= 0.0 : s.position <= 0.0;
            const bool fillable = emptyOnly ? s.stage[k] == 0 : silentAtNew;

            // Stage 0 stands for no stage and is not loaded.
            if (q != s.stage[k] && fillable && q != 0 && q != s.servedStage[k])
            {
                out.promotion = true;
                out.promotionSlot = (uint32_t) k;
                out.promotionStage = q;
                // Marks the slot unplayable from the next chunk until load() clears the flag.
                s.pending[k] = true;
                s.pendingStage[k] = q;
            }
        }

        if (out.promotion)
            break;
    }
}

/** Counts how long each warm, silent slot has held its request, and parks it after the hold. */
void countIdleSlots (const SlotFade::Step& out, SlotFade& s, const uint64_t (&requested)[2], const bool (&warmFlag)[2],
                     bool changed, int n, const SlotFade::Params& params)
{
    for (int k = 0; k < 2; ++k)
    {
        if (changed)
        {
            s.idleCount[k] = 0;
            continue;
        }

        // A slot with nothing asked of it, or whose request was already served, also counts as
        // settled and may be parked.
        const bool holdsRequest = s.stage[k] == requested[k] || requested[k] == 0 || requested[k] == s.servedStage[k];
        const bool silent = k == 0 ? silentA (out) : silentB (out);

        if (! s.idle[k] && warmFlag[k] && ! s.pending[k] && s.stage[k] != 0 && holdsRequest && silent)
        {
            // The count is tested before n is added. With a hold of 1000 and chunks of 512 the
            // count reads 0, 512, 1024, so the slot parks in the third chunk. A hold of 0 or less
            // turns parking off.
            if (params.idleHold > 0 && s.idleCount[k] >= params.idleHold)
                s.idle[k] = true;

            s.idleCount[k] += n;
        }
        else
            s.idleCount[k] = 0;
    }
}
} // namespace

// Works in a fixed order: take in a changed request, find which slots can play, move the mix and
// level, ask for a load, then count idle time. The later steps read what the earlier ones wrote to
// s and out.
SlotFade::Step& SlotFade::advance (Step& out, SlotFade& s, const Request& request, int n, const Params& params) noexcept
{
    if (params.dip)
        return advanceDip (out, s, request, n, params);

    // Clears the promotion of the last chunk, which would otherwise ask for the same load twice.
    out = {};
    out.mixFrom = s.position;

    if (n <= 0)
    {
        out.mixTo = s.position;
        return out;
    }

    const uint64_t requested[2] = { request.stageA, request.stageB };
    const uint64_t last[2] = { s.lastStageA, s.lastStageB };
    // Compared before takeRequestChange overwrites the remembered request.
    const bool changed = request.stageA != s.lastStageA || request.stageB != s.lastStageB || request.position != s.lastPosition;

    if (changed)
        takeRequestChange (s, request, requested, last);

    bool warmFlag[2], playable[2];

    for (int k = 0; k < 2; ++k)
    {
        // Warmth is read before this chunk is counted. With a prewarm of 1000 and chunks of 512,
        // warm reads 0, 512, 1024, so the slot becomes playable in the third chunk.
        warmFlag[k] = ! s.idle[k] && s.warm[k] >= s.prewarm[k];

        if (s.stage[k] != 0 && ! s.idle[k] && ! s.pending[k])
            s.warm[k] += n;

        playable[k] = s.stage[k] != 0 && ! s.pending[k] && warmFlag[k];
    }

    moveMixAndLevel (out, s, targetPosition (s, request, playable), playable, params);
    promoteRequestedStage (out, s, requested);
    countIdleSlots (out, s, requested, warmFlag, changed, n, params);
    return out;
}

namespace
{
/** The side the dip plays (h) and the stage it wants there (g): the requested side's
    stage, or what already plays once that stage was served. */
void chooseDipSide (const SlotFade& s, const SlotFade::Request& request, int& h, uint64_t& g)
{
    h = request.position >= 0.5 ? 1 : 0;
    g = h == 1 ? request.stageB : request.stageA;

    // Stage 0 also lands here while nothing is marked as served, so an empty request keeps playing
    // what is loaded.
    if (g == s.servedStage[h])
    {
        if (s.stage[h] != 0)
            g = s.stage[h];
        else if (s.stage[1 - h] != 0)
        {
            // The wanted side is empty, so the dip stays with the other side's stage instead of
            // fading to silence.
            h = 1 - h;
            g = s.stage[h];
        }
    }
}

/** Moves the dip's level towards its target at the dip's own rate down or up. */
void moveDipLevel (SlotFade::Step& out, SlotFade& s, double levelTarget, int n, const SlotFade::Params& params)
{
    // K is the number of samples for a full move between 0 and 1; the floor of 1 avoids a division
    // by zero.
    const auto K = (double) std::max<int64_t> (1, levelTarget > s.level ? params.dipUp : params.dipDown);
    const double maxMove = (double) n / K;
    const double d = std::abs (levelTarget - s.level);
    out.levelFrom = s.level;

    if (d <= maxMove)
    {
        // The target is met inside the chunk, so the ramp is shortened to keep its slope. With K =
        // 1000 and 0.1 left to go, it lasts 100 of 512 samples, and mixSlots holds the level after
        // that.
        if (d > 0.0)
            out.levelRampLength = (int) std::clamp<long> (std::lround (K * d), 1, n);

        s.level = levelTarget;
    }
    else
        s.level += levelTarget > s.level ? maxMove : -maxMove;

    out.levelTo = s.level;
}

/** Asks for the wanted stage in the dip's side once it cannot be heard there. */
void promoteDipStage (SlotFade::Step& out, SlotFade& s, int h, uint64_t g, bool silent)
{
    if (s.pending[0] || s.pending[1] || g == 0)
        return;

    const bool inaudible = h == 1 ? s.position <= 0.0 : s.position >= 1.0;
    // While the output still sounds, the side may be filled if the mix gives it no weight and it
    // is empty or parked, so the load cuts nothing that is heard.
    const bool allowed = silent || (inaudible && (s.stage[h] == 0 || s.idle[h]));

    if (allowed && g != s.stage[h] && g != s.servedStage[h])
    {
        out.promotion = true;
        out.promotionSlot = (uint32_t) h;
        out.promotionStage = g;
        s.pending[h] = true;
        s.pendingStage[h] = g;
        s.idle[h] = false;
        // Warming starts over, since what the old stage had run through says nothing about the new
        // one.
        s.warm[h] = 0;
    }
}
} // namespace

// Switches sides without playing both at once. As long as the wanted side is not ready the level
// falls; at zero the position jumps across, and once the stage there is loaded and warm the level
// rises again.
SlotFade::Step& SlotFade::advanceDip (Step& out, SlotFade& s, const Request& request, int n, const Params& params) noexcept
{
    out = {};
    out.mixFrom = s.position;

    if (n <= 0)
    {
        out.mixTo = s.position;
        return out;
    }

    if (request.stageA != s.lastStageA) s.servedStage[0] = 0;
    if (request.stageB != s.lastStageB) s.servedStage[1] = 0;
    s.lastStageA = request.stageA;
    s.lastStageB = request.stageB;
    s.lastPosition = request.position;

    int h = 0;
    uint64_t g = 0;
    chooseDipSide (s, request, h, g);

    // Taken before the level moves, so it tells whether this chunk starts from silence.
    const bool silent = s.level <= 0.0;

    for (int k = 0; k < 2; ++k)
    {
        if (s.stage[k] != 0 && ! s.pending[k] && ! s.idle[k])
        {
            const bool notChosen = h != k || g == 0 || g != s.stage[k];
            const bool away = k == 0 ? s.position >= 1.0 : s.position <= 0.0;

            // In silence a slot that is not the chosen one can be parked at once. While sound is
            // heard, a slot is parked only if the mix has left it completely.
            if (silent ? notChosen : away)
                s.idle[k] = true;
        }

        s.idleCount[k] = 0;

        if (s.pending[k])
            s.warm[k] = 0;
    }

    // The wanted stage is still in a parked slot. Loading it onto itself clears the idle flag and
    // restarts the prewarm without a new request.
    if (silent && g != 0 && g == s.stage[h] && s.idle[h])
        s.load (h, g, s.prewarm[h]);

    bool warmFlag[2];

    for (int k = 0; k < 2; ++k)
    {
        warmFlag[k] = ! s.idle[k] && s.warm[k] >= s.prewarm[k];

        if (s.stage[k] != 0 && ! s.idle[k] && ! s.pending[k])
            s.warm[k] += n;
    }

    const double t = h == 1 ? 1.0 : 0.0;

    if (silent)
    {
        s.position = t;
        // Both ends of the mix ramp are set to the new side. The level is zero here, so the jump
        // makes no click.
        out.mixFrom = t;
    }

    out.mixTo = s.position;

    // The exact comparison with t holds because the position is set to plain 0 or 1 during
    // silence.
    const bool ready = s.position == t && g != 0 && s.stage[h] == g && ! s.pending[h] && ! s.idle[h] && warmFlag[h];
    moveDipLevel (out, s, ready ? 1.0 : 0.0, n, params);
    promoteDipStage (out, s, h, g, silent);
    return out;
}

// Mixes b into a in place and then applies the level. Muted wins over bOnly, and bOnly over aOnly;
// with aOnly the samples of a go straight to the level stage.
void mixSlots (float* a, const float* b, int n, const SlotFade::Step& step, SlotFade::Flags flags) noexcept
{
    if (n <= 0)
        return;

    if (flags.muted)
    {
        std::fill (a, a + n, 0.0f);
        return;
    }

    if (flags.bOnly)
        std::copy (b, b + n, a);
    else if (! flags.aOnly)
    {
        auto w = step.mixFrom;
        const auto dw = (step.mixTo - step.mixFrom) / n;

        for (int i = 0; i < n; ++i)
        {
            // Stepping before use makes the last sample land on mixTo, which is where the next
            // chunk's ramp starts.
            w += dw;
            a[i] = (float) ((1.0 - w) * a[i] + w * b[i]);
        }
    }

    if (step.levelFrom < 1.0 || step.levelTo < 1.0)
    {
        // A ramp length outside 1 to n means the ramp spans the whole chunk.
        const int L = step.levelRampLength < 1 || step.levelRampLength > n ? n : step.levelRampLength;
        auto v = step.levelFrom;
        const auto dv = (step.levelTo - step.levelFrom) / L;

        for (int i = 0; i < n; ++i)
        {
            // Past the ramp the target itself is used, so rounding from the repeated additions
            // does not linger.
            v = i < L ? v + dv : step.levelTo;
            a[i] *= (float) v;
        }
    }
}

//==============================================================================
void CutFilter::design (bool highPass, double f, int order, double rate) noexcept
{
    // Set first, so rejected settings leave no sections and process() passes the signal unchanged.
    // The filter states are kept; resetState() clears them.
    count = 0;

    // The negated comparisons also turn away NaN.
    if (order < 1 || order > 8 || ! (f > 0.0) || ! (rate > 0.0))
        return;

    const auto limit = 0.45 * rate;

    // A low-pass this high is left out, at 48000 from 21600 upward. A high-pass is held at the
    // limit instead, as dropping it would let everything through.
    if (! highPass && f >= limit)
        return;

    // The tangent makes up for the frequency warping of the bilinear transform, so the cutoff
    // lands on f.
    const auto g = std::tan (std::min (f, limit) * pi / rate);

    for (int i = 1; i <= order / 2; ++i)
    {
        // Damping of one Butterworth pole pair. Order 4 gives 0.765 for i = 1 and 1.848 for i = 2.
        const auto s = 2.0 * std::sin ((2 * i - 1) * pi / (2.0 * order));
        const auto h = 1.0 / (1.0 + g * s + g * g);
        auto& c = sections[count++];

        if (highPass)
            c = { h, -2.0 * h, h, 0.0, 0.0 };
        else
            c = { h * g * g, 2.0 * h * g * g, h * g * g, 0.0, 0.0 };

        // The feedback terms depend on the poles alone, so low-pass and high-pass share them.
        c[3] = 2.0 * (g * g - 1.0) * h;
        c[4] = (1.0 - g * s + g * g) * h;
    }

    // An odd order has one real pole left, built as a first-order section with zero second-order
    // terms. Order 3 thus uses two sections.
    if (order % 2 == 1)
    {
        const auto e = 1.0 / (g + 1.0);
        sections[count++] = highPass ? Biquad { e, -e, 0.0, (g - 1.0) * e, 0.0 } : Biquad { e * g, e * g, 0.0, (g - 1.0) * e, 0.0 };
    }
}

void CutFilter::resetState() noexcept
{
    std::memset (s1, 0, sizeof (s1));
    std::memset (s2, 0, sizeof (s2));
}

void CutFilter::process (float** channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < std::min (numChannels, 2); ++c)
    {
        auto* x = channels[c];

        // One section runs over the whole block before the next, which then takes the result from
        // x.
        for (int k = 0; k < count; ++k)
        {
            const auto& b = sections[k];
            auto a = s1[c][k], z = s2[c][k];

            for (int i = 0; i < numSamples; ++i)
            {
                const double in = x[i];
                const double y = b[0] * in + a;
                // a needs the old z, so these two updates must keep their order.
                a = b[1] * in - b[3] * y + z;
                z = b[2] * in - b[4] * y;
                x[i] = (float) y;
            }

            s1[c][k] = a;
            s2[c][k] = z;
        }
    }
}

//==============================================================================
BandSection designBand (int type, double hz, double gainDb, double q, double rate, double pivot) noexcept
{
    if (! (rate > 0.0))
        rate = 48000.0;

    // Stays clear of half the rate, where the sine in alpha falls to zero; at 48000 the top is
    // 23520.
    hz = std::clamp (hz, 10.0, 0.49 * rate);
    q = std::clamp (q, 0.05, 20.0);
    const auto w0 = 2.0 * pi * hz / rate;
    // A is the square root of the linear gain: 12 dB gives about 2, and the sections reach A
    // squared, about 4.
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto alpha = std::sin (w0) / (2.0 * q);
    const auto c = std::cos (w0);
    double b0, b1, b2, a0, a1, a2;

    // Low shelf: the gain applies below hz, and the response returns to unity toward high
    // frequencies.
    if (type == 0)
    {
        const auto beta = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1) - (A - 1) * c + beta);
        b1 = 2 * A * ((A - 1) - (A + 1) * c);
        b2 = A * ((A + 1) - (A - 1) * c - beta);
        a0 = (A + 1) + (A - 1) * c + beta;
        a1 = -2 * ((A - 1) + (A + 1) * c);
        a2 = (A + 1) + (A - 1) * c - beta;
    }
    else if (type == 2 || type == 3)
    {
        // High shelf, the mirror image of the low one. Type 3 uses the same shape and is shifted
        // in level further down.
        const auto beta = 2.0 * std::sqrt (A) * alpha;
        b0 = A * ((A + 1) + (A - 1) * c + beta);
        b1 = -2 * A * ((A - 1) + (A + 1) * c);
        b2 = A * ((A + 1) + (A - 1) * c - beta);
        a0 = (A + 1) - (A - 1) * c + beta;
        a1 = 2 * ((A - 1) - (A + 1) * c);
        a2 = (A + 1) - (A - 1) * c - beta;
    }
    else
    {
        // Remaining types give a peak around hz. At 0 dB, A is 1 and numerator and denominator
        // cancel.
        b0 = 1 + alpha * A;
        b1 = -2 * c;
        b2 = 1 - alpha * A;
        a0 = 1 + alpha / A;
        a1 = -2 * c;
        a2 = 1 - alpha / A;
    }

    // Dividing by a0 lets the runner leave it out. The order b0, b1, b2, a1, a2 is the one that
    // runBand indexes.
    BandSection s { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };

    if (type == 3)
    {
        // Scaling the numerator shifts the whole curve, turning the shelf into a tilt. With 6 dB
        // and pivot 0.5 the lows go to -3 dB and the highs to +3 dB.
        const auto scale = std::pow (10.0, -std::clamp (pivot, 0.0, 1.0) * gainDb / 20.0);
        s[0] *= scale;
        s[1] *= scale;
        s[2] *= scale;
    }

    return s;
}

BandSection designSweptBand (const SweptBand& band, double w, double rate, double hz, double q) noexcept
{
    w = std::clamp (w, -1.0, 1.0);
    // The sign of w picks which range applies. With w = -0.5 and rangeLoDb = -12 the gain is -6
    // dB.
    const auto gain = w < 0.0 ? std::abs (w) * band.rangeLoDb : w * band.rangeHiDb;

    if (! (hz > 0.0))
    {
        hz = band.hz;
        const auto end = w < 0.0 ? band.hzAtLo : band.hzAtHi;

        // Moves along a ratio, which suits pitch: from 1000 toward 4000 at w = 0.5 gives 2000. An
        // end of 0 or less leaves hz fixed.
        if (end > 0.0 && band.hz > 0.0)
            hz = band.hz * std::pow (end / band.hz, std::abs (w));
    }

    if (! (q > 0.0))
    {
        q = band.q;
        const auto end = w < 0.0 ? band.qAtLo : band.qAtHi;

        // Q moves in a straight line instead: from 1 toward 3 at w = 0.5 gives 2.
        if (end > 0.0)
            q = band.q + (end - band.q) * std::abs (w);
    }

    return designBand ((int) band.type, hz, gain, q, rate, band.pivot);
}

// The label must match exactly, and the first matching position wins. Without a match the list
// stays empty and the control adds no filtering.
std::vector<BandSection> fixedBandsOf (const ToneControl& control, const std::string& label, double rate)
{
    std::vector<BandSection> sections;

    for (const auto& position : control.positions)
        if (position.value == label)
        {
            for (const auto& band : position.bands)
                sections.push_back (designBand ((int) band.type, band.hz, band.gainDb, band.q, rate, band.pivot));

            break;
        }

    return sections;
}

std::vector<BandSection> bandsOfPlace (int place, const std::vector<ToneControl>& tones, const TextMap& values, double rate)
{
    std::vector<BandSection> sections;

    for (const auto& control : tones)
    {
        // Other placements give -1, so they are passed over when the caller asks for place 0 or 1.
        const int controlPlace = control.placement == "pre" ? 0 : control.placement == "post" ? 1 : -1;

        if (controlPlace != place)
            continue;

        const auto found = values.find (control.name);
        // A chosen value comes first, then the default, then the reference position.
        const auto label = found != values.end() ? found->second
                         : ! control.defaultValue.empty() ? control.defaultValue : control.reference;

        if (control.sweptBands.empty())
        {
            bool hasFixed = false;

            for (const auto& position : control.positions)
                hasFixed = hasFixed || ! position.bands.empty();

            if (hasFixed)
                for (const auto& s : fixedBandsOf (control, label, rate))
                    sections.push_back (s);

            continue;
        }

        const auto S = control.sweep;
        const auto k = parseShortDecimal (label);

        // Without a positive sweep or a readable number there is no position to work from, so the
        // control adds nothing.
        if (S <= 0 || k < 0)
            continue;

        const auto v = std::clamp ((double) k / S, 0.0, 1.0);
        const auto N = parseShortDecimal (control.reference);
        // Stays 0 when the reference is unusable, which leaves the swept bands at 0 dB.
        double w = 0.0;

        if (N >= 0 && N <= S)
        {
            const auto D = (double) N / S;

            // Stretches both sides of the reference to a full unit. With S = 10, reference 5 and
            // value 8, v is 0.8 and D is 0.5, so w is 0.6. The checks on D avoid dividing by zero
            // when the reference sits at an end.
            if (std::abs (v - D) >= 1e-12)
                w = v < D ? (D == 0.0 ? 0.0 : (v - D) / D) : (D == 1.0 ? 0.0 : (v - D) / (1.0 - D));
        }

        for (const auto& band : control.sweptBands)
        {
            double hz = 0.0, q = 0.0;

            // Zeros tell designSweptBand to work out frequency and Q from the band itself; they
            // also wipe values left by a failed lookup.
            if (band.hzBy.empty() || ! driverValue (tones, values, band.hzBy, hz, q))
                hz = q = 0.0;

            sections.push_back (designSweptBand (band, w, rate, hz, q));
        }
    }

    return sections;
}

BandSet initBandSet() noexcept
{
    BandSet set;

    for (auto& s : set.sections)
        s = { 1.0, 0.0, 0.0, 0.0, 0.0 };

    return set;
}

namespace
{
double ringTime (double a1, double a2, double cap)
{
    const auto disc = a1 * a1 - 4.0 * a2;
    // Size of the larger pole of z^2 + a1 z + a2: from the root formula when the poles are real,
    // from the square root of a2 when they are a complex pair.
    const auto r = disc >= 0.0 ? (std::sqrt (disc) + std::abs (a1)) / 2.0 : std::sqrt (std::abs (a2));

    if (r <= 0.0)
        return 0.0;

    // Samples until the ringing has dropped by 60 dB; a pole of 0.99 takes about 687. At 1 or
    // above it does not die away, so the cap stands in.
    return r < 1.0 ? std::log (0.001) / std::log (r) : cap;
}
} // namespace

// Glides last as long as the slower of the two filters rings, so sharp low bands change gently. At
// 48000 the bounds are about 64 and 2048 samples.
int BandRunner::glideLengthFor (const BandSection& from, const BandSection& to) const noexcept
{
    const auto m = std::max (1, (int) (0.0013333333333333333 * sampleRate));
    const auto cap = std::max ((int) (0.042666666666666665 * sampleRate), m);
    const auto T = std::max (ringTime (from[3], from[4], cap), ringTime (to[3], to[4], cap));
    return T <= m ? m : (int) std::min (T, (double) cap);
}

void BandRunner::takeSet (const BandSet& set) noexcept
{
    // Newly added bands start right at their coefficients with empty states, as there is nothing
    // to glide from. Bands already running are left for process() to glide. The loop needs the old
    // count, so active is replaced last.
    for (int i = active.count; i < set.count; ++i)
    {
        auto& b = bands[i];
        b.target = b.start = b.current = set.sections[i];
        b.perChannel[0] = b.perChannel[1] = set.sections[i];
        b.glidePosition = b.glideLength = 0;
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
    }

    active = set;
}

// Filters one piece in place. Both channels read the same glide position, which moves on after the
// channel loop.
void BandRunner::runBand (Band& band, float** channels, int numChannels, int offset, int count) noexcept
{
    const auto d = band.glidePosition;
    const auto L = band.glideLength;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* x = channels[c] + offset;
        double s1 = band.s1[c], s2 = band.s2[c];
        auto co = band.target;

        for (int j = 0; j < count; ++j)
        {
            if (d < L && d + j < L)
            {
                // Reaches 1 on the last glide sample, where the coefficients equal the target.
                const auto t = (double) (d + j + 1) / L;

                for (int k = 0; k < 5; ++k)
                    co[k] = band.start[k] + (band.target[k] - band.start[k]) * t;
            }
            else
                co = band.target;

            const double in = x[j];
            const double y = co[0] * in + s1;
            s1 = (float) (co[1] * in - co[3] * y + s2);
            s2 = (float) (co[2] * in - co[4] * y);
            x[j] = (float) y;
        }

        band.s1[c] = (float) s1;
        band.s2[c] = (float) s2;
        band.perChannel[c] = co;
        // Keeps the coefficients of the last sample, so a change arriving mid-glide starts from
        // what was heard and not from the old target.
        band.current = co;
    }

    if (d < L)
        band.glidePosition = std::min (d + count, L);
}

void BandRunner::process (float** channels, int numChannels, int n) noexcept
{
    numChannels = std::min (numChannels, 2);

    for (int i = 0; i < active.count; ++i)
    {
        auto& b = bands[i];

        // A bitwise comparison is enough to notice a new design. Once the target is copied it
        // matches again, so the glide is not restarted in the next block.
        if (std::memcmp (active.sections[i].data(), b.target.data(), sizeof (BandSection)) != 0)
        {
            b.start = b.current;
            b.target = active.sections[i];
            b.glidePosition = 0;
            b.glideLength = glideLengthFor (b.start, b.target);
        }
    }

    int done = 0;

    while (done < n)
    {
        // Pieces end on a 64-sample grid that carries over between calls. With counter 40 and n =
        // 100 they are 24, 64 and 12 samples, so the cleanup does not depend on the block size.
        const auto piece = std::min (64 - counter, n - done);

        for (int i = 0; i < active.count; ++i)
            runBand (bands[i], channels, numChannels, done, piece);

        done += piece;
        counter += piece;

        if (counter >= 64)
        {
            counter = 0;

            for (auto& b : bands)
                for (int c = 0; c < 2; ++c)
                {
                    // One bad state spoils the other through the feedback, so both are cleared
                    // together.
                    if (! std::isfinite (b.s1[c]) || ! std::isfinite (b.s2[c]))
                        b.s1[c] = b.s2[c] = 0.0f;
                    else
                    {
                        b.s1[c] = flushed (b.s1[c]);
                        b.s2[c] = flushed (b.s2[c]);
                    }
                }
        }
    }

    // The grid may not end with this call, so non-finite states are cleared here too and do not
    // reach the next block.
    for (auto& b : bands)
        for (int c = 0; c < 2; ++c)
            if (! std::isfinite (b.s1[c]) || ! std::isfinite (b.s2[c]))
                b.s1[c] = b.s2[c] = 0.0f;
}

void BandRunner::clearStates() noexcept
{
    for (auto& b : bands)
        b.s1[0] = b.s1[1] = b.s2[0] = b.s2[1] = 0.0f;
}

void BandRunner::reset() noexcept
{
    clearStates();

    for (auto& b : bands)
        b.glidePosition = b.glideLength = 0;

    counter = 0;
}

//==============================================================================
void WindowRing::prepare (double sampleRate, int maxBlock, int numChannels)
{
    rate = sampleRate > 0.0 ? sampleRate : 48000.0;
    channels = std::clamp (numChannels, 1, 2);
    block = std::max (1, maxBlock);
    const auto window = (int) std::ceil (rate * 0.042666666666666665);
    size_t length = 1;

    // A power of two lets the mask replace a modulo. Block 512 and window 2048 need 2561 samples
    // and get 4096, so a lag up to the window still finds its samples after a full block is
    // written.
    while (length < (size_t) (block + window + 1))
        length <<= 1;

    for (auto& ring : rings)
        ring.assign (length, 0.0f);

    for (auto& m : matchedBuffers)
        m.assign ((size_t) block, 0.0f);

    // These buffers hold one block, so render() and blend() must not be given more than maxBlock
    // samples.
    slotScratch.assign ((size_t) block, 0.0f);
    alignScratch.assign ((size_t) block, 0.0f);
    mask = length - 1;
    lagGlideLength = std::max (1, (int) (0.01 * rate));
    crossover.init (rate, channels);
    reset();
}

// Clears what has been heard, meaning rings, delays, filter states and lags. Gains, coefficients
// and blend weights keep their values.
void WindowRing::reset() noexcept
{
    crossover.reset();

    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    counter = 0;
    total = 0;
    align[0].clear();
    align[1].clear();
    std::memset (x1, 0, sizeof (x1));
    std::memset (y1, 0, sizeof (y1));

    for (auto& lag : lags)
        lag = {};
}

void WindowRing::clearChannel (int c) noexcept
{
    // Lags and the write position are shared by both channels and stay untouched.
    if (! enabled || c < 0 || c >= 2)
        return;

    align[0].clearChannel (c);
    align[1].clearChannel (c);

    for (int slot = 0; slot < 2; ++slot)
        for (int a = 0; a < 2; ++a)
            x1[slot][c][a] = y1[slot][c][a] = 0.0f;

    std::fill (rings[c].begin(), rings[c].end(), 0.0f);
    crossover.clearChannel (c);
}

void WindowRing::zeroAllpassStates (int slot) noexcept
{
    std::memset (x1[slot], 0, sizeof (x1[slot]));
    std::memset (y1[slot], 0, sizeof (y1[slot]));
}

void WindowRing::write (const float* const* delayedDry, int n) noexcept
{
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i)
            rings[c][(size_t) ((total + (uint64_t) i) & mask)] = delayedDry[c][i];

    // Moves on after the channels are written. render() reads the n samples that end here, so it
    // must follow with the same n.
    total += (uint64_t) n;
}

void WindowRing::setLags (const int newLags[2], const uint64_t stages[2], const SlotFade::Step& fade) noexcept
{
    const bool levelSilent = fade.levelFrom <= 0.0 && fade.levelTo <= 0.0;

    for (int k = 0; k < 2; ++k)
    {
        auto& g = lags[k];
        const auto lag = newLags[k];
        const bool silent = levelSilent || (k == 0 ? silentA (fade) : silentB (fade));

        // The slot still plays the same stage and is heard, so a new lag has to glide. One that
        // comes during a glide is picked up by a later call, once that glide has ended.
        if (g.stage == stages[k] && ! silent)
        {
            g.target = lag;

            if (g.position >= lagGlideLength && lag != g.current)
            {
                g.previous = g.current;
                g.current = lag;
                g.position = 0;
            }
        }
        else
        {
            // Unheard or newly loaded slots can jump. The flag makes planRamps jump the gain and
            // allpass coefficients as well.
            slotSnap[k] = true;

            if (lag != g.current || g.position < lagGlideLength || g.stage != stages[k])
            {
                g.current = g.previous = g.target = lag;
                g.position = lagGlideLength;
            }
        }

        g.stage = stages[k];
    }
}

// Builds the clean signal as each slot would deliver it: lagged, finely aligned, passed through
// the allpasses and scaled. The two are then mixed with the slots' own Step, and blend() reads the
// result from matchedBuffers.
void WindowRing::render (int numChannels, int n, const SlotFade::Step& fade, const bool flip[2], const float allpass[2][2],
                         const SlotRun& run) noexcept
{
    if (n <= 0)
        return;

    // Planned once before the channel loop, so both channels follow the same ramps.
    const auto ramps = planRamps (n, flip, allpass);

    for (int c = 0; c < channels; ++c)
    {
        auto* matchedOut = matchedBuffers[c].data();

        if (c >= numChannels)
        {
            // blend() reads a buffer for every prepared channel, so one without input must hold
            // silence instead of old samples.
            std::fill (matchedOut, matchedOut + n, 0.0f);
            continue;
        }

        for (int j = 0; j < 2; ++j)
        {
            auto* out = j == 0 ? matchedOut : slotScratch.data();
            const bool ran = j == 0 ? run.aRan : run.bRan;

            if (! ran)
            {
                std::fill (out, out + n, 0.0f);
                continue;
            }

            readLagged (c, j, out, n);
            align[j].process (c, out, n, alignScratch.data());
            runAllpasses (c, j, out, n, ramps);

            auto gain = gains[j];

            for (int i = 0; i < n; ++i)
            {
                gain += ramps.gainStep[j];
                out[i] *= gain;
            }
        }

        mixSlots (matchedOut, slotScratch.data(), n, fade, run.flags);
    }

    // Positions move after the channel loop; moving them inside would put the second channel ahead
    // in the glide.
    for (auto& g : lags)
        g.position = std::min (g.position + n, lagGlideLength);

    align[0].advance (n);
    align[1].advance (n);
    commitRamps (ramps);
}

WindowRing::Ramps WindowRing::planRamps (int n, const bool flip[2], const float allpass[2][2]) noexcept
{
    // Smoothing with a time constant of 10 ms: at 48000 a block of 480 samples keeps about 0.37 of
    // the distance.
    const auto k = std::exp (-n / (0.01 * rate));
    Ramps r;

    for (int j = 0; j < 2; ++j)
    {
        const auto target = flip[j] ? -cleanGain : cleanGain;

        // Starting on the target makes the ramp below flat, which is how a jump is carried out.
        if (snap || slotSnap[j])
        {
            gains[j] = target;
            coefficients[j][0] = allpass[j][0];
            coefficients[j][1] = allpass[j][1];
        }

        slotSnap[j] = false;
        r.newGain[j] = smoothToward (gains[j], target, k);
        r.gainStep[j] = (r.newGain[j] - gains[j]) / (float) n;

        for (int a = 0; a < 2; ++a)
        {
            r.newCoef[j][a] = smoothToward (coefficients[j][a], allpass[j][a], k);
            r.coefStep[j][a] = (r.newCoef[j][a] - coefficients[j][a]) / (float) n;
            // With a coefficient of 1 at both ends and equal states, the allpass returns its
            // input, so it can be skipped.
            r.allpassActive[j][a] = coefficients[j][a] != 1.0f || r.newCoef[j][a] != 1.0f;
        }
    }

    return r;
}

void WindowRing::readLagged (int c, int j, float* out, int n) const noexcept
{
    // Read at the slot's lag, gliding from the previous lag over the glide length.
    const auto& g = lags[j];

    for (int i = 0; i < n; ++i)
    {
        // Absolute index of this sample: with total 1000 and n = 100 the block starts at 900, and
        // a lag of 30 reads 870. Unsigned wrap before the start does no harm, since the mask
        // divides the range evenly.
        const auto at = total + (uint64_t) i - (uint64_t) n;
        auto x = rings[c][(size_t) ((at - (uint64_t) g.current) & mask)];

        if (g.position + i < lagGlideLength)
        {
            const auto xp = rings[c][(size_t) ((at - (uint64_t) g.previous) & mask)];
            x = xp + (float) (g.position + i + 1) / (float) lagGlideLength * (x - xp);
        }

        out[i] = x;
    }
}

void WindowRing::runAllpasses (int c, int j, float* out, int n, const Ramps& ramps) noexcept
{
    for (int a = 0; a < 2; ++a)
    {
        auto& xs = x1[j][c][a];
        auto& ys = y1[j][c][a];

        if (! ramps.allpassActive[j][a])
        {
            // Leaves the states as a running filter with coefficient 1 would, so the filter can
            // set in later without a jump.
            xs = ys = out[n - 1];
            continue;
        }

        auto t = coefficients[j][a];

        for (int i = 0; i < n; ++i)
        {
            t += ramps.coefStep[j][a];
            const auto x = out[i];
            const auto y = t * (x - ys) + xs;
            xs = x;
            ys = y;
            out[i] = y;
        }
    }
}

void WindowRing::commitRamps (const Ramps& ramps) noexcept
{
    for (int j = 0; j < 2; ++j)
    {
        // Stores the planned end values and not the summed ramp, so exact arrival at a target is
        // kept.
        gains[j] = ramps.newGain[j];
        coefficients[j][0] = ramps.newCoef[j][0];
        coefficients[j][1] = ramps.newCoef[j][1];

        for (int c = 0; c < 2; ++c)
            for (int a = 0; a < 2; ++a)
            {
                x1[j][c][a] = flushed (x1[j][c][a]);
                y1[j][c][a] = flushed (y1[j][c][a]);
            }
    }

    snap = false;
}

// Blends the matched clean signal into out in place. It works in pieces on a 64-sample grid, with
// the weights ramped per sample and the cutoff moved once a piece.
void WindowRing::blend (float** out, int n) noexcept
{
    const bool noCrossover = crossoverHz >= 20000.0f;

    if (noCrossover != wasNoCrossover)
    {
        // The filters are skipped without a crossover, so their states are stale when it returns.
        crossover.reset();
        wasNoCrossover = noCrossover;
    }

    int done = 0;

    while (done < n)
    {
        const auto piece = std::min (n - done, 64 - counter);
        const auto k = std::exp (-piece / (0.01 * rate));
        const auto a = cleanAmount;
        float engagementTarget, cutoffTarget;

        if (a > 0.0f)
        {
            engagementTarget = 1.0f;
            // Switching on goes in two steps: the processed path fades in with the cutoff held
            // low, where it differs little from the wet signal, and then the cutoff rises.
            cutoffTarget = engagement >= 0.95f && ! noCrossover ? crossoverHz : 1.0f;
        }
        else
        {
            cutoffTarget = 1.0f;
            // Switching off runs the other way round: the cutoff comes down first, and engagement
            // holds until it is at 1.5 or below.
            engagementTarget = cutoff > 1.5f ? engagement : 0.0f;
        }

        const auto e0 = engagement, b0 = cleanWeight, w0 = wetWeight;
        const auto e1 = smoothToward (engagement, engagementTarget, k);
        const auto b1 = smoothToward (cleanWeight, a, k);
        const auto w1 = smoothToward (wetWeight, 1.0f - a, k);
        cutoff = smoothToward (cutoff, cutoffTarget, k);

        if (cutoff != lastSetCutoff)
        {
            crossover.setCutoff (cutoff);
            lastSetCutoff = cutoff;
        }

        const bool fullyEngaged = e0 == 1.0f && e1 == 1.0f;

        for (int c = 0; c < channels; ++c)
        {
            auto* x = out[c] + done;
            const auto* m = matchedBuffers[c].data() + done;
            auto e = e0, b = b0, w = w0;
            const auto de = (e1 - e0) / piece, db = (b1 - b0) / piece, dw = (w1 - w0) / piece;

            for (int i = 0; i < piece; ++i)
            {
                e += de;
                b += db;
                w += dw;
                auto v = b * m[i] + w * x[i];

                if (! noCrossover)
                    v = crossover.processLow (c, v) + crossover.processHigh (c, x[i]);

                // Once fully engaged v is written directly, which avoids the rounding of the
                // crossfade.
                x[i] = fullyEngaged ? v : x[i] + e * (v - x[i]);
            }
        }

        engagement = e1;
        cleanWeight = b1;
        wetWeight = w1;
        done += piece;
        counter += piece;

        if (counter >= 64)
        {
            counter = 0;
            crossover.flushTiny();
        }
    }

    crossover.flushNonFinite();

    // Clean blending shuts down after the fade-out has settled, so the last step cannot be heard.
    // Exact values are then stored for a neutral start next time.
    if (cleanAmount <= 0.0f && std::abs (engagement) <= 1e-9f && std::abs (cleanWeight) <= 1e-9f
        && std::abs (wetWeight - 1.0f) <= 1e-9f)
    {
        engagement = 0.0f;
        cleanWeight = 0.0f;
        wetWeight = 1.0f;
        enabled = active = false;
    }
}

} // namespace quorvane::rigplayer
