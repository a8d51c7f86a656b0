#pragma once

#include "face/TunerFace.h"
#include "panel/Section.h"

namespace tamsvik::face
{

/** The tuner's face: its needle and strobe drawn into the printed dial where
    the art has one, shown while the tuner runs and muted as its switches say. */
class TunerSection final : public Section
{
public:
    explicit TunerSection (const SectionContext& context);

    /** Follows the tuner's switches. */
    void refresh();

    void canvasResized() override;
    void describe (WebDescription& description) override;

    TunerFace& getTunerFace() noexcept { return tunerFace; }

private:
    TunerFace tunerFace;
    Subscriptions subscriptions { context };
};

} // namespace tamsvik::face
