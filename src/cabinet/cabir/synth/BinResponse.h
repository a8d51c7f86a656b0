#pragma once

#include "cabinet/cabir/synth/Cab.h"
#include "cabinet/cabir/synth/Spectral.h"

#include <array>
#include <utility>
#include <vector>

namespace cabir::synth
{

constexpr double speedOfSound = 343.0;

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

/** One radiating patch of a cone. */
struct ConePoint
{
    double x, y, z;   // metres
    double w;         // area weight; a driver's weights sum to 1
    double rho;       // radial fraction, 0 centre .. 1 rim
    double phi;       // angle, rad
};

/** A mirror image of a source in the room. */
struct ImageSource
{
    double x, y, z;
    int facing;       // +1 radiating towards +z, -1 towards -z
    int order;        // side walls, ceiling, back and front reflections
    int floorCount;   // 0 or 1
};

/** The frequency-independent geometry of a microphone hearing one source. */
struct MicGeometry
{
    double distance = 1.0;
    double cosTheta = 1.0;
    double offAxisShape = 0.0;   // u(theta) in dB
};

/** The frequency-dependent terms of the microphone model at one bin. */
struct MicBin
{
    double f = 0.0;
    Complex proximity;       // p at unit distance term, before the distance is applied
    double offAxisSpread = 0.0;
};

/** Everything of one render that does not depend on frequency. Read-only while
    the bins run, except the spectrum, of which each bin writes its own element. */
struct BinContext
{
    BinContext (const Cab& cab, size_t n);

    const Cab& cab;
    size_t n;
    std::vector<Complex> spectrum;

    Vec3 mic, micAxis, refMic, refAxis;
    std::vector<std::vector<ConePoint>> points;      // per driver
    std::vector<std::vector<double>> pointDelays;    // per driver, per point; empty without a floor
    std::vector<std::vector<std::vector<double>>> modeShapes;   // per driver, mode, point
    double floorY = 0.0;
    int imageCount = 1;
    double t0 = 0.0;
    std::vector<Complex> coil;                       // empty: all 1
    double sumMic = 0.0, sumRef = 0.0;
    Vec3 hornOffset;
    double hornReferenceDistance = 0.0;
    double rimPath = 0.0;
    std::vector<Biquad> body, presence, horn;
    double stepFrequency = 0.0, baffleRadius = 0.0;
    std::array<Vec3, 4> edges;
    double apexDistance = 0.0;                       // r_0: from the microphone to the first apex

    bool roomOn = false;
    std::vector<std::vector<ImageSource>> frontImages, rearImages;   // per driver
    std::vector<Complex> roomTailLow, roomTailHigh;

    std::vector<Complex> topTail, boxTail;
    double boxTailGain = 0.0;

    // Per driver, per point, per floor image: geometry towards the microphone.
    std::vector<std::vector<std::array<MicGeometry, 2>>> pointGeometry;
};

void binResponse (BinContext& context, size_t k);

double earliestArrival (const Cab& cab);
std::pair<Complex, Complex> boxResponse (const Cab& cab, double f);
std::pair<Complex, Complex> openBackLoad (const Cab& cab, double f);
MicGeometry micGeometry (const Vec3& axis, const Vec3& v);
MicBin micBin (const Cab& cab, double f);
Complex micResponse (const Cab& cab, const MicGeometry& geometry, const MicBin& bin);
Complex micResponse (const Cab& cab, const MicGeometry& geometry, double f);
Complex micResponse (const Cab& cab, const Vec3& axis, const Vec3& v, double f);
double besselJ1 (double x);
Complex echoPhase (double f, double d);
double rearShare (double s, double w);
std::vector<ImageSource> roomImages (const Cab& cab, double floorY, double x, double y, double z, int facing);
Complex roomImageSum (const BinContext& context, const std::vector<ImageSource>& images, double ka, double f);
std::vector<Complex> noiseTail (const Cab& cab, size_t n, uint32_t seed, double decayMs);

/** The cone points of one driver, ring by ring from the centre. */
std::vector<ConePoint> conePoints (const Cab& cab, double xd, double yd);
/** The microphone position and axis that the record's take fields give. */
std::pair<Vec3, Vec3> microphoneOf (const Cab& cab);

} // namespace cabir::synth
