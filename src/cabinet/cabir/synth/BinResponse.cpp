/*
 * Computes what a microphone picks up from a loudspeaker cabinet, one frequency bin at a time. The
 * BinContext constructor prepares what does not depend on the bin: cone points, geometry, filters,
 * room images, noise tails and the common time origin t0. binResponse() then fills a BinState and
 * passes it through a fixed chain of sections that shape the cone factor A or add sound to Y, and
 * stores the result in the spectrum. Positions are in metres with the baffle front at z = 0 and
 * the microphone in front of it. Delays are negative phases, counted from t0.
 */
#include "cabinet/cabir/synth/BinResponse.h"

#include <algorithm>
#include <cmath>

namespace cabir::synth
{

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double c = speedOfSound;
    // Equals 1.2 * 343 * 343, the density and speed also used in rhoC. Both are literals and do
    // not follow a change of speedOfSound.
    constexpr double rhoC2 = 141178.8;
    constexpr double rhoC = 1.2 * 343.0;
    const Complex j (0.0, 1.0);

    Vec3 operator- (const Vec3& a, const Vec3& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
    double length (const Vec3& v) { return std::sqrt (v.x * v.x + v.y * v.y + v.z * v.z); }
    double dot (const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    /** e^{-j 2 pi f (r / c - t0)}: the propagation phase. */
    Complex delayPhase (double f, double seconds) { return std::polar (1.0, -2.0 * pi * f * seconds); }

    // Without drivers the cabinet's centre line stands in, so that the microphone still has a
    // position to be measured from.
    double firstDriverX (const Cab& cab) { return cab.driver_xy.empty() ? 0.0 : cab.driver_xy.front().x; }
    double firstDriverY (const Cab& cab) { return cab.driver_xy.empty() ? 0.0 : cab.driver_xy.front().y; }

    // Scrambles a counter into an even-looking 32-bit value. Each step can be undone (shifts with
    // xor, odd factors modulo 2^32), so different inputs give different outputs. Zero maps to
    // zero, which is why the caller adds 1.
    uint32_t lowbias32 (uint32_t h)
    {
        h ^= h >> 16;
        h *= 2146121005u;
        h ^= h >> 15;
        h *= 2221713035u;
        h ^= h >> 16;
        return h;
    }

    struct Fnv
    {
        uint32_t h = 2166136261u;

        void add (double value)
        {
            // Values are hashed in thousandths, so differences below that do not change the hash.
            // The offset keeps values down to -1000 positive before the cast: 0.5 becomes 1000500,
            // whose four bytes go in from the lowest up.
            const auto v = (uint32_t) (int32_t) std::llround (value * 1000.0 + 1000000.0);
            for (int b = 0; b < 4; ++b)
            {
                h ^= (v >> (8 * b)) & 0xFFu;
                h *= 16777619u;
            }
        }
    };

    // Advances the state in place and returns it. A state of zero stays zero, so the seed has to
    // be non-zero. Callers scale the result by 2^-31 and subtract 1, which gives noise from -1 up
    // to just below 1.
    uint32_t xorshift (uint32_t& state)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    double roundHalfAway (double v) { return std::round (v); }

    // Fills the room's two diffuse tails, one for each absorption value. apexDistance, mic and n
    // must be set in the context before the call.
    void reverberationTails (BinContext& ctx)
    {
        const auto& cab = ctx.cab;
        const double w = cab.room_width_m, l = cab.room_length_m, h = cab.room_height_m;
        const double rate = cab.rate_hz;
        const double V = w * l * h;
        const double S = 2.0 * (h * w + l * w + h * l);
        // The tail fades in from ts, half the smallest room dimension in travel time, to tf, twice
        // the largest. For positive dimensions tf is the larger, so the ramp below never divides
        // by zero.
        const double ts = std::min ({ w, l, h }) * 0.5 / c;
        const double tf = 2.0 * std::max ({ w, l, h }) / c;
        const auto M = (size_t) std::max (0L, std::lround (rate * cab.length_ms / 1000.0));

        Fnv fnv;
        // The seed takes the microphone position in steps of a quarter metre: x = 0.30 gives 1 and
        // x = 0.40 gives 2. Small moves inside a step keep the same noise, larger ones get a new
        // one, and equal input repeats exactly.
        for (double v : { roundHalfAway (4.0 * ctx.mic.x), roundHalfAway (4.0 * ctx.mic.y), roundHalfAway (4.0 * ctx.mic.z), w, l, h })
            fnv.add (v);
        uint32_t state = fnv.h;
        std::vector<double> noise (M);
        for (auto& v : noise)
            v = xorshift (state) * (1.0 / 2147483648.0) - 1.0;

        // Both calls shape the same noise, so that the low and high tails stay in step when
        // addTheTails() crossfades between them.
        const auto band = [&] (double absorption)
        {
            // The limits keep both alpha and 1 - alpha away from zero, as each ends up in a
            // denominator.
            const double alpha = std::clamp (absorption, 0.01, 0.99);
            // Sabine's reverberation time. A room of 5 by 6 by 2.5 m has V = 75 and S = 115; with
            // alpha = 0.2 that gives 0.161 * 75 / 23, about 0.53 s.
            const double rt = 0.161 * V / (alpha * S);
            std::vector<double> s (M);
            double energy = 0.0;
            for (size_t i = 0; i < M; ++i)
            {
                const double t = (double) i / rate;
                // Falls by 60 dB in rt seconds, since exp (-6.91) is about 0.001. For the same 5
                // by 6 by 2.5 m room at 343 m/s the fade-in runs from about 3.6 ms to 35 ms.
                s[i] = std::exp (-6.91 * t / rt) * noise[i] * std::clamp ((t - ts) / (tf - ts), 0.0, 1.0);
                energy += s[i] * s[i];
            }

            std::vector<Complex> out (ctx.n);
            // Dividing by the measured energy gives the tail its wanted total whatever the noise
            // was; an empty or silent tail gets 0 instead of a division by zero. The squared
            // apexDistance matches the r0 by which binResponse() scales the direct sound.
            const double scale = energy > 0.0
                                     ? std::sqrt (std::exp (-6.9 * (ts + tf) / rt) * cab.room_tail * 8.0 * pi * ctx.apexDistance * ctx.apexDistance
                                                  / (alpha * S / (1.0 - alpha)) / energy)
                                     : 0.0;
            // Samples past the transform size are dropped; a shorter tail leaves the rest of out
            // at zero.
            for (size_t i = 0; i < std::min (M, ctx.n); ++i)
                out[i] = s[i] * scale;
            fft (out, false);
            return out;
        };

        ctx.roomTailLow = band (cab.room_absorption);
        ctx.roomTailHigh = band (cab.room_absorption_high);
    }

    /** The y of a source in floor image i: the direct path, or mirrored under the floor. */
    double imageY (const BinContext& ctx, int image, double y) { return image == 0 ? y : 2.0 * ctx.floorY - y; }
    double imageGain (const BinContext& ctx, int image) { return image == 0 ? 1.0 : ctx.cab.floor_reflection; }
}

//==============================================================================
std::vector<ConePoint> conePoints (const Cab& cab, double xd, double yd)
{
    // Samples the cone with 7 rings of 16 points, 112 in all, in the same order for each driver.
    // pointDelays, modeShapes and pointGeometry are indexed by that order.
    const double r = cab.effective_radius_m;
    std::vector<ConePoint> points;
    points.reserve (112);
    for (int ring = 0; ring < 7; ++ring)
    {
        // The ring's middle radius as a share of the cone radius, from 1/14 to 13/14.
        const double rho = (2.0 * ring + 1.0) / 14.0;
        // The point's share of the disc area. The ring areas 1, 3, 5 up to 13 add up to 49, so the
        // 112 weights sum to 1.
        const double w = ((ring + 1.0) * (ring + 1.0) - ring * ring) / 49.0 / 16.0;
        for (int s = 0; s < 16; ++s)
        {
            // Odd rings are turned by half a step, so that the points do not line up along spokes.
            const double phi = (s + 0.5 * (ring % 2)) * 2.0 * pi / 16.0;
            points.push_back ({ xd + r * rho * std::cos (phi), yd + r * rho * std::sin (phi),
                                -cab.cone_depth_fraction_of_radius * r * (1.0 - rho), w, rho, phi });
        }
    }
    return points;
}

std::pair<Vec3, Vec3> microphoneOf (const Cab& cab)
{
    // The offset is counted in cone radii from the first driver's centre: 0.5 on a 0.12 m cone is
    // 6 cm.
    const double r = cab.effective_radius_m;
    const double mx = cab.mic_offset.x, my = cab.mic_offset.y;
    const Vec3 position { firstDriverX (cab) + r * mx, firstDriverY (cab) + r * my, cab.mic_distance_m };

    const double theta = cab.mic_axis_tilt_deg * pi / 180.0;
    const double norm = std::sqrt (mx * mx + my * my);
    // The tilt turns the microphone back towards the driver's centre, against its offset. Exactly
    // on the centre there is no such direction, so it tilts towards negative x. Without tilt the
    // axis is (0, 0, -1), straight at the baffle, and it has length 1 at any angle.
    const double ux = norm > 1e-6 ? -mx / norm : -1.0;
    const double uy = norm > 1e-6 ? -my / norm : 0.0;
    return { position, { std::sin (theta) * ux, std::sin (theta) * uy, -std::cos (theta) } };
}

double earliestArrival (const Cab& cab)
{
    // Without drivers the search below would return its start value of 1e9.
    if (cab.driver_xy.empty())
        return 0.0;

    const auto mic = microphoneOf (cab).first;
    double earliest = 1e9;
    for (auto& d : cab.driver_xy)
        for (auto& p : conePoints (cab, d.x, d.y))
            earliest = std::min (earliest, length (Vec3 { p.x, p.y, p.z } - mic) / c);
    return earliest;
}

//==============================================================================
namespace
{
/** The cone points' jitter delays (with a decoupled floor) and each driver mode's shape over them. */
void jitterAndShapeCones (BinContext& ctx)
{
    const auto& cab = ctx.cab;
    const auto& points = ctx.points;

    // Delays exist only with a decoupled floor; sumTheDrivers() indexes pointDelays under the same
    // condition, so the two tests must stay alike.
    if (cab.cone_decouple_floor > 0.0)
    {
        for (size_t i = 0; i < points.size(); ++i)
        {
            std::vector<double> delays;
            for (size_t p = 0; p < points[i].size(); ++p)
            {
                // The hash makes the jitter a fixed function of driver and point, the same on each
                // run. Dividing by 2^32 puts it between 0 and just below cone_floor_jitter_ms,
                // here in seconds.
                const auto h = lowbias32 ((uint32_t) i * 7919u + 1u + (uint32_t) p * 104729u);
                delays.push_back (h * (1.0 / 4294967296.0) * cab.cone_floor_jitter_ms * 0.001);
            }
            ctx.pointDelays.push_back (std::move (delays));
        }
    }

    for (size_t i = 0; i < points.size(); ++i)
    {
        std::vector<std::vector<double>> shapes;
        // driver_modes needs an entry for each driver, even if it is an empty list.
        for (auto& m : cab.driver_modes[i])
        {
            std::vector<double> shape;
            shape.reserve (points[i].size());
            for (auto& p : points[i])
            {
                // The asymmetry belongs to the second case alone: a mode of angular order 0 gets
                // exactly 1, whatever its asymmetry.
                const double B = m.order_b == 0 ? 1.0 : std::cos (m.order_b * p.phi + m.angle_a) + m.asymmetry;
                shape.push_back (std::cos (m.order_a * pi * p.rho + m.angle_b) * B);
            }
            shapes.push_back (std::move (shape));
        }
        ctx.modeShapes.push_back (std::move (shapes));
    }
}

/** Each cone point's distance and angle to the microphone, direct and in the floor. */
void placePointsBeforeTheMic (BinContext& ctx)
{
    const auto& points = ctx.points;

    // Needs mic, micAxis, floorY and imageCount, which is why the constructor calls it last. When
    // there is no floor image the second entry keeps its defaults and is not read.
    for (size_t i = 0; i < points.size(); ++i)
    {
        std::vector<std::array<MicGeometry, 2>> geometry;
        geometry.reserve (points[i].size());
        for (auto& p : points[i])
        {
            std::array<MicGeometry, 2> g;
            for (int image = 0; image < ctx.imageCount; ++image)
                g[(size_t) image] = micGeometry (ctx.micAxis, Vec3 { p.x, imageY (ctx, image, p.y), p.z } - ctx.mic);
            geometry.push_back (g);
        }
        ctx.pointGeometry.push_back (std::move (geometry));
    }
}

/** The top and box noise tails and the box tail's share for the kind of back. */
void prepareNoiseTails (BinContext& ctx)
{
    const auto& cab = ctx.cab;
    const auto n = ctx.n;

    // The two tails use different seeds so that they are not copies of one noise. A tail whose
    // gain is not above zero stays empty, and addTheTails() repeats these tests before indexing.
    if (cab.top_tail.gain > 0.0)
        ctx.topTail = noiseTail (cab, n, 0u, cab.top_tail.decay_ms);
    if (cab.box_tail.closed_gain > 0.0)
        ctx.boxTail = noiseTail (cab, n, 2654435769u, cab.box_tail.decay_ms);

    // A half back mixes the two gains by its closed fraction: 0.6 closed gives 0.6 * closed_gain +
    // 0.4 * open_gain.
    double closedShare = 1.0, openShare = 0.0;
    if (cab.open_back && cab.half_back)
    {
        closedShare = cab.half_back_closed_fraction;
        openShare = 1.0 - closedShare;
    }
    else if (cab.open_back)
    {
        closedShare = 0.0;
        openShare = 1.0;
    }
    ctx.boxTailGain = closedShare * cab.box_tail.closed_gain + openShare * cab.box_tail.open_gain;
}
} // namespace

BinContext::BinContext (const Cab& record, size_t size)
    : cab (record), n (size), spectrum (size)
{
    const double r = cab.effective_radius_m;
    const double W = cab.baffle.width, H = cab.baffle.height, D = cab.baffle.depth;
    const double x1 = firstDriverX (cab), y1 = firstDriverY (cab);
    const double rate = cab.rate_hz;

    // The microphone comes first because t0, the sums, apexDistance and the point geometry are
    // measured from it.
    std::tie (mic, micAxis) = microphoneOf (cab);

    const auto& described = cab.described_position;
    // The described position has a horizontal offset alone, and its axis turns back towards the
    // centre: an offset to negative x tilts it to positive x. It serves as the reference for the
    // horn's level.
    refMic = { x1 + r * described.x, y1, described.distance };
    const double thetaRef = described.tilt * pi / 180.0;
    refAxis = { std::sin (thetaRef) * (described.x < -1e-6 ? 1.0 : -1.0), 0.0, -std::cos (thetaRef) };

    for (auto& d : cab.driver_xy)
        points.push_back (conePoints (cab, d.x, d.y));

    jitterAndShapeCones (*this);

    // The cabinet is centred on y = 0, so its lower edge is at -H / 2 and the floor lies below
    // that by the gap. Set before the room and point images, which mirror at it.
    floorY = -H / 2.0 - cab.floor_gap_m;
    imageCount = cab.floor_reflection > 0.0 ? 2 : 1;

    t0 = 1e9;
    // The shortest travel time from a cone point to the microphone becomes time zero, which
    // removes the common delay from the response.
    for (auto& driver : points)
        for (auto& p : driver)
            t0 = std::min (t0, length (Vec3 { p.x, p.y, p.z } - mic) / c);
    if (points.empty())
        t0 = 0.0;
    // Zero counts as a given arrival too; a negative value leaves the computed one.
    if (cab.arrival_override_s >= 0.0)
        t0 = cab.arrival_override_s;

    if (cab.coil_corner_hz > 0.0)
    {
        std::vector<double> magnitude (n / 2 + 1);
        for (size_t i = 0; i <= n / 2; ++i)
        {
            const double x = (double) i * rate / (double) n / cab.coil_corner_hz;
            // At the corner this is 2^-0.25, about -1.5 dB; far above, it falls by 3 dB per
            // octave. An unset corner leaves coil empty, which binState() reads as a factor of 1.
            magnitude[i] = std::pow (1.0 + x * x, -0.25);
        }
        coil = minimumPhase (magnitude, n);
    }

    if (! points.empty())
        for (auto& p : points.front())
        {
            const Vec3 at { p.x, p.y, p.z };
            // As the weights sum to 1, these are mean inverse distances of the first driver's
            // cone, from the actual and from the described microphone position. Without drivers
            // they are not added to.
            sumMic += p.w / length (at - mic);
            sumRef += p.w / length (at - refMic);
        }

    hornOffset = { cab.horn_xy.x - refMic.x, cab.horn_xy.y - refMic.y, -cab.horn_extra_acoustic_depth_m - refMic.z };
    hornReferenceDistance = length (hornOffset);

    const double a = r * cab.cone_depth_fraction_of_radius + cab.mic_distance_m;
    // How much longer the way over the rim is than the straight one of length a. With r = 0.12 and
    // a = 0.16 the slant is 0.20, so the result is 0.04 m.
    rimPath = std::sqrt (r * r + a * a) - a;

    // Filters are designed once here and merely evaluated for each bin.
    for (auto& t : cab.eq)
        body.push_back (designBiquad ("peak", t.a, t.b, t.c, rate));
    for (auto& t : cab.mic_presence_eq)
        presence.push_back (designBiquad ("peak", t.a, t.b, t.c, rate));
    for (auto& t : cab.horn_response_eq)
        horn.push_back (designBiquad ("peak", t.a, t.b, t.c, rate));

    // A 0.5 m wide baffle steps at 230 Hz. baffleRadius is that of the disc with the baffle's
    // area.
    stepFrequency = 115.0 / W;
    baffleRadius = std::sqrt (W * H / pi);
    // One point for each side of the baffle, level with the first driver: left and right at its
    // height, bottom and top at its x.
    edges = { { { -W / 2.0, y1, 0.0 }, { W / 2.0, y1, 0.0 }, { x1, -H / 2.0, 0.0 }, { x1, H / 2.0, 0.0 } } };
    apexDistance = length (mic - Vec3 { x1, y1, -r * cab.cone_depth_fraction_of_radius });

    // With no room width the image lists and room tails stay empty, so each use of them has to be
    // guarded by roomOn.
    roomOn = cab.room_width_m > 0.0;
    if (roomOn)
    {
        for (auto& d : cab.driver_xy)
        {
            // The front of a cone radiates from the baffle plane towards positive z, its rear from
            // the back of the box the other way.
            frontImages.push_back (roomImages (cab, floorY, d.x, d.y, 0.0, 1));
            rearImages.push_back (roomImages (cab, floorY, d.x, d.y, -D, -1));
        }
        reverberationTails (*this);
    }

    prepareNoiseTails (*this);

    placePointsBeforeTheMic (*this);
}

//==============================================================================
std::pair<Complex, Complex> boxResponse (const Cab& cab, double f)
{
    // Returns the transfer of the cone and of the port, the latter 0 when there is none. A port is
    // tested first and decides the case even if open_back is also set.
    const double omega = 2.0 * pi * f;
    const Complex s = j * omega;
    const double fs = cab.ts.fs_hz, qts = cab.ts.qts, vas = cab.ts.vas_l;
    // The ratio of the drivers' compliance to that of the air in the chamber: 2 drivers of 60 l in
    // 120 l give 1.
    double alpha = cab.chamber.drivers * vas / cab.chamber.volume_l;

    if (cab.ported)
    {
        const double g = cab.fb_hz / fs;
        const double ql = cab.port_loss_Q;
        const double wb = 2.0 * pi * cab.fb_hz;
        // The geometric mean of the driver's and the port's tuning, around which the fourth-order
        // polynomial is normalised.
        const double w0 = std::sqrt (2.0 * pi * fs * wb);
        const double a1 = (qts * g + ql) / (std::sqrt (g) * ql * qts);
        const double a2 = ((g * g + alpha + 1.0) * ql * qts + g) / (ql * g * qts);
        const double a3 = (ql * g + qts) / (std::sqrt (g) * ql * qts);
        const Complex s2 = s * s;
        const Complex den = s2 * s2 + a1 * w0 * s2 * s + a2 * w0 * w0 * s2 + a3 * w0 * w0 * w0 * s + w0 * w0 * w0 * w0;
        const Complex cone = s2 * (s2 + s * wb / ql + wb * wb) / den;
        // The minus sign is the port's opposite phase. The terms in wb cancel in the sum, so cone
        // plus port is s^4 / den, a fourth-order high-pass.
        const Complex port = -s2 * (wb * wb + s * wb / ql) / den;
        return { cone, port };
    }

    if (! cab.open_back || cab.half_back)
    {
        // Air behind an opening stiffens the cone less, so a half back counts the chamber with its
        // closed fraction only.
        if (cab.half_back)
            alpha *= cab.half_back_closed_fraction;
        // The enclosed air raises the resonance and Q alike: with alpha = 1 a 70 Hz driver
        // resonates at about 99 Hz.
        const double fc = fs * std::sqrt (1.0 + alpha);
        const double q = qts * std::sqrt (1.0 + alpha) * cab.box_q_factor;
        return { highPass2 (f, fc, q), 0.0 };
    }

    return { highPass2 (f, fs, qts * cab.open_q_factor), 0.0 };
}

std::pair<Complex, Complex> openBackLoad (const Cab& cab, double f)
{
    // Gives two factors for an open back: how much the air behind the cone loads its motion, and
    // what part of the rear sound reaches the opening. f must be above zero, because the
    // compliance term divides by omega.
    const double r = cab.effective_radius_m;
    const double W = cab.baffle.width, H = cab.baffle.height, D = cab.baffle.depth;
    const double omega = 2.0 * pi * f;
    const double fs = cab.ts.fs_hz;

    const double sd = pi * r * r;
    // Compliance, moving mass and resistance are recovered from vas, fs and qts; the division by
    // 1000 turns litres into cubic metres.
    const double cms = (cab.ts.vas_l / 1000.0) / (rhoC2 * sd * sd);
    const double mms = 1.0 / ((2.0 * pi * fs) * (2.0 * pi * fs) * cms);
    const double rms = mms * 2.0 * pi * fs / cab.ts.qts;
    const Complex zm = rms + j * (omega * mms - 1.0 / (omega * cms));

    const double ab = std::sqrt (W * H / pi);
    // The box is treated as a tube, lengthened beyond its depth by 0.6 of the opening's radius.
    const double L = 0.6 * ab + D;
    const double k = omega / c;
    // The opening is shared out equally among the drivers; the lower limit of 1 avoids a division
    // by zero without drivers.
    const double sb = W * H / (double) std::max<size_t> (cab.driver_xy.size(), 1);
    const Complex gamma (cab.open_back_loss, k * L);
    const Complex zline = sd * sd * (rhoC / sb) * std::tanh (gamma);
    return { zm / (zm + zline), 1.0 / std::cosh (gamma) };
}

// v points from the microphone to the source, so a source straight ahead has cosTheta = 1. A
// source at the microphone itself also counts as straight ahead.
MicGeometry micGeometry (const Vec3& axis, const Vec3& v)
{
    MicGeometry g;
    g.distance = length (v);
    g.cosTheta = g.distance > 0.0 ? std::clamp (dot (v, axis) / g.distance, -1.0, 1.0) : 1.0;
    const double theta = std::acos (g.cosTheta) * 180.0 / pi;
    // Joins the values 0, 2.5, 4 and 6 at 0, 60, 90 and 180 degrees by straight lines: 75 degrees
    // gives 3.25. micResponse() divides loss_db by 4, so that setting is the loss at 90 degrees.
    if (theta <= 60.0)
        g.offAxisShape = 2.5 * theta / 60.0;
    else if (theta <= 90.0)
        g.offAxisShape = 2.5 + 1.5 * (theta - 60.0) / 30.0;
    else
        g.offAxisShape = 4.0 + 2.0 * (theta - 90.0) / 90.0;
    return g;
}

// Collects the parts of the microphone response that depend on frequency alone, so that
// sumTheDrivers() computes them once a bin. f must be above zero, as the proximity term divides by
// the wave number.
MicBin micBin (const Cab& cab, double f)
{
    MicBin bin;
    bin.f = f;
    const double k = 2.0 * pi * f / c;
    bin.proximity = 0.55 * cab.proximity_strength / (j * k);
    if (cab.proximity_corner_hz > 0.0)
    {
        // This high-pass cancels the 1 / f rise of the proximity term below the corner, which
        // levels it off.
        const Complex x = j * (f / cab.proximity_corner_hz);
        bin.proximity *= x / (1.0 + x);
    }
    // The off-axis loss grows in octaves from none at 1 kHz to full at full_hz: with 8000, a bin
    // at 2 kHz gets one third. full_hz has to lie above 1000.
    bin.offAxisSpread = std::clamp (std::log2 (f / 1000.0) / std::log2 (cab.mic_off_axis.full_hz / 1000.0), 0.0, 1.0);
    return bin;
}

Complex micResponse (const Cab& cab, const MicGeometry& g, const MicBin& bin)
{
    // The 0.02 m keeps the near-field boost bounded when a source touches the microphone.
    const Complex p = bin.proximity / (g.distance + 0.02);
    if (cab.figure8)
        return (1.0 + p) * g.cosTheta;

    // 10^(-loss / 20) as an exponential: this runs for every cone point of every bin.
    const double loss = (cab.mic_off_axis.loss_db / 4.0) * g.offAxisShape * bin.offAxisSpread;
    // Without proximity and loss the cardioid gives 1 in front, 0.5 at the side and 0 behind. The
    // figure of eight above gives 1, 0 and -1 and takes no off-axis loss.
    return (0.5 + 0.5 * g.cosTheta * (1.0 + p)) * std::exp (-loss * (2.302585092994046 / 20.0));
}

Complex micResponse (const Cab& cab, const MicGeometry& g, double f)
{
    return micResponse (cab, g, micBin (cab, f));
}

Complex micResponse (const Cab& cab, const Vec3& axis, const Vec3& v, double f)
{
    return micResponse (cab, micGeometry (axis, v), f);
}

double besselJ1 (double x)
{
    const double ax = std::fabs (x);
    // Two approximations joined at 8: a ratio of polynomials below, a decaying cosine and sine
    // above. The function is odd; the first branch gets its sign from the factor x, the second
    // works on ax and sets the sign on return.
    if (ax < 8.0)
    {
        const double y = x * x;
        const double a1 = x * (72362614232.0 + y * (-7895059235.0 + y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
        const double a2 = 144725228442.0 + y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y * 1.0))));
        return a1 / a2;
    }

    const double z = 8.0 / ax;
    const double y = z * z;
    const double xx = ax - 2.356194491;
    const double a1 = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 + y * (0.2457520174e-5 + y * (-0.240337019e-6))));
    const double a2 = 0.04687499995 + y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
    const double ans = std::sqrt (0.636619772 / ax) * (std::cos (xx) * a1 - z * std::sin (xx) * a2);
    return x < 0.0 ? -ans : ans;
}

// The phase after a trip over the distance d and back, hence the extra factor 2.
Complex echoPhase (double f, double d)
{
    return std::polar (1.0, -2.0 * pi * f * 2.0 * d / c);
}

// Shares out the rear sound by the baffle step s and the wrap w. At low frequencies s = 1 gives 1
// whatever w is; high up s = 0 leaves w / 2. With s = 0.5 and w = 0.4 it is 0.7 * 0.75 = 0.525.
double rearShare (double s, double w)
{
    return ((1.0 - w) * s + w) * (0.5 * s + 0.5);
}

std::vector<ImageSource> roomImages (const Cab& cab, double floorY, double x, double y, double z, int facing)
{
    struct AxisImage
    {
        double at;
        int low, high;   // reflections at the low and the high wall
    };

    const auto imagesAlong = [] (double s, double lo, double hi)
    {
        // The source itself, one reflection at either wall, and the two orders of hitting both.
        // For s = 1 between 0 and 4 the positions are 1, -1, 7, 9 and -7.
        return std::array<AxisImage, 5> { { { s, 0, 0 }, { 2.0 * lo - s, 1, 0 }, { 2.0 * hi - s, 0, 1 },
                                            { s + 2.0 * (hi - lo), 1, 1 }, { s - 2.0 * (hi - lo), 1, 1 } } };
    };

    const double xLo = cab.room_side_m - cab.room_width_m / 2.0, xHi = cab.room_side_m + cab.room_width_m / 2.0;
    const double yLo = floorY, yHi = floorY + cab.room_height_m;
    // The wall behind lies room_back_m beyond the back of the box, not of the baffle; the room's
    // length counts from there.
    const double zLo = -cab.baffle.depth - cab.room_back_m, zHi = zLo + cab.room_length_m;

    std::vector<ImageSource> images;
    for (auto& ix : imagesAlong (x, xLo, xHi))
        for (auto& iy : imagesAlong (y, yLo, yHi))
            for (auto& iz : imagesAlong (z, zLo, zHi))
            {
                const int xOrder = ix.low + ix.high;
                const int zOrder = iz.low + iz.high;
                const int total = xOrder + iy.low + iy.high + zOrder;
                // Leaves out the direct sound and more than two reflections. That keeps 6 images
                // of first and 18 of second order, less the one below: 23 for each source.
                if (total == 0 || total > 2)
                    continue;
                if (xOrder == 0 && zOrder == 0 && iy.low == 1 && iy.high == 0)
                    continue;   // the floor image of every source carries that one
                // An odd number of reflections along z turns the source round. Floor hits are
                // counted apart from the others, because they use floor_reflection instead of the
                // walls' absorption.
                images.push_back ({ ix.at, iy.at, iz.at, zOrder % 2 == 1 ? -facing : facing,
                                    xOrder + iy.high + zOrder, iy.low });
            }
    return images;
}

Complex roomImageSum (const BinContext& ctx, const std::vector<ImageSource>& images, double ka, double f)
{
    const auto& cab = ctx.cab;
    // The absorption moves from the low to the high value between 1 and 4 kHz, half way at 2 kHz.
    // b is the pressure left after one reflection: alpha = 0.36 gives 0.8, and two reflections
    // 0.64.
    const double alpha = cab.room_absorption
                         + (cab.room_absorption_high - cab.room_absorption) * std::clamp (std::log2 (f / 1000.0) / 2.0, 0.0, 1.0);
    const double b = std::sqrt (1.0 - std::clamp (alpha, 0.0, 0.99));
    const double k = 2.0 * pi * f / c;
    const double gr = 1.0 / std::sqrt (1.0 + (k * ctx.baffleRadius) * (k * ctx.baffleRadius));

    Complex sum = 0.0;
    for (auto& image : images)
    {
        const Vec3 d = Vec3 { image.x, image.y, image.z } - ctx.mic;
        const double l = length (d);
        // The cosine between the way the source faces and the direction to the microphone. d runs
        // from the microphone to the source, hence the minus.
        const double m = -d.z * image.facing / l;
        double directivity;
        if (m >= 0.0)
        {
            const double arg = ka * std::sqrt (std::max (0.0, 1.0 - m * m));
            // The pattern of a round piston. Its limit at 0 is 1, which has to be put in by hand
            // because the formula becomes 0 / 0.
            directivity = std::fabs (arg) < 1e-6 ? 1.0 : 2.0 * besselJ1 (arg) / arg;
        }
        else
        {
            // Behind its plane a source keeps its sideways level, reduced by gr, which falls as
            // the baffle grows against the wavelength.
            directivity = std::fabs (ka) < 1e-6 ? gr : gr * 2.0 * besselJ1 (ka) / ka;
        }
        // std::pow (0, 0) is 1, so without any floor reflection the images that miss the floor
        // keep their level.
        sum += micResponse (cab, ctx.micAxis, d, f) * std::pow (b, image.order) * std::pow (cab.floor_reflection, image.floorCount)
               * directivity / l * delayPhase (f, l / c - ctx.t0);
    }
    return sum;
}

std::vector<Complex> noiseTail (const Cab& cab, size_t n, uint32_t seed, double decayMs)
{
    Fnv fnv;
    // The seed depends on the box and the number of drivers, not on the microphone, so moving the
    // microphone leaves the tail's noise as it is.
    for (double v : { cab.baffle.width, cab.baffle.height, cab.baffle.depth, (double) cab.driver_xy.size() })
        fnv.add (v);
    uint32_t state = seed ^ fnv.h;

    std::vector<Complex> out (n);
    double energy = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i * 1000.0 / cab.rate_hz;
        const auto noise = xorshift (state) * (1.0 / 2147483648.0) - 1.0;
        // Silent for the first millisecond, then faded in until 6 ms, while the decay already runs
        // from 0.
        const double sample = std::exp (-t / decayMs) * noise * std::clamp ((t - 1.0) / 5.0, 0.0, 1.0);
        out[i] = sample;
        energy += sample * sample;
    }

    // Scales to unit energy so that the gains applied later mean the same for any decay time. A
    // decay of 0 makes the first sample NaN, and the tail then becomes silence instead of
    // spreading NaN through the transform.
    if (energy > 0.0 && std::isfinite (energy))
        for (auto& v : out)
            v /= std::sqrt (energy);
    else
        std::fill (out.begin(), out.end(), Complex {});
    fft (out, false);
    return out;
}

//==============================================================================
namespace
{
/** What the sections of one bin's response share. Each section shapes the box
    terms or adds its sound to Y in turn, in the order the sum is taken. */
struct BinState
{
    double f = 0.0, r = 0.0, W = 0.0, H = 0.0, D = 0.0, wavenumber = 0.0;
    Complex coil = 1.0;
    MicBin microphone;
    Complex cone = 0.0, port = 0.0, rearTransfer = 0.0;
    // A gathers the body's colouring and acts on the cones' front sound alone; port, rear, horn
    // and edges do not use it.
    Complex A = 1.0;
    Complex woofer = 0.0, capFilter = 0.0;
    bool hasCap = false;
    // Filled on the way: mu and lastKa by sumTheDrivers(), r0 by binResponse() right after it.
    // Sections that read them must run later.
    double mu = 0.0, lastKa = 0.0, r0 = 0.0;
    Complex Y = 0.0, roomDrive = 0.0;
};

BinState binState (const BinContext& ctx, size_t k)
{
    const auto& cab = ctx.cab;
    BinState s;
    s.f = (double) k * cab.rate_hz / (double) ctx.n;
    s.r = cab.effective_radius_m;
    s.W = cab.baffle.width;
    s.H = cab.baffle.height;
    s.D = cab.baffle.depth;
    s.coil = ctx.coil.empty() ? Complex (1.0) : ctx.coil[k];
    s.wavenumber = 2.0 * pi * s.f / c;
    s.microphone = micBin (cab, s.f);
    return s;
}

/** The box: the cone's and the port's loads, and an open back's rear transfer. */
void loadTheBox (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f;
    std::tie (s.cone, s.port) = boxResponse (cab, f);

    if (cab.open_back)
    {
        const auto [load, transfer] = openBackLoad (cab, f);
        s.rearTransfer = transfer;
        // For a half back the load acts with the open share only: at 0.75 closed, a quarter of its
        // deviation from 1 remains.
        s.cone *= cab.half_back ? 1.0 + (load - 1.0) * (1.0 - cab.half_back_closed_fraction) : load;
    }
}

/** The body: cavity and panel modes, body filters. */
void shapeTheBody (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f;
    Complex& A = s.A;
    const double depthResonance = c / (2.0 * s.D);
    for (auto& m : cab.cavity_modes)
    {
        double g = m.c;
        if (cab.open_back)
        {
            // A mode within 8 percent of the depth resonance needs the back wall: a fully open
            // back drops it, a half back keeps the closed fraction of it.
            if (std::fabs (m.a - depthResonance) < 0.08 * m.a)
            {
                if (! cab.half_back)
                    continue;
                g = cab.half_back_closed_fraction * m.c;
            }
            else if (cab.open_back_cavity_share != 1.0)
            {
                // For a half back the reduction applies to the open part: a share of 0.5 at 0.6
                // closed gives 1 - 0.5 * 0.4 = 0.8.
                const double share = cab.half_back ? 1.0 - (1.0 - cab.open_back_cavity_share) * (1.0 - cab.half_back_closed_fraction)
                                                   : cab.open_back_cavity_share;
                g = share * m.c;
            }
        }
        A += bandPass2 (f, m.a, m.b) * g;
    }
    for (auto& m : cab.panel_modes)
        A += bandPass2 (f, m.a, m.b) * m.c;
    // Multiplied in after the modes have been added, so the filters colour the modes as well as
    // the plain sound.
    for (auto& b : ctx.body)
        A *= b.responseAt (f, cab.rate_hz);
}

/** The echo inside the box. */
void echoInsideTheBox (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f, W = s.W, H = s.H, D = s.D;
    const double echoShare = ! cab.open_back ? 1.0 : (cab.half_back ? cab.half_back_closed_fraction : 0.0);
    const double te = cab.box_echo.gain * echoShare;
    // A fully open back has an echo share of 0 and leaves A as it is.
    if (te == 0.0)
        return;

    Complex E;
    if (cab.box_echo.paths == 1)
        E = echoPhase (f, D);
    else if (cab.box_echo.paths == 3)
        E = (echoPhase (f, D) + echoPhase (f, W) + echoPhase (f, H)) / 3.0;
    else
        E = (echoPhase (f, std::sqrt (W * W + D * D + H * H)) + echoPhase (f, std::hypot (W, H)) + echoPhase (f, std::hypot (D, H))
             + echoPhase (f, std::hypot (D, W)) + echoPhase (f, H) + echoPhase (f, W) + echoPhase (f, D)) / 7.0;
    const Complex F = highPass2 (f, cab.box_echo.low_hz, 0.707) * lowPass2 (f, cab.box_echo.high_hz, 0.707);
    // With a single path just the magnitude of F is used, so the filter adds no phase that would
    // shift the echo's resonances.
    const Complex loop = cab.box_echo.paths == 1 ? te * std::abs (F) * E : te * F * E;
    // The closed form of endlessly repeated echoes, 1 + loop + loop^2 and so on, which holds while
    // the loop's magnitude is below 1.
    s.A *= 1.0 / (1.0 - loop);
}

/** The baffle step. */
void stepTheBaffle (const BinContext& ctx, BinState& s)
{
    const double f = s.f;
    // Full loss far below the step and none far above; a depth of 6 dB takes 3 dB at stepFrequency
    // itself.
    s.A *= std::pow (10.0, -(ctx.cab.baffle_step_depth_db / 20.0) / (1.0 + (f / ctx.stepFrequency) * (f / ctx.stepFrequency)));
}

/** The woofer and dust cap filters. */
void filterWooferAndCap (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f;
    s.woofer = lowPass2 (f, cab.woofer_lowpass_hz, cab.woofer_envelope_Q);
    if (cab.woofer_lowpass_second.hz > 0.0)
        s.woofer *= lowPass2 (f, cab.woofer_lowpass_second.hz, cab.woofer_lowpass_second.q);
    s.hasCap = cab.cap_top.gain > 0.0;
    if (s.hasCap)
    {
        const auto hp = highPass2 (f, cab.cap_top.low_hz, 0.707);
        // The high-pass is applied twice for a steeper edge against the range that the cone itself
        // covers.
        s.capFilter = cab.cap_top.gain * hp * hp * lowPass2 (f, cab.cap_top.high_hz, cab.cap_top.q);
    }
}

/** The drivers: every cone point through its modes and the floor images to the
    microphone, the dust caps, and the drivers' sound in the room. */
void sumTheDrivers (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f, r = s.r;
    s.mu = cab.cone_fixed_mass_fraction;
    const double mu = s.mu;
    const double floorLowpass = 1.0 / (1.0 + (f / cab.cone_floor_lowpass_hz) * (f / cab.cone_floor_lowpass_hz));

    std::vector<Complex> modeTerms;
    for (size_t K = 0; K < ctx.points.size(); ++K)
    {
        const auto& points = ctx.points[K];
        const auto& modes = cab.driver_modes[K];
        const double gain = cab.driver_gains[K];

        modeTerms.resize (modes.size());
        // The resonance factors depend on the bin only, so they are computed before the loop over
        // the points and then weighted by each point's stored shape.
        for (size_t m = 0; m < modes.size(); ++m)
            modeTerms[m] = bandPass2 (f, modes[m].frequency_hz, modes[m].q) * modes[m].residue;

        double sumW = 0.0, cw = 0.0;
        for (auto& p : points)
        {
            sumW += p.w;
            const double x = f * p.rho / cab.cone_decouple_hz;
            // As frequency rises the outer cone follows less, so cw is the weight still moving. It
            // shrinks from sumW towards the centre's share.
            cw += p.w / (1.0 + x * x);
        }
        // Less moving cone is driven harder, which makes up for the lost area. The fixed mass
        // fraction limits this: with cw / sumW = 0.25 and mu = 0 the factor is 4, with mu = 0.2 it
        // is 1 / 0.4 = 2.5.
        const Complex drive = mu > 0.0 ? s.woofer / ((1.0 - mu) * cw / sumW + mu) : s.woofer * sumW / cw;

        Complex sum = 0.0, R = 0.0;
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& p = points[i];
            const double x = f * p.rho / cab.cone_decouple_hz;
            const double P = x * x;
            Complex u = 1.0 / (1.0 + P);
            // Gives back a little motion to the part that has decoupled, P / (1 + P), delayed by
            // the point's own jitter so that it does not add up in phase.
            if (cab.cone_decouple_floor > 0.0)
                u += cab.cone_decouple_floor * floorLowpass * (P / (1.0 + P)) * delayPhase (f, ctx.pointDelays[K][i]);
            for (size_t m = 0; m < modes.size(); ++m)
                u += modeTerms[m] * ctx.modeShapes[K][m][i];
            u *= drive;

            Complex G = 0.0;
            for (int image = 0; image < ctx.imageCount; ++image)
            {
                const auto& g = ctx.pointGeometry[K][i][(size_t) image];
                G += imageGain (ctx, image) * micResponse (cab, g, s.microphone) * delayPhase (f, g.distance / c - ctx.t0) / g.distance;
            }
            sum += p.w * u * G;
            // For the room the points are summed as seen from far ahead. p.z is zero or negative,
            // so deeper points lag.
            if (ctx.roomOn)
                R += p.w * u * std::polar (1.0, 2.0 * pi * f * p.z / c);
        }

        // The cap sits at the apex and joins sum after the weighting, so it passes the same box,
        // body and coil factors as the cone. It is not part of R and does not feed the room.
        if (s.hasCap)
        {
            const auto& centre = cab.driver_xy[K];
            for (int image = 0; image < ctx.imageCount; ++image)
            {
                const Vec3 at { centre.x, imageY (ctx, image, centre.y), -r * cab.cone_depth_fraction_of_radius };
                const auto g = micGeometry (ctx.micAxis, at - ctx.mic);
                sum += imageGain (ctx, image) * s.capFilter * micResponse (cab, g, f) * delayPhase (f, g.distance / c - ctx.t0) / g.distance;
            }
        }

        s.Y += s.cone * gain * s.A * s.coil * sum;

        // The radius shrinks with the root of the moving weight. Weights and radii are the same
        // for each driver, so the value left after the loop holds for all of them.
        s.lastKa = s.wavenumber * r * std::sqrt (cw / sumW);
        if (ctx.roomOn)
        {
            const Complex source = s.cone * gain * s.A * s.coil * R;
            s.Y += source * roomImageSum (ctx, ctx.frontImages[K], s.lastKa, f);
            s.roomDrive += source;
        }
    }
}

/** The port. */
void addThePort (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    if (! cab.ported)
        return;

    const double f = s.f, r = s.r, W = s.W, D = s.D, r0 = s.r0;
    const Complex leak = lowPass2 (f, cab.port_high_frequency_leakage_lowpass_hz, 0.707);
    for (int image = 0; image < ctx.imageCount; ++image)
    {
        const double g = imageGain (ctx, image);
        const Vec3 at { cab.equivalent_port_xy.x, imageY (ctx, image, cab.equivalent_port_xy.y), 0.0 };
        const Vec3 v = at - ctx.mic;
        const double rp = length (v);
        const auto mic = micResponse (cab, ctx.micAxis, v, f);
        // mu comes from sumTheDrivers() and picks the level rule. With a fixed mass the port is
        // set against the cone's mean inverse distance, and a rear port is weaker and travels the
        // extra way round the box.
        if (s.mu > 0.0)
        {
            const double extra = cab.rear_port ? W / 2.0 + D : 0.0;
            const double level = cab.rear_port ? 0.35 : 1.0;
            const double area = cab.chamber.chambers * cab.chamber.drivers * pi * r * r / ((rp + extra) * 2.0 * pi * ctx.rimPath) * level;
            s.Y += s.port * g * s.coil * area * (r0 * ctx.sumMic) * leak * mic * delayPhase (f, (rp + extra) / c - ctx.t0);
        }
        else
        {
            // The port's area over the cone's, in square centimetres: 90 for a cone of 0.12 m
            // radius (about 452) gives 0.2.
            const double area = cab.equivalent_port_area_cm2 / (pi * r * r * 10000.0);
            s.Y += s.port * g * area * cab.chamber.drivers * leak * mic * (r0 / rp) * delayPhase (f, rp / c - ctx.t0);
        }
    }
}

/** The open back: the rear of each cone, its wall reflection and its sound in the room. */
void subtractTheOpenBack (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    if (! cab.open_back)
        return;

    const double f = s.f, W = s.W, H = s.H, D = s.D, r0 = s.r0;
    const double stepShare = 1.0 / (1.0 + (f / ctx.stepFrequency) * (f / ctx.stepFrequency));
    Complex rearFilter;
    if (cab.half_back)
    {
        const double So = (1.0 - cab.half_back_closed_fraction) * W * H;
        const double ao = std::sqrt (So / pi);
        // The resonance of the air in the opening against the box volume; 54.59 is 343 / (2 pi). A
        // box of 0.6 by 0.5 by 0.3 m, half closed, comes to about 113 Hz.
        const double fh = 54.5901454805201 * std::sqrt (So / ((1.7 * ao + 0.015) * W * H * D));
        rearFilter = lowPass2 (f, fh, cab.half_back_Q);
    }
    else
    {
        rearFilter = lowPass1 (f, cab.open_back_lowpass_hz);
    }

    // The lower limit of 5 mm avoids a division by zero with the microphone at the baffle. wrapOf
    // then reduces the rear sound with distance, but never below 0.2.
    const double Md = std::max (cab.mic_distance_m, 0.005);
    const double q = (ctx.baffleRadius - std::atan (ctx.baffleRadius / Md) * Md) * (2.0 / pi);
    const auto wrapOf = [&] (double distance) { return std::clamp (1.0 - distance * q / (D * D), 0.2, 1.0); };

    for (size_t i = 0; i < cab.driver_xy.size(); ++i)
    {
        const auto& centre = cab.driver_xy[i];
        const double gain = cab.driver_gains[i];
        for (int image = 0; image < ctx.imageCount; ++image)
        {
            const double g = imageGain (ctx, image);
            const double y = imageY (ctx, image, centre.y);

            const Vec3 v = Vec3 { centre.x, y, -D } - ctx.mic;
            const double rr = length (v);
            const double w = wrapOf (rr);
            const double share = cab.open_back_full_below_step ? rearShare (stepShare, w) : 0.5 * w;
            // The rear of a cone moves against its front, so its sound is subtracted here, from
            // the wall and in the room.
            s.Y -= s.cone * g * s.rearTransfer * s.coil * gain * share * (r0 / rr) * rearFilter * micResponse (cab, ctx.micAxis, v, f)
                   * delayPhase (f, rr / c - ctx.t0);

            if (cab.back_wall_m > 0.0)
            {
                // The wall is a mirror: the image lies twice the gap behind the back of the box.
                const Vec3 vb = Vec3 { centre.x, y, -D - 2.0 * cab.back_wall_m } - ctx.mic;
                const double rb = length (vb);
                const double shareB = rearShare (stepShare, wrapOf (rb));
                s.Y -= s.cone * g * cab.back_wall_reflection * s.rearTransfer * s.coil * gain * shareB * (r0 / rb) * rearFilter
                       * micResponse (cab, ctx.micAxis, vb, f) * delayPhase (f, rb / c - ctx.t0);
            }
        }

        if (ctx.roomOn)
        {
            const double R = cab.open_back_full_below_step ? 0.5 * stepShare + 0.5 : 0.5;
            const Complex source = s.cone * s.rearTransfer * s.coil * gain * rearFilter * R;
            s.Y -= source * r0 * roomImageSum (ctx, ctx.rearImages[i], s.lastKa, f);
            // Rear and front drive are added as energies, 3 and 4 giving 5. The phase is lost,
            // which does no harm because addTheTails() takes the magnitude only.
            s.roomDrive = std::sqrt (std::norm (source) + std::norm (s.roomDrive));
        }
    }
}

/** The horn. */
void addTheHorn (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    if (! cab.horn_present)
        return;

    const double f = s.f, r0 = s.r0;
    Complex hornFilter = std::pow (10.0, cab.horn_level_db / 20.0) * highPass2 (f, cab.horn_crossover_hz, cab.horn_filter_Q)
                         * lowPass2 (f, cab.horn_lowpass_hz, 0.707);
    for (auto& b : ctx.horn)
        hornFilter *= b.responseAt (f, cab.rate_hz);

    // With horn_at_mic the level holds at the described position: there the direct ratio below
    // becomes 1 and the horn stands at r0 * sumRef against the cone. Moving the microphone changes
    // it relative to that.
    const double referenceLevel = cab.horn_at_mic
                                      ? std::abs (micResponse (cab, ctx.refAxis, ctx.hornOffset, f)) / ctx.hornReferenceDistance
                                      : 1.0;
    for (int image = 0; image < ctx.imageCount; ++image)
    {
        const double g = imageGain (ctx, image);
        const Vec3 v = Vec3 { cab.horn_xy.x, imageY (ctx, image, cab.horn_xy.y), -cab.horn_extra_acoustic_depth_m } - ctx.mic;
        const double rh = length (v);
        const auto phase = delayPhase (f, rh / c - ctx.t0);
        const auto mic = micResponse (cab, ctx.micAxis, v, f);
        if (cab.horn_at_mic)
            s.Y += hornFilter * g * (std::abs (mic) / rh) / referenceLevel * r0 * ctx.sumRef * phase;
        else
            s.Y += hornFilter * g * mic * (r0 / rh) * phase;
    }
}

/** Edge diffraction. */
void subtractEdgeDiffraction (const BinContext& ctx, BinState& s)
{
    const auto& cab = ctx.cab;
    if (cab.driver_xy.empty())
        return;

    const double f = s.f;
    const Vec3 first { cab.driver_xy.front().x, cab.driver_xy.front().y, 0.0 };
    // Each of the four edges takes a quarter of the total amplitude.
    const Complex edgeFilter = 0.25 * std::pow (10.0, cab.diffraction_total_amplitude_db / 20.0) * s.cone * s.woofer * s.coil
                               * lowPass2 (f, cab.diffraction_lowpass_hz, 0.707);
    for (auto& edge : ctx.edges)
    {
        const double de = length (edge - first);
        const Vec3 v = edge - ctx.mic;
        const double Re = length (v);
        // The delay covers the way from the driver to the edge and on to the microphone. The level
        // does not fall with distance.
        s.Y -= edgeFilter * micResponse (cab, ctx.micAxis, v, f) * delayPhase (f, (Re + de) / c - ctx.t0);
    }
}

/** The tails: the top and box noise tails and the room's diffuse tail. */
void addTheTails (const BinContext& ctx, BinState& s, size_t k)
{
    const auto& cab = ctx.cab;
    const double f = s.f;
    // Taken before the tails are added, so that both follow the level of the sound without tails
    // and the box tail does not feed on the top tail.
    const double magnitude = std::abs (s.Y);
    if (cab.top_tail.gain > 0.0)
        s.Y += highPass2 (f, cab.top_tail.from_hz, 0.707) * cab.top_tail.gain * magnitude * ctx.topTail[k];
    if (cab.box_tail.closed_gain > 0.0)
        s.Y += ctx.boxTail[k] * magnitude * ctx.boxTailGain
               * std::abs (highPass2 (f, cab.box_tail.low_hz, 0.707) * lowPass2 (f, cab.box_tail.high_hz, 0.707));
    if (ctx.roomOn)
    {
        const double ka = s.lastKa;
        // How well the cone radiates into the whole room: near 1 at low ka, about 0.72 at ka = 2.
        // Below 0.05 the difference under the root would lose its digits, so the limit of 1 is
        // used.
        const double ef = ka >= 0.05 ? std::sqrt (2.0 * (1.0 - besselJ1 (2.0 * ka) / ka)) / ka : 1.0;
        double diffuse = 0.0;
        // Averages the power picked up from six directions at 3 m. A plain cardioid along z gives
        // the root of (1 + 0 + 4 * 0.25) / 6, about 0.58.
        for (auto v : { Vec3 { 3, 0, 0 }, Vec3 { -3, 0, 0 }, Vec3 { 0, 3, 0 }, Vec3 { 0, -3, 0 }, Vec3 { 0, 0, 3 }, Vec3 { 0, 0, -3 } })
            diffuse += std::norm (micResponse (cab, ctx.micAxis, v, f));
        diffuse = std::sqrt (diffuse / 6.0);
        // Crossfades from the low to the high tail between 500 Hz and 4 kHz by octaves; 1 kHz lies
        // at one third.
        const double xt = std::clamp (std::log2 (f / 500.0) / 3.0, 0.0, 1.0);
        s.Y += (ctx.roomTailLow[k] * (1.0 - xt) + ctx.roomTailHigh[k] * xt) * std::abs (s.roomDrive) * ef * diffuse;
    }
}

/** The microphone's electronics: its top and bottom corners and its presence filters. */
Complex throughMicElectronics (const BinContext& ctx, const BinState& s)
{
    const auto& cab = ctx.cab;
    const double f = s.f;
    // A given top corner selects a first-order roll-off in place of the second-order low-pass. It
    // acts on the sum, so it has to come after the last sound is added.
    const Complex top = cab.mic_top_corner_hz > 0.0 ? lowPass1 (f, cab.mic_top_corner_hz) : lowPass2 (f, cab.mic_lowpass_hz, 0.707);
    Complex out = s.Y * top * highPass2 (f, cab.mic_highpass_hz, 0.707);
    for (auto& b : ctx.presence)
        out *= b.responseAt (f, cab.rate_hz);
    return out;
}
} // namespace

void binResponse (BinContext& ctx, size_t k)
{
    // Writes nothing in the context but spectrum[k], so no bin depends on another. k has to be at
    // least 1, because f = 0 divides by zero in micBin(). Sections read what earlier ones left in
    // s, so their order is fixed.
    auto s = binState (ctx, k);
    loadTheBox (ctx, s);
    shapeTheBody (ctx, s);
    echoInsideTheBox (ctx, s);
    stepTheBaffle (ctx, s);
    filterWooferAndCap (ctx, s);
    sumTheDrivers (ctx, s);

    // The direct sound is referred to the distance of the first apex.
    s.r0 = ctx.apexDistance;
    // So far Y holds the cones and their front room images as plain 1 / distance sums. The later
    // sections bring r0 in themselves where they need it, so scaling after them would apply it
    // twice.
    s.Y *= s.r0;

    addThePort (ctx, s);
    subtractTheOpenBack (ctx, s);
    addTheHorn (ctx, s);
    subtractEdgeDiffraction (ctx, s);
    addTheTails (ctx, s, k);
    ctx.spectrum[k] = throughMicElectronics (ctx, s);
}

} // namespace cabir::synth
