#pragma once

#include <map>
#include <string>
#include <vector>

namespace quorvane::rigplayer
{

/** What the plan needs of one model control of a rig. */
struct PlanControl
{
    std::string name;
    int role = 4;   // 1: gain
    int sweep = 0;  // positive: the control's numeric range
    std::vector<std::string> labels;
};

/** What the plan needs of one captured model file: the control settings it was
    taken at and its input level. */
struct PlanCapture
{
    std::map<std::string, std::string> settings;
    double inputDb = 0.0;
};

/** The numeric control between whose captures the player crossfades. */
struct OperatingPoint
{
    std::string name; // empty: the rig has none
    int maximum = 0;
    double value = 0.0;
};

/** Crossfade settings of the player. */
struct CrossfadeShape
{
    double split = 0.5;
    double width = 1.0;
    double slope = 0.05; // dB per unit beyond the captured range
};

struct RigPlan
{
    struct Point
    {
        int file = -1;
        double position = 0.0;
    };

    std::vector<Point> points;
    int lower = -1;
    int upper = -1;
    double fraction = 0.0;
    double gainDb = 0.0;
    int modelA = -1;
    int modelB = -1;
    double mix = 0.0;
    double value = 0.0;
};

/** The model file of each slot and the crossfade between them. */
struct SlotModels
{
    int fileA = -1;
    int fileB = -1;
    double mix = 0.0;
    double positionA = 0.0;
    double positionB = 0.0;
    double levelA = 0.0;
    double levelB = 0.0;
};

/** A label of one to six digits (surrounding spaces allowed), or -1. */
int parseCaptureCount (const std::string& text);

/** The first gain control with a positive sweep whose labels are all numbers,
    with the number of the selected label as its value (0 when that is no
    number); an empty name when no control qualifies. */
OperatingPoint chooseOperatingPoint (const std::vector<PlanControl>& controls,
                                     const std::map<std::string, std::string>& selection);

/** Which captures play for a selection and an operating-point value. */
RigPlan resolvePlan (const std::vector<PlanControl>& controls,
                     const std::vector<PlanCapture>& captures,
                     const std::map<std::string, std::string>& selection,
                     const OperatingPoint& point,
                     const CrossfadeShape& shape);

/** Snap mode: the plan becomes one capture. The band 0.4..0.6 around the middle
    keeps the capture remembered before; remembered becomes the one chosen. */
void snapToOneCapture (RigPlan& plan, int& rememberedFile);

/** Gives each slot its capture so that a capture that stays audible while the
    operating point crosses it keeps its slot. */
SlotModels slotModels (const RigPlan& plan, const std::vector<PlanCapture>& captures);

/** 10^(dB / 20), and exactly 1 within half a thousandth of a decibel. */
float gainOfDecibels (double db) noexcept;

/** The label among the control's numeric labels nearest to x (the first on a
    tie), or empty when none is a number. */
std::string nearestLabel (const PlanControl& control, double x);

} // namespace quorvane::rigplayer
