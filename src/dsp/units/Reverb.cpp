/*
 * Adds a room reverb to the input in place, working in pieces of at most maxBlock samples. Each
 * piece is faded into the wet buffers, run through the comb and all-pass network, modulated for
 * one type, then delayed, high-passed and scaled into the out buffers, which are finally added to
 * the channels. The setters turn type and decay into smoothed gains and an estimated tail length.
 * prepare must succeed before process does anything, since it allocates the buffers that the later
 * steps only index into.
 */
#include "dsp/units/Reverb.h"
#include "dsp/util/ApproxEqual.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tamsvik::dsp
{
namespace
{
    constexpr double pi = 3.141592653589793238;

    // Lengths in samples at 44100 Hz. Each length of the second channel is 23 samples longer than
    // its partner in the first, which makes the two tails differ.
    constexpr int combTunings[2][8] = { { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 },
                                        { 1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640 } };
    constexpr int allPassTunings[2][4] = { { 556, 441, 341, 225 }, { 579, 464, 364, 248 } };

    struct RoomType { float base, damping, width; };
    constexpr RoomType roomTypes[Reverb::numTypes] = {
        { 0.15f, 0.85f, 0.9f },   // Ambience
        { 0.35f, 0.5f, 0.8f },    // Room
        { 0.85f, 0.3f, 1.0f },    // Hall
        { 0.6f, 0.15f, 1.0f },    // Plate
        { 0.25f, 0.7f, 0.45f },   // Spring
        { 0.7f, 0.25f, 1.0f },    // Modulated
    };
    // roomFor is public and static, so it can be asked for an index outside the table; setType
    // clamps the stored type.
    constexpr RoomType unknownType { 0.35f, 0.5f, 1.0f };
    constexpr int modulatedType = 5;

    const RoomType& roomType (int index) noexcept
    {
        return index >= 0 && index < Reverb::numTypes ? roomTypes[index] : unknownType;
    }

    // Negative zero also comes out as positive zero. Together with the cut at 1e-15 this lets a
    // decayed buffer reach the exact zeros that networkIsSilent looks for.
    float undenormalise (float x) noexcept { return std::abs (x) < 1.0e-15f ? 0.0f : x; }

    // How many samples of silent sends pass between two looks at the network's buffers.
    constexpr int32_t silenceCheckInterval = 4096;

    // At 48000 Hz a tuning of 1116 becomes 1214 samples. The minimum of 1 keeps the buffer from
    // being empty, as the steps read it before they wrap the index.
    int scaledLength (int tuning, double rate) noexcept
    {
        return std::max (1, static_cast<int> (std::floor (tuning * std::floor (rate) / 44100.0)));
    }

    // Takes positions outside the ring, negative ones included. With a length of 10, position
    // -2.25 wraps to 7.75 and gives a quarter of element 7 plus three quarters of element 8.
    float readInterpolated (const std::vector<float>& ring, double position) noexcept
    {
        const auto length = (int) ring.size();
        position = std::fmod (position, (double) length);
        if (position < 0.0)
            position += length;
        auto i0 = static_cast<int> (position);
        const auto fraction = static_cast<float> (position - i0);
        // Adding the length to a tiny negative remainder can round up to the length itself, which
        // would index past the end.
        if (i0 >= length)
            i0 -= length;
        const auto i1 = i0 + 1 == length ? 0 : i0 + 1;
        return ring[(size_t) i0] + (ring[(size_t) i1] - ring[(size_t) i0]) * fraction;
    }

    template <typename Filter>
    void advance (Filter& f) noexcept
    {
        if (++f.index >= (int64_t) f.buffer.size())
            f.index = 0;
    }
}

//==============================================================================
void Reverb::Smoothed::setTarget (float value) noexcept
{
    // Setting the same target again leaves a running ramp alone instead of stretching it.
    if (approxEqual (value, target))
        return;

    target = value;

    // Before prepare has set a ramp length, as in the constructor, values take effect at once.
    if (stepsToTarget <= 0)
    {
        jump();
        return;
    }

    countdown = stepsToTarget;
    step = (target - current) / static_cast<float> (stepsToTarget);
}

float Reverb::Smoothed::next() noexcept
{
    // The last step lands on the target itself, so rounding from the additions does not remain.
    if (countdown > 0)
        current = --countdown == 0 ? target : current + step;
    return current;
}

void Reverb::Smoothed::advance (int steps) noexcept
{
    if (steps >= countdown)
        jump();
    else
    {
        current += step * static_cast<float> (steps);
        countdown -= steps;
    }
}

template <typename Fn>
void Reverb::forEachSmoothed (Fn&& fn) noexcept
{
    // A further smoothed gain must join this list, or it would miss its ramp length, the jump on
    // reset and the steadiness test in networkRests.
    for (auto* s : { &damping, &feedback, &dryGain, &wetGain1, &wetGain2 })
        fn (*s);
}

//==============================================================================
Reverb::Reverb()
{
    setParameters (0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f);
    updateTail();
}

float Reverb::roomFor (int typeIndex, float decayValue) noexcept
{
    // Doubling the decay adds 0.25. Type 2 at decay 2 would reach 0.85 + 0.25 = 1.10 and is held
    // at 0.98, which keeps the comb feedback below 1.
    return std::clamp (std::log2 (decayValue) * 0.25f + roomType (typeIndex).base, 0.05f, 0.98f);
}

void Reverb::setParameters (float roomSize, float dampingValue, float wetLevel, float dryLevel, float width, float freeze) noexcept
{
    const auto wetScaled = wetLevel * 3.0f;
    dryGain.setTarget (dryLevel * 2.0f);
    // Width moves wet signal between a channel's own output and the opposite one while the sum of
    // both gains stays the same. With a scaled wet level of 1 and width 0.45, they are 0.725 and
    // 0.275.
    wetGain1.setTarget (0.5f * wetScaled * (1.0f + width));
    wetGain2.setTarget (0.5f * wetScaled * (1.0f - width));

    if (freeze >= 0.5f)
    {
        // Freezing shuts the input off and lets the combs recirculate undamped at a feedback of 1,
        // so what they hold neither grows from new sound nor fades.
        gain = 0.0f;
        damping.setTarget (0.0f);
        feedback.setTarget (1.0f);
    }
    else
    {
        gain = 0.015f;
        damping.setTarget (dampingValue * 0.4f);
        // Room sizes from roomFor, 0.05 to 0.98, give a feedback of 0.714 to 0.9744.
        feedback.setTarget (roomSize * 0.28f + 0.7f);
    }
}

void Reverb::applyTypeSettings() noexcept
{
    const auto& t = roomType (type);
    // The wet level of one third cancels the factor 3 in setParameters, and the dry level is 0
    // because process adds the reverb to a signal that is already there. This replaces values set
    // directly through setParameters, freeze included.
    setParameters (roomFor (type, decay), t.damping, 1.0f / 3.0f, 0.0f, t.width, 0.0f);
    updateTail();
}

void Reverb::updateTail() noexcept
{
    // Counts the passes until the loop gain has fallen to 0.001, adds one and multiplies by the
    // longest comb, 1640 samples at 44100 Hz. For room size 0.35 the loop gain is 0.798, which
    // takes about 30.6 passes, so the tail is about 1.18 s plus the pre-delay. Damping is not
    // counted.
    const auto loopGain = roomFor (type, decay) * 0.28 + 0.7;
    const auto seconds = (std::log2 (0.001) / std::log2 (loopGain) + 1.0) * 1640.0 / 44100.0 + predelayMs * 0.001;
    tail.store (static_cast<float> (seconds), std::memory_order_relaxed);
}

void Reverb::designHighPass() noexcept
{
    // hpfHz keeps the requested value and is limited only here, so prepare can fit it to a new
    // rate.
    const auto fc = std::min (0.49 * rate, std::max (1.0, (double) hpfHz));
    const auto g = std::tan (pi * fc / rate);
    const auto k = 1.4142271248762552;
    hpf.a1 = 1.0 / (1.0 + g * (g + k));
    hpf.a2 = g * hpf.a1;
    hpf.a3 = g * hpf.a2;
    hpf.m0 = 1.0;
    // The output is the input minus k times the band-pass and minus the low-pass, which leaves the
    // high-pass. k is 1 / Q, for a Q of about 0.707.
    hpf.m1 = -k;
    hpf.m2 = -1.0;
}

void Reverb::setType (float index) noexcept
{
    if (! std::isfinite (index))
        return;

    const auto rounded = std::clamp (static_cast<int> (std::lround (index)), 0, numTypes - 1);
    if (rounded != type)
    {
        type = rounded;
        applyTypeSettings();
    }
}

void Reverb::setMix (float percent) noexcept
{
    if (std::isfinite (percent))
        mix = std::clamp (percent * 0.01f, 0.0f, 1.0f);
}

void Reverb::setDecay (float value) noexcept
{
    if (! std::isfinite (value))
        return;

    // The lower limit also keeps log2 in roomFor away from zero and negative values.
    value = std::clamp (value, 0.5f, 2.0f);
    if (! approxEqual (value, decay))
    {
        decay = value;
        applyTypeSettings();
    }
}

void Reverb::setPredelayMs (float ms) noexcept
{
    if (! std::isfinite (ms))
        return;

    // The pre-delay ring is sized in prepare for 0.1 s plus 8 samples; raising this limit means
    // enlarging the ring as well.
    ms = std::clamp (ms, 0.0f, 100.0f);
    if (ms != predelayMs)
    {
        predelayMs = ms;
        updateTail();
    }
}

void Reverb::setHighPassHz (float hz) noexcept
{
    if (std::isfinite (hz) && hz != hpfHz)
    {
        hpfHz = hz;
        designHighPass();
    }
}

bool Reverb::prepare (double sampleRate, int newMaxBlock, int numChannels)
{
    // A failed call leaves the reverb not ready, and process then refuses to run.
    ready = false;

    // The negated range test also rejects a NaN rate.
    if (! (sampleRate >= 1000.0 && sampleRate <= 768000.0) || newMaxBlock <= 0 || numChannels < 1 || numChannels > 2)
        return false;

    // Longer blocks are still accepted; process cuts them into pieces of this size.
    maxBlock = std::min (newMaxBlock, 8192);
    rate = sampleRate;
    channels = numChannels;
    designHighPass();
    applyTypeSettings();

    coreRate = rate;
    for (size_t ch = 0; ch < 2; ++ch)
    {
        for (size_t i = 0; i < 8; ++i)
        {
            auto& comb = combs[ch][i];
            comb.buffer.resize ((size_t) scaledLength (combTunings[ch][i], rate));
            std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
            comb.index = 0;
            comb.last = 0.0f;
        }

        for (size_t i = 0; i < 4; ++i)
        {
            auto& allPass = allPasses[ch][i];
            allPass.buffer.resize ((size_t) scaledLength (allPassTunings[ch][i], rate));
            std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);
            allPass.index = 0;
        }

        wet[ch].assign ((size_t) maxBlock, 0.0f);
        out[ch].assign ((size_t) maxBlock, 0.0f);
        // The rings get 8 samples more than their nominal length. At 48000 Hz the pre-delay ring
        // has 4808 samples for a delay of up to 4800, and the modulation ring 968 for one of up to
        // about 720.
        predelayRing[ch].assign ((size_t) std::ceil (0.1 * rate) + 8, 0.0f);
        modRing[ch].assign ((size_t) std::ceil (0.02 * rate) + 8, 0.0f);
    }

    const auto steps = static_cast<int32_t> (std::floor (coreRate * 0.01));
    // Ramps last 10 ms, 480 samples at 48000 Hz. The targets were set by applyTypeSettings above,
    // so jumping here starts playback at the final gains.
    forEachSmoothed ([steps] (Smoothed& s) { s.stepsToTarget = steps; s.jump(); });

    channelUsed = {};
    predelayPos = modPos = 0;
    lfoPhase = 0.0f;
    lastCount = 0;
    hpf.ic1 = {};
    hpf.ic2 = {};
    flushCounter = 0;
    rampStarted = false;
    clear = true;
    ready = true;

    // 5 ms, or 240 samples at 48000 Hz. The minimum of 1 keeps the inverse finite.
    sendRampLength = std::max (1, static_cast<int32_t> (rate * 0.005 + 0.5));
    sendRampInverse = 1.0f / static_cast<float> (sendRampLength);
    return true;
}

// Leaves the ring positions alone, because the other channel shares them and may still be
// sounding.
void Reverb::clearChannel (int channel) noexcept
{
    const auto ch = (size_t) channel;
    for (auto& comb : combs[ch])
    {
        std::fill (comb.buffer.begin(), comb.buffer.end(), 0.0f);
        comb.last = 0.0f;
    }
    for (auto& allPass : allPasses[ch])
        std::fill (allPass.buffer.begin(), allPass.buffer.end(), 0.0f);

    hpf.ic1[ch] = hpf.ic2[ch] = 0.0f;
    std::fill (predelayRing[ch].begin(), predelayRing[ch].end(), 0.0f);
    std::fill (modRing[ch].begin(), modRing[ch].end(), 0.0f);
}

void Reverb::clearAll() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        clearChannel (ch);

    hpf.ic1 = {};
    hpf.ic2 = {};
    flushCounter = 0;
    channelUsed = {};
    predelayPos = 0;
    lfoPhase = 0.0f;
}

void Reverb::reset() noexcept
{
    const auto steps = static_cast<int32_t> (std::floor (coreRate * 0.01));
    forEachSmoothed ([steps] (Smoothed& s) { s.stepsToTarget = steps; s.jump(); });
    rampStarted = false;

    // process drops the flag for each piece it runs, so a set flag means the buffers are still
    // zero and need no second pass.
    if (clear)
        return;

    clear = true;
    clearAll();
}

void Reverb::flushHighPass() noexcept
{
    for (size_t ch = 0; ch < hpf.ic1.size(); ++ch)
    {
        auto& a = hpf.ic1[ch];
        auto& b = hpf.ic2[ch];
        // Both states feed each other, so one bad value clears the pair.
        if (! std::isfinite (a) || ! std::isfinite (b))
            a = b = 0.0f;
        a = undenormalise (a);
        b = undenormalise (b);
    }
}

bool Reverb::networkIsSilent() const noexcept
{
    const auto allZero = [] (const std::vector<float>& buffer)
    {
        return std::all_of (buffer.begin(), buffer.end(), [] (float v) { return isPositiveZero (v); });
    };

    // Looks at both channels even in mono use; process has cleared a channel that dropped out, so
    // it does not hold the result back.
    for (size_t ch = 0; ch < combs.size(); ++ch)
    {
        for (const auto& comb : combs[ch])
            if (! isPositiveZero (comb.last) || ! allZero (comb.buffer))
                return false;

        for (const auto& allPass : allPasses[ch])
            if (! allZero (allPass.buffer))
                return false;
    }

    return true;
}

// Decides whether runNetwork can be skipped for this piece. A resting network leaves the zeros in
// the wet buffers as they are, which is also what it would have produced.
bool Reverb::networkRests (int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* send = wet[(size_t) ch].data();

        if (! std::all_of (send, send + numSamples, [] (float v) { return isPositiveZero (v); }))
        {
            networkSilent = false;
            silentSends = 0;
            return false;
        }
    }

    // Zeros through the network give zeros only while its gains hold still and none
    // would turn a zero negative.
    bool steady = true;
    forEachSmoothed ([&steady] (Smoothed& s) { steady = steady && s.countdown == 0 && std::isfinite (s.current); });

    if (! steady || std::signbit (dryGain.current) || std::signbit (wetGain1.current) || std::signbit (wetGain2.current))
        return false;

    if (networkSilent)
        return true;

    // The tail dies out in the buffers; look at them now and then until it has.
    silentSends += numSamples;

    // With pieces of 512 samples the buffers are scanned once every eight silent pieces, as a full
    // scan is far dearer than the other tests.
    if (silentSends < silenceCheckInterval)
        return false;

    silentSends = 0;
    networkSilent = networkIsSilent();
    return networkSilent;
}

void Reverb::runNetwork (int numChannels, int numSamples) noexcept
{
    auto* left = wet[0].data();
    auto* right = wet[1].data();

    // A comb returns its oldest sample and writes the new input plus the damped feedback in its
    // place, so the buffer length is the delay. Damping blends the output with the previous
    // filtered value: at 0.2, last is 0.8 of the output plus 0.2 of the old last.
    const auto combStep = [] (Comb& comb, float input, float damp, float fb) noexcept
    {
        const auto output = comb.buffer[(size_t) comb.index];
        comb.last = undenormalise (output * (1.0f - damp) + comb.last * damp);
        comb.buffer[(size_t) comb.index] = undenormalise (input + comb.last * fb);
        advance (comb);
        return output;
    };

    const auto allPassStep = [] (AllPass& allPass, float input) noexcept
    {
        const auto buffered = allPass.buffer[(size_t) allPass.index];
        allPass.buffer[(size_t) allPass.index] = undenormalise (input + buffered * 0.5f);
        advance (allPass);
        return buffered - input;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // The gains advance once per sample and not per channel; otherwise stereo ramps would run
        // at twice the speed.
        const auto damp = damping.next();
        const auto fb = feedback.next();
        const auto dry = dryGain.next();
        const auto wet1 = wetGain1.next();
        const auto wet2 = wetGain2.next();

        if (numChannels == 1)
        {
            const auto input = left[i] * gain;
            auto sum = 0.0f;
            for (auto& comb : combs[0])
                sum += combStep (comb, input, damp, fb);
            for (auto& allPass : allPasses[0])
                sum = allPassStep (allPass, sum);
            left[i] = sum * wet1 + left[i] * dry;
        }
        else
        {
            const auto input = (left[i] + right[i]) * gain;
            auto outL = 0.0f, outR = 0.0f;
            for (size_t c = 0; c < 8; ++c)
            {
                outL += combStep (combs[0][c], input, damp, fb);
                outR += combStep (combs[1][c], input, damp, fb);
            }
            for (size_t a = 0; a < 4; ++a)
            {
                outL = allPassStep (allPasses[0][a], outL);
                outR = allPassStep (allPasses[1][a], outR);
            }
            // Both inputs are saved first, since the outputs overwrite the same buffers.
            const auto l = left[i], r = right[i];
            left[i] = outL * wet1 + outR * wet2 + l * dry;
            right[i] = outR * wet1 + outL * wet2 + r * dry;
        }
    }
}

// Runs even while the network rests, because the ring can still hold the end of the tail.
void Reverb::modulate (int numChannels, int numSamples) noexcept
{
    const auto ringLength = (int) modRing[0].size();
    const auto centre = 0.012 * rate;
    const auto depth = 0.003 * rate;
    const auto phaseStep = static_cast<float> (0.45 / rate);

    for (int i = 0; i < numSamples; ++i)
    {
        lfoPhase += phaseStep;
        if (lfoPhase >= 1.0f)
            lfoPhase -= 1.0f;

        for (int k = 0; k < numChannels; ++k)
        {
            auto& ring = modRing[(size_t) k];
            ring[(size_t) modPos] = wet[(size_t) k][(size_t) i];
            // The delay swings by 3 ms around 12 ms at 0.45 Hz, from 432 to 720 samples at 48000
            // Hz. The second channel is a quarter of a cycle ahead.
            const auto delay = centre + std::sin (2.0 * pi * (lfoPhase + 0.25 * k)) * depth;
            wet[(size_t) k][(size_t) i] = readInterpolated (ring, modPos - delay);
        }

        modPos = modPos + 1 == ringLength ? 0 : modPos + 1;
    }
}

bool Reverb::process (float* const* channelData, int numChannels, int numSamples, bool on) noexcept
{
    if (! ready || numChannels < 0 || numSamples < 0 || numChannels > channels)
        return false;

    if (numSamples == 0)
        return true;

    if (numChannels > 0 && channelData == nullptr)
        return false;

    // A channel that is no longer passed in is emptied once, so its old tail does not sound when
    // it returns.
    for (int ch = numChannels; ch < channels; ++ch)
    {
        if (channelUsed[(size_t) ch])
        {
            clearChannel (ch);
            channelUsed[(size_t) ch] = false;
        }
    }

    // The first call after prepare or reset starts with the send fully open or closed; only later
    // switches fade.
    if (! rampStarted)
    {
        sendRampPos = on ? sendRampLength : 0;
        rampStarted = true;
    }

    const auto target = on ? sendRampLength : 0;

    if (numChannels == 0)
    {
        keepTimeWithoutAudio (numSamples, target);
        return true;
    }

    for (int start = 0; start < numSamples; start += maxBlock)
    {
        const auto length = std::min (maxBlock, numSamples - start);
        clear = false;
        lastCount = length;

        // fillSends reads the ramp position and moveSendRamp then stores the new one, so the order
        // matters.
        fillSends (channelData, numChannels, start, length, on, target);
        moveSendRamp (target, length);

        if (! networkRests (numChannels, length))
            runNetwork (numChannels, length);

        if (type == modulatedType)
            modulate (numChannels, length);

        predelayAndFilter (numChannels, length);
        addOrDropPiece (channelData, numChannels, start, length);
    }

    for (int ch = 0; ch < numChannels; ++ch)
        channelUsed[(size_t) ch] = true;

    return true;
}

void Reverb::moveSendRamp (int32_t target, int steps) noexcept
{
    // Stops at the target however long the piece is: with 240 steps to go, 512 samples move it by
    // 240.
    const auto distance = std::min (std::abs (target - sendRampPos), steps);
    sendRampPos += target > sendRampPos ? distance : -distance;
}

void Reverb::keepTimeWithoutAudio (int numSamples, int32_t target) noexcept
{
    forEachSmoothed ([numSamples] (Smoothed& s) { s.advance (numSamples); });
    moveSendRamp (target, numSamples);

    if (type == modulatedType)
    {
        lfoPhase = std::fmod (lfoPhase + static_cast<float> (0.45 / rate) * numSamples, 1.0f);
        // The sum is formed in 64 bits, as a large sample count could overflow 32.
        modPos = static_cast<int32_t> ((modPos + (int64_t) numSamples) % (int64_t) modRing[0].size());
    }

    predelayPos = static_cast<int32_t> ((predelayPos + (int64_t) numSamples) % (int64_t) predelayRing[0].size());
    flushCounter = (flushCounter + numSamples) % 64;
}

void Reverb::fillSends (const float* const* channelData, int numChannels, int start, int length, bool on,
                        int32_t target) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* in = channelData[ch] + start;
        auto* send = wet[(size_t) ch].data();
        // Each channel walks its own copy of the position, so all of them get the same fade.
        auto position = sendRampPos;

        for (int i = 0; i < length; ++i)
        {
            const auto x = std::isfinite (in[i]) ? in[i] : 0.0f;

            if (position == target)
            {
                send[i] = on ? x : 0.0f;
                continue;
            }

            position += target > position ? 1 : -1;
            // The end points are written without multiplying: position 0 gives a positive zero
            // even for a negative input, which networkRests requires, and the full length gives
            // the input unchanged.
            send[i] = position == 0 ? 0.0f : (position == sendRampLength ? x : static_cast<float> (position) * sendRampInverse * x);
        }
    }
}

void Reverb::predelayAndFilter (int numChannels, int length) noexcept
{
    const auto predelayLength = (int32_t) predelayRing[0].size();
    // Fractions of a sample are cut off: 25 ms at 44100 Hz is 1102.5 and becomes 1102.
    const auto predelaySamples = static_cast<int32_t> (predelayMs * 0.001 * rate);

    for (int i = 0; i < length; ++i)
    {
        auto readPos = predelayPos - predelaySamples;
        if (readPos < 0)
            readPos += predelayLength;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto c = (size_t) ch;
            // Writing before reading lets a pre-delay of 0 return the sample just stored.
            predelayRing[c][(size_t) predelayPos] = wet[c][(size_t) i];
            const double x = predelayRing[c][(size_t) readPos];

            const auto h3 = x - hpf.ic2[c];
            const auto h1 = hpf.a1 * hpf.ic1[c] + hpf.a2 * h3;
            const auto h2 = hpf.ic2[c] + hpf.a2 * hpf.ic1[c] + hpf.a3 * h3;
            hpf.ic1[c] = static_cast<float> (2.0 * h1 - hpf.ic1[c]);
            hpf.ic2[c] = static_cast<float> (2.0 * h2 - hpf.ic2[c]);
            const auto y = hpf.m0 * x + hpf.m1 * h1 + hpf.m2 * h2;
            out[c][(size_t) i] = static_cast<float> (y) * mix;
        }

        predelayPos = predelayPos + 1 == predelayLength ? 0 : predelayPos + 1;

        if (++flushCounter >= 64)
        {
            flushCounter = 0;
            flushHighPass();
        }
    }
}

void Reverb::addOrDropPiece (float* const* channelData, int numChannels, int start, int length) noexcept
{
    // All channels are examined before any is changed, so a bad value in one never leaves the
    // other already mixed.
    auto finite = true;
    for (int ch = 0; ch < numChannels && finite; ++ch)
        for (int i = 0; i < length && finite; ++i)
            finite = std::isfinite (out[(size_t) ch][(size_t) i]);

    if (finite)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* dest = channelData[ch] + start;
            const auto* reverb = out[(size_t) ch].data();
            for (int i = 0; i < length; ++i)
                dest[i] += reverb[i];
        }
        return;
    }

    // Drop this piece's reverb and start again from silence; the dry signal passes.
    clear = false;
    // The feedback paths would carry a NaN on into later pieces, so the whole state is cleared and
    // not just this output.
    reset();
    // lastOutput exposes this buffer, so the rejected samples must not stay in it.
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (out[(size_t) ch].begin(), out[(size_t) ch].begin() + length, 0.0f);
}

} // namespace tamsvik::dsp
