#pragma once

#include "capture/rig/RigPackage.h"

#include <vector>

/** Tone as measured magnitude curves (dB over a frequency grid) and the minimum-phase FIRs
    the rig player convolves them with. */
namespace quorvane::rigplayer
{

using Curve = std::vector<double>;

Curve logGrid (double lo, double hi, int count);
Curve clipCurve (const Curve& curve, const Curve& grid, double lo, double hi);
Curve holdCurveEnds (const Curve& curve, const TrustedSpan& trusted);
Curve holdBelow50 (const Curve& curve, const Curve& grid);
Curve interpolateCurves (const std::vector<Curve>& curves, const std::vector<double>& positions, double x);
Curve curveAtPosition (const ToneControl& control, const Curve& grid, double x);

/** The curve's value at a frequency: held beyond its ends, log-frequency interpolation between. */
double curveValueAt (const Curve& curve, const Curve& grid, double hz);

/** A 1024-tap minimum-phase FIR for a curve; empty for a flat (within 0.05 dB) or unusable one. */
std::vector<float> curveToFir (const Curve& curve, const Curve& grid, double rate, double lo, double hi);

/** The curve a tone control gives at its current value label; empty when none. */
Curve toneCurveOf (const ToneControl& control, const std::string& label);

double positionGain (const BlendPosition& position, const BlendControl& record);

/** The blend's dry (signed, -4..4) and wet (0..4) gains at a value label. */
void blendGainsOf (const BlendControl* record, const std::string& label, float& dry, float& wet);

} // namespace quorvane::rigplayer
