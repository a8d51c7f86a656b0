#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace tamsvik::face
{
class CabinetActions;
class SectionFrame;
struct Places;

/** Cabinet files dragged over the face: taken only while the channel set
    plays recorded cabinets, a hint by the CAB slider while they hover, and
    the dropped ones handed to the cabinet actions. */
class CabinetDrops
{
public:
    /** Whether the face plays drawn cabinets now; no answer means no channel set. */
    using DrawnCabinets = std::function<std::optional<bool>()>;

    CabinetDrops (SectionFrame& frame, const Places& places, DrawnCabinets drawnCabinets,
                  std::function<CabinetActions*()> actions);

    bool accepts (const juce::StringArray& files) const;
    void entered();
    void left();
    void dropped (const juce::StringArray& files);

private:
    SectionFrame& frame;
    const Places& places;
    DrawnCabinets drawnCabinets;
    std::function<CabinetActions*()> actions;
};

} // namespace tamsvik::face
