#pragma once

#include "face/ArtKnob.h"
#include "panel/Section.h"

namespace tamsvik::face
{

/** The DRIVE knob: bound to the preamp's gain, turned smoothly or in the
    playing capture's steps, its setting shown in the name tag while it turns. */
class DriveSection final : public Section
{
public:
    /** `stepped` is the face's setting of how the knob turns; it outlives the section. */
    DriveSection (const SectionContext& context, const bool& stepped);

    /** Follows a change of the knob's source (a new capture's steps). */
    void refresh() { knob.refreshFromSource(); }
    /** The knob's value as it shows: in steps or smooth. */
    float mapValue (float value) const;

    ArtKnob& getKnob() noexcept { return knob; }

private:
    const bool& stepped;
    ArtKnob knob;
    Subscriptions subscriptions { context };
};

} // namespace tamsvik::face
