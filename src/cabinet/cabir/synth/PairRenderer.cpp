/*
 * Renders a cabinet through one or two microphones and mixes the result. pairOf turns the user's
 * state into two takes, cabOf builds a Cab for a take from the table, and PairRenderer renders,
 * blends and optionally filters them. The last response of each microphone is kept with a text
 * key, so changes to blend, polarity, shift or filters need no new render. One mutex covers the
 * cache, the counter and the task count, and is held throughout a render.
 */
#include "cabinet/cabir/synth/PairRenderer.h"

#include "cabinet/cabir/synth/BinResponse.h"
#include "cabinet/cabir/synth/ModelTable.h"
#include "cabinet/cabir/synth/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <future>

namespace cabir::synth
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Gives 1 for 0 and 1, and 512 for 300.
    size_t powerOfTwoAtLeast (size_t n)
    {
        size_t p = 1;
        while (p < n)
            p <<= 1;
        return p;
    }

    void overlay (KeyMap& into, const KeyMap& from)
    {
        for (auto& [key, value] : from)
            into[key] = value;
    }

    // Position, distance, angle and model come from the microphone; the rest comes from the shared
    // state and is therefore the same for both takes.
    MicTake takeOf (const State& state, const State::Mic& mic)
    {
        MicTake t;
        t.x = mic.x;
        t.y = mic.y;
        t.distance = mic.distance;
        t.model = mic.model;
        t.angle = mic.angle;
        t.horn = state.horn;
        t.horn_db = state.horn_db;
        t.back = state.back;
        t.speaker = state.speaker;
        t.wall = state.wall;
        t.cone = state.cone;
        t.room = state.room;
        return t;
    }

    // The lower limit keeps callers from dividing by zero on silence. n must not exceed the size
    // of x.
    double peakOf (const std::vector<double>& x, size_t n)
    {
        double peak = 0.0;
        for (size_t i = 0; i < n; ++i)
            peak = std::max (peak, std::fabs (x[i]));
        return std::max (1e-12, peak);
    }

    // Bilinear transform with the corner prewarped by the tangent, so f has to stay below half the
    // rate. The passband gain is exactly 1; at f = rate / 4, d is 1 and b0 is 0.5.
    Biquad firstOrder (bool highPass, double f, double rate)
    {
        const double d = std::tan (pi * f / rate);
        Biquad b;
        b.a1 = (d - 1.0) / (d + 1.0);
        b.a2 = 0.0;
        b.b2 = 0.0;
        b.b0 = highPass ? 1.0 / (d + 1.0) : d / (d + 1.0);
        b.b1 = highPass ? -b.b0 : b.b0;
        return b;
    }

    void addSlope (std::vector<Biquad>& sections, bool highPass, double f, int slope, double rate)
    {
        if (slope == 6)
        {
            sections.push_back (firstOrder (highPass, f, rate));
            return;
        }
        const int order = slope / 6;
        // Each pass adds one second-order section with its Butterworth Q: a slope of 12 gives
        // 0.707, and 24 gives 0.541 and 1.307.
        for (int i = 1; i <= slope / 12; ++i)
        {
            const double q = 1.0 / (2.0 * std::cos ((2.0 * i - 1.0) * pi / (2.0 * order)));
            sections.push_back (designBiquad (highPass ? "hp" : "lp", f, q, 0.0, rate));
        }
    }

    // Runs the sections in series in double precision and rounds to float once at the end. Each
    // starts from rest, and the length stays the same, so ringing past the end is cut. The
    // coefficients must be normalised to a0 = 1.
    void runSections (std::vector<float>& part, const std::vector<Biquad>& sections)
    {
        std::vector<double> x (part.begin(), part.end());
        for (auto& s : sections)
        {
            double s1 = 0.0, s2 = 0.0;
            for (auto& v : x)
            {
                const double in = v;
                const double y = s.b0 * in + s1;
                s1 = s.b1 * in - s.a1 * y + s2;
                s2 = s.b2 * in - s.a2 * y;
                v = y;
            }
        }
        for (size_t i = 0; i < part.size(); ++i)
            part[i] = (float) x[i];
    }
}

//==============================================================================
Pair pairOf (const State& state)
{
    Pair pair;
    pair.a = takeOf (state, state.mic_a);
    pair.b = takeOf (state, state.mic_b);
    pair.blend = state.blend;
    pair.align = state.align;
    pair.invert = state.invert;
    // The state's shift is divided by 1000 here and used as seconds from then on.
    pair.shift = state.shift / 1000.0;
    pair.eq.on = state.eq.on;
    pair.eq.high_pass = state.eq.high_pass;
    pair.eq.low_pass = state.eq.low_pass;
    pair.eq.high_pass_slope = state.eq.high_pass_slope;
    pair.eq.low_pass_slope = state.eq.low_pass_slope;
    for (size_t i = 0; i < 3; ++i)
        pair.eq.bells[i] = { state.eq.bells[i].hz, state.eq.bells[i].db, state.eq.bells[i].q };

    // A single microphone is always take a.
    if (! state.mic_b.on)
        pair.blend = 0.0;
    else if (! state.mic_a.on)
    {
        // With b alone switched on it moves into a, because a blend of 0 renders a only. With both
        // off, the first branch applies and a is still rendered.
        pair.a = pair.b;
        pair.blend = 0.0;
    }
    return pair;
}

// Lays the speaker, cone, room and microphone sections over the cabinet's own in that order, so a
// later one wins on shared keys. The take's settings are applied after cabFromKeys and override
// what the table says.
Cab cabOf (const Table& table, const std::string& name, const MicTake& take, double rate)
{
    auto keys = resolveSection (table, name + " cap");
    if (! take.speaker.empty())
        overlay (keys, resolveSection (table, "speaker-" + take.speaker));
    if (! take.cone.empty())
    {
        // Cone sections are named after their speaker, so without a chosen one the cabinet's
        // speaker_name is used: speaker "S" and cone "c" look up "speaker-S-c".
        const auto speaker = take.speaker.empty() ? textOf (keys, "speaker_name", "") : take.speaker;
        overlay (keys, resolveSection (table, "speaker-" + speaker + "-" + take.cone));
    }
    if (! take.room.empty())
        overlay (keys, resolveSection (table, "room-" + take.room));
    if (! take.model.empty())
        overlay (keys, resolveSection (table, "mic-" + take.model));

    auto cab = cabFromKeys (keys);
    cab.rate_hz = rate;
    // Replaces the place read from the table; described_position still holds that one.
    cab.mic_offset = { take.x, take.y };
    cab.mic_distance_m = take.distance;
    cab.mic_axis_tilt_deg = take.angle;
    // The take can switch the horn off but cannot add one the table lacks, and its level is an
    // offset in dB.
    cab.horn_present = cab.horn_present && take.horn;
    cab.horn_level_db += take.horn_db;

    // With a room, the wall distance must be copied before it is cleared; clearing it keeps the
    // wall from standing both in the room and by itself. Without a room it stays in back_wall_m.
    if (take.wall && cab.room_width_m > 0.0)
    {
        cab.room_back_m = cab.back_wall_m;   // the wall is the room's back wall
        cab.back_wall_m = 0.0;
    }
    else if (! take.wall)
    {
        cab.back_wall_m = 0.0;
    }

    // Sets the three flags together so that they describe a single kind of back; other values keep
    // the table's.
    switch (take.back)
    {
        case State::closed:
            cab.ported = cab.open_back = cab.half_back = false;
            break;
        case State::open:
            cab.open_back = true;
            cab.half_back = cab.ported = false;
            break;
        case State::half:
            cab.open_back = cab.half_back = true;
            cab.ported = false;
            break;
        case State::ported:
            // A cabinet that is already ported keeps its own port, a rear one included.
            if (! cab.ported)
            {
                cab.ported = true;
                cab.open_back = cab.half_back = cab.rear_port = false;
                // The key map is asked, because the record cannot tell a given value from a
                // fallback. A baffle 0.6 m high puts the port at y = 0.045 - 0.3 = -0.255.
                if (keys.find ("equivalent_port_xy") == keys.end())
                    cab.equivalent_port_xy = { 0.0, 0.045 - cab.baffle.height / 2.0 };
                // The tuning follows the driver: an fs of 50 Hz gives 42.5 Hz, and 75 Hz gives
                // 63.75, limited to 55.
                if (keys.find ("fb_hz") == keys.end())
                    cab.fb_hz = std::clamp (0.85 * cab.ts.fs_hz, 35.0, 55.0);
            }
            break;
        default:
            break;
    }
    return cab;
}

// Contains every field that takeOf fills, plus arrival, length and rate. A new take field that
// affects the sound must be added here, or the cache will return the old response. Positions are
// told apart to six decimals, angle and horn level to four.
std::string cacheKey (const std::string& name, const MicTake& take, double arrival, size_t length, double rate)
{
    static constexpr const char* format = "|%.6f|%.6f|%.6f|%d|%.4f|%.4f|%d|%.12g|%zu|%.0f|";
    const auto print = [&] (char* buffer, size_t size)
    {
        return std::snprintf (buffer, size, format, take.x, take.y, take.distance, take.horn ? 1 : 0, take.angle,
                              take.horn_db, take.back, arrival, length, rate);
    };

    // Sized first, so that no value is ever cut off and two takes never share a key.
    const auto needed = print (nullptr, 0);
    // One extra character takes snprintf's terminator, and the resize below drops it again.
    std::string numbers ((size_t) std::max (needed, 0) + 1, '\0');
    print (numbers.data(), numbers.size());
    numbers.resize ((size_t) std::max (needed, 0));

    return name + "|" + take.model + "|" + take.speaker + (take.wall ? "|wall|" : "||") + take.cone + "|" + take.room + numbers;
}

// An empty result means there is nothing to filter, and renderFiltered then returns the mix
// untouched. Bells under 0.05 dB count as flat.
std::vector<Biquad> designEq (const Pair::Eq& eq, double rate)
{
    std::vector<Biquad> sections;
    const bool anyBell = std::any_of (eq.bells.begin(), eq.bells.end(), [] (const Pair::Bell& b) { return std::fabs (b.db) >= 0.05; });
    if (! eq.on || (eq.high_pass <= 0.0 && eq.low_pass <= 0.0 && ! anyBell))
        return sections;

    // Corners stay clear of half the rate; at 48 kHz the limit is 21600 Hz. A high-pass above it
    // is moved down to it, while a low-pass or bell at or above it is left out.
    const double limit = 0.45 * rate;
    if (eq.high_pass > 0.0)
        addSlope (sections, true, std::min (limit, eq.high_pass), eq.high_pass_slope, rate);
    if (eq.low_pass > 0.0 && eq.low_pass < limit)
        addSlope (sections, false, eq.low_pass, eq.low_pass_slope, rate);
    for (auto& b : eq.bells)
        if (std::fabs (b.db) >= 0.05 && b.hz < limit)
            sections.push_back (designBiquad ("peak", b.hz, b.q, b.db, rate));
    return sections;
}

double weightedEnergy (const std::vector<float>& part, double rate)
{
    // Zero padding to at least twice the length; 129 samples give 512 points.
    const size_t n = part.size() <= 128 ? 256 : std::max<size_t> (powerOfTwoAtLeast (2 * part.size()), 512);
    std::vector<Complex> x (n);
    std::copy (part.begin(), part.end(), x.begin());
    fft (x, false);

    double sum = 0.0, weights = 0.0;
    for (size_t k = 1; k <= n / 2; ++k)
    {
        // Frequency in units of 2 kHz, so the weight is about 1 in the bass, 0.5 at 2 kHz and 0.2
        // at 4 kHz. The constant bin is left out.
        const double f = (double) k * rate / (double) n / 2000.0;
        const double w = 1.0 / (1.0 + f * f);
        sum += std::norm (x[k]) * w;
        weights += w;
    }
    // The tiny addend keeps the ratio of two energies finite for a silent part.
    return sum / weights + 1e-30;
}

// Root of the summed power from 500 to 2000 Hz, used to balance the two microphones. With 9600
// samples at 48 kHz that is bins 100 to 400. The sum starts just above zero so that silence can
// still be a divisor.
double bandLevel (size_t length, double rate, const std::vector<double>& x)
{
    std::vector<Complex> spectrum (length);
    std::copy_n (x.begin(), std::min (length, x.size()), spectrum.begin());
    fft (spectrum, false);

    double sum = 1e-30;
    const auto first = (size_t) std::floor ((double) length * 500.0 / rate);
    const auto last = std::min ((size_t) std::floor ((double) length * 2000.0 / rate), length - 1);
    for (size_t k = first; k <= last; ++k)
        sum += std::norm (spectrum[k]);
    return std::sqrt (sum);
}

// Delays by turning the phase of each bin in proportion to its frequency, which allows fractions
// of a sample. The result keeps the input's length, so what is pushed past the end is lost.
std::vector<double> fractionalDelay (const std::vector<double>& x, double seconds, double rate)
{
    if (std::fabs (seconds) < 1e-12 || x.empty())
        return x;

    // The transform is circular; the padding catches the delayed end, which would otherwise
    // reappear at the front. This holds while the delay is no longer than the response.
    const auto n = powerOfTwoAtLeast (2 * x.size());
    std::vector<Complex> spectrum (n);
    std::copy (x.begin(), x.end(), spectrum.begin());
    fft (spectrum, false);

    for (size_t k = 0; k <= n / 2; ++k)
        spectrum[k] *= std::polar (1.0, -2.0 * pi * (double) k * rate * seconds / (double) n);
    // The upper half must mirror the lower as conjugates, and the middle bin must be real, for the
    // inverse to be a real signal.
    for (size_t k = 1; k < n / 2; ++k)
        spectrum[n - k] = std::conj (spectrum[k]);
    spectrum[n / 2].imag (0.0);
    fft (spectrum, true);

    std::vector<double> out (x.size());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = spectrum[i].real();
    return out;
}

//==============================================================================
int PairRenderer::renderCount() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return renders;
}

void PairRenderer::setTaskCount (int tasks)
{
    // Zero or less hands the choice to renderTaskCount.
    const std::lock_guard<std::mutex> guard (lock);
    taskCount = tasks;
}

// Takes the mutex and leaves the work to mixedLocked, which renderFiltered shares; std::mutex
// cannot be locked twice by one thread.
PairParts PairRenderer::mixed (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate)
{
    const std::lock_guard<std::mutex> guard (lock);
    return mixedLocked (table, name, pair, length, rate);
}

// The caller must hold the mutex. Fills the mix and, for two microphones, the scaled share of
// each.
PairParts PairRenderer::mixedLocked (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate)
{
    // The cache keys do not mention the table, so responses from another one, told apart by its
    // address, have to go.
    if (&table != lastTable)
    {
        keyA.clear();
        keyB.clear();
        irA.clear();
        irB.clear();
        lastTable = &table;
    }

    const int tasks = taskCount > 0 ? taskCount : renderTaskCount();
    PairParts parts;

    if (pair.blend <= 0.0)
    {
        const auto cab = cabOf (table, name, pair.a, rate);
        const auto key = cacheKey (name, pair.a, cab.arrival_override_s, length, rate);
        // The key is stored after the render, so an exception leaves the old response with its old
        // key. b's cache is not touched.
        if (key != keyA)
        {
            irA = render (cab, length, tasks);
            keyA = key;
            ++renders;
        }

        // Scales the peak to 0.5. parts.a and parts.b stay empty for a single microphone.
        const double m = 0.5 / peakOf (irA, irA.size());
        parts.mix.reserve (irA.size());
        for (auto v : irA)
            parts.mix.push_back ((float) (v * m));
        return parts;
    }

    // Both microphones stand before the same cabinet in the same room, so b takes over everything
    // from a but its own position, distance, angle and model.
    auto takeB = pair.b;
    takeB.horn = pair.a.horn;
    takeB.horn_db = pair.a.horn_db;
    takeB.back = pair.a.back;
    takeB.speaker = pair.a.speaker;
    takeB.wall = pair.a.wall;
    takeB.cone = pair.a.cone;
    takeB.room = pair.a.room;

    auto cabA = cabOf (table, name, pair.a, rate);
    auto cabB = cabOf (table, name, takeB, rate);
    const double ta = earliestArrival (cabA), tb = earliestArrival (cabB);
    // Aligned, each response refers to its own first arrival; otherwise both use the earlier one
    // and keep their difference. With arrivals of 1.0 and 1.5 ms both then get 1.0. Set before the
    // keys are built, since moving one microphone can change the other's value.
    cabA.arrival_override_s = pair.align ? ta : std::min (ta, tb);
    cabB.arrival_override_s = pair.align ? tb : std::min (ta, tb);
    const auto newKeyA = cacheKey (name, pair.a, cabA.arrival_override_s, length, rate);
    const auto newKeyB = cacheKey (name, takeB, cabB.arrival_override_s, length, rate);

    const bool renderA = newKeyA != keyA, renderB = newKeyB != keyB;
    if (renderA && renderB)
    {
        // The task reads cabB by reference. That holds even if the render of a throws, because the
        // future from std::async waits for its task when destroyed, and it is destroyed before
        // cabB.
        auto taskB = std::async (std::launch::async, [&cabB, length, tasks] { return render (cabB, length, tasks); });
        irA = render (cabA, length, tasks);
        keyA = newKeyA;
        irB = taskB.get();
        keyB = newKeyB;
        renders += 2;
    }
    else if (renderA)
    {
        irA = render (cabA, length, tasks);
        keyA = newKeyA;
        ++renders;
    }
    else if (renderB)
    {
        irB = render (cabB, length, tasks);
        keyB = newKeyB;
        ++renders;
    }

    const double s = pair.shift;
    // A negative shift delays a and a positive one delays b, so neither is ever moved ahead of its
    // start.
    const auto A = s < 0.0 ? fractionalDelay (irA, -s, rate) : irA;
    const auto B = s > 0.0 ? fractionalDelay (irB, s, rate) : irB;

    // Dividing by the band level makes the blend act on equally loud signals: 0.25 gives a 0.75
    // and b 0.25, however far away they stand. Inversion changes b's sign only.
    const double u = (1.0 - pair.blend) / bandLevel (length, rate, A);
    double o = pair.blend / bandLevel (length, rate, B);
    if (pair.invert)
        o = -o;

    const auto n = std::min (A.size(), B.size());
    double peak = 0.0;
    for (size_t i = 0; i < n; ++i)
        peak = std::max (peak, std::fabs (u * A[i] + o * B[i]));
    // One factor for all three parts brings the mix to a peak of 0.5 and keeps mix = a + b, apart
    // from rounding.
    const double m = 0.5 / std::max (1e-12, peak);

    parts.mix.resize (n);
    parts.a.resize (n);
    parts.b.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        parts.mix[i] = (float) ((u * A[i] + o * B[i]) * m);
        parts.a[i] = (float) (u * A[i] * m);
        parts.b[i] = (float) (o * B[i] * m);
    }
    return parts;
}

// Mixes as mixed does, then filters the parts and reports how much the filters changed the
// loudness of each.
PairParts PairRenderer::renderFiltered (const Table& table, const std::string& name, const Pair& pair, size_t length, double rate)
{
    const std::lock_guard<std::mutex> guard (lock);
    auto parts = mixedLocked (table, name, pair, length, rate);
    const auto sections = designEq (pair.eq, rate);
    if (sections.empty())
        return parts;

    const auto filter = [&] (std::vector<float>& part, float& gain)
    {
        // a and b are empty for a single microphone, and their gains then keep their defaults.
        if (part.empty())
            return;
        const auto before = weightedEnergy (part, rate);
        runSections (part, sections);
        // Measured before the rescaling below, so it shows the filters alone: a quarter of the
        // energy gives a gain of 0.5.
        gain = (float) std::sqrt (weightedEnergy (part, rate) / before);
    };
    filter (parts.mix, parts.mixGain);
    filter (parts.a, parts.aGain);
    filter (parts.b, parts.bGain);

    // The peak comes from the mix alone and the factor goes to all parts, so a and b still add up
    // to it. Where they cancel, either may exceed 0.5 by itself.
    float peak = 0.0f;
    for (auto v : parts.mix)
        peak = std::max (peak, std::fabs (v));
    const float m = 0.5f / std::max (1e-12f, peak);
    for (auto* part : { &parts.mix, &parts.a, &parts.b })
        for (auto& v : *part)
            v *= m;
    return parts;
}

} // namespace cabir::synth
