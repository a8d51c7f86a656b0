/*
 * Turns control settings and an operating-point value into the captures that two slots should play
 * and the mix between them. resolvePlan lines up the matching captures along the control that
 * chooseOperatingPoint found and places the value between two neighbours; snapToOneCapture can
 * then reduce the pair to one, and slotModels deals the result out to the slots. Nothing is kept
 * between calls: the plan carries the result, and a lower index of -1 marks a plan without points.
 */
#include "capture/block/RigPlan.h"

#include <algorithm>
#include <cmath>

namespace quorvane::rigplayer
{

namespace
{
// A control missing from the map reads as an empty setting, so two maps that both lack it agree.
// The fallback is static because a reference to it is returned.
const std::string& settingOf (const std::map<std::string, std::string>& map, const std::string& key)
{
    static const std::string none;
    const auto it = map.find (key);
    return it != map.end() ? it->second : none;
}

// Compares whole maps, so one extra setting rules a capture out; the first match wins.
int exactCapture (const std::vector<PlanCapture>& captures, const std::map<std::string, std::string>& selection)
{
    for (size_t i = 0; i < captures.size(); ++i)
        if (captures[i].settings == selection)
            return static_cast<int> (i);

    return -1;
}
} // namespace

int parseCaptureCount (const std::string& text)
{
    size_t begin = 0, end = text.size();

    while (begin < end && text[begin] == ' ')
        ++begin;

    while (end > begin && text[end - 1] == ' ')
        --end;

    // Six digits at most keep the value within 999999, so the sum below cannot overflow an int.
    if (end == begin || end - begin > 6)
        return -1;

    int value = 0;

    for (size_t i = begin; i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return -1;

        value = value * 10 + (text[i] - '0');
    }

    return value;
}

OperatingPoint chooseOperatingPoint (const std::vector<PlanControl>& controls,
                                     const std::map<std::string, std::string>& selection)
{
    for (const auto& control : controls)
    {
        if (control.role != 1 || control.sweep <= 0 || control.labels.empty())
            continue;

        const bool allNumbers = std::all_of (control.labels.begin(), control.labels.end(),
                                             [] (const std::string& label) { return parseCaptureCount (label) >= 0; });
        if (! allNumbers)
            continue;

        const auto selected = parseCaptureCount (settingOf (selection, control.name));
        return { control.name, control.sweep, selected >= 0 ? static_cast<double> (selected) : 0.0 };
    }

    return {};
}

RigPlan resolvePlan (const std::vector<PlanControl>& controls,
                     const std::vector<PlanCapture>& captures,
                     const std::map<std::string, std::string>& selection,
                     const OperatingPoint& point,
                     const CrossfadeShape& shape)
{
    RigPlan plan;
    plan.value = point.value;

    if (! point.name.empty())
    {
        for (size_t i = 0; i < captures.size(); ++i)
        {
            const auto& settings = captures[i].settings;
            const auto position = parseCaptureCount (settingOf (settings, point.name));

            if (position < 0)
                continue;

            // Only the listed controls count here, unlike in exactCapture: a capture with further
            // settings can still become a point.
            const bool othersMatch = std::all_of (controls.begin(), controls.end(), [&] (const PlanControl& control)
            {
                return control.name == point.name || settingOf (settings, control.name) == settingOf (selection, control.name);
            });

            // The first capture at a position wins; distinct positions also keep the span between
            // neighbours above zero.
            const bool taken = std::any_of (plan.points.begin(), plan.points.end(),
                                            [&] (const RigPlan::Point& p) { return p.position == position; });

            if (othersMatch && ! taken)
                plan.points.push_back ({ static_cast<int> (i), static_cast<double> (position) });
        }

        std::stable_sort (plan.points.begin(), plan.points.end(),
                          [] (const RigPlan::Point& a, const RigPlan::Point& b) { return a.position < b.position; });
    }

    if (plan.points.empty())
    {
        plan.modelA = plan.modelB = exactCapture (captures, selection);
        return plan;
    }

    const auto a = point.value;
    const auto last = static_cast<int> (plan.points.size()) - 1;

    // Outside the captured range the end capture plays alone and the level follows the slope: a
    // lowest point of 3, a value of 1 and a slope of 0.05 give -0.1 dB.
    if (a <= plan.points.front().position)
    {
        plan.lower = plan.upper = 0;
        plan.gainDb = (a - plan.points.front().position) * shape.slope;
    }
    else if (a >= plan.points.back().position)
    {
        plan.lower = plan.upper = last;
        plan.gainDb = (a - plan.points.back().position) * shape.slope;
    }
    else
    {
        // The value lies strictly between the end points, so there are at least two. Stopping at
        // last - 1 keeps e + 1 a valid index.
        int e = 0;
        while (e + 1 < last && plan.points[(size_t) e + 1].position <= a)
            ++e;

        const auto low = plan.points[(size_t) e].position;
        const auto span = plan.points[(size_t) e + 1].position - low;
        const auto w = span > 0.0 ? (a - low) / span : 0.0;
        // The fade reaches one half at k and uses the part v of the gap. With k = 0.5 and v = 0.5
        // it runs from w = 0.25 to 0.75, so w = 0.4 gives (0.4 - 0.25) * 0.5 / 0.25 = 0.3. A width
        // of 0 switches hard at k.
        const auto k = std::clamp (shape.split, 0.01, 0.99);
        const auto v = std::clamp (shape.width, 0.0, 1.0);
        const auto below = v * k;
        const auto above = v * (1.0 - k);

        if (below <= 0.0 && above <= 0.0)
            plan.fraction = w < k ? 0.0 : 1.0;
        else if (w < k)
            plan.fraction = below <= 0.0 ? 0.0 : std::clamp ((w - (k - below)) * 0.5 / below, 0.0, 0.5);
        else
            plan.fraction = above <= 0.0 ? 1.0 : std::clamp ((w - k) * 0.5 / above + 0.5, 0.5, 1.0);

        plan.lower = e;
        plan.upper = e + 1;
    }

    plan.modelA = plan.points[(size_t) plan.lower].file;
    plan.modelB = plan.points[(size_t) plan.upper].file;
    plan.mix = plan.fraction;
    return plan;
}

void snapToOneCapture (RigPlan& plan, int& rememberedFile)
{
    if (plan.lower < 0)
        return;

    int chosen = -1;

    for (size_t i = 0; i < plan.points.size(); ++i)
        if (plan.points[i].file == rememberedFile && rememberedFile >= 0)
            chosen = static_cast<int> (i);

    // Keeping the remembered capture near the middle stops small movements from flipping between
    // two captures: at 0.55 a remembered lower one stays, at 0.65 the upper one takes over.
    if (plan.lower == plan.upper || (chosen != plan.lower && chosen != plan.upper) || std::abs (plan.fraction - 0.5) >= 0.1)
        chosen = plan.fraction >= 0.5 ? plan.upper : plan.lower;

    plan.lower = plan.upper = chosen;
    plan.fraction = 0.0;
    plan.modelA = plan.modelB = plan.points[(size_t) chosen].file;
    plan.mix = 0.0;
    rememberedFile = plan.modelA;
}

SlotModels slotModels (const RigPlan& plan, const std::vector<PlanCapture>& captures)
{
    SlotModels slots;

    if (plan.modelA < 0)
        return slots;

    const auto levelOf = [&] (int file)
    {
        return file >= 0 && file < static_cast<int> (captures.size()) ? captures[(size_t) file].inputDb : 0.0;
    };

    const auto g = plan.lower;

    if (g < 0)
    {
        slots.fileA = plan.modelA;
        slots.fileB = plan.modelB;
        slots.mix = plan.fraction;
    }
    else
    {
        const auto& lower = plan.points[(size_t) plan.lower];
        const auto& upper = plan.points[(size_t) plan.upper];
        // Even points go to slot A and odd ones to slot B. When the pair moves from points 0 and 1
        // to 1 and 2, point 1 stays in B, A takes point 2, and the mix, which is B's share,
        // becomes 1 - fraction. A single odd point fills both slots with a mix of 1.
        const bool odd = (g % 2) == 1;
        const auto& a = odd ? upper : lower;
        const auto& b = odd ? lower : upper;

        slots.fileA = a.file;
        slots.fileB = b.file;
        slots.positionA = a.position;
        slots.positionB = b.position;
        slots.mix = odd ? 1.0 - plan.fraction : plan.fraction;
    }

    slots.levelA = levelOf (slots.fileA);
    slots.levelB = levelOf (slots.fileB);
    return slots;
}

float gainOfDecibels (double db) noexcept
{
    return std::abs (db) < 5e-4 ? 1.0f : static_cast<float> (std::pow (10.0, db / 20.0));
}

std::string nearestLabel (const PlanControl& control, double x)
{
    std::string best;
    double distance = 1e300;

    for (const auto& label : control.labels)
    {
        const auto n = parseCaptureCount (label);

        // The strict comparison keeps the earlier label: 2 and 4 with x = 3 give 2.
        if (n >= 0 && std::abs (n - x) < distance)
        {
            distance = std::abs (n - x);
            best = label;
        }
    }

    return best;
}

} // namespace quorvane::rigplayer
