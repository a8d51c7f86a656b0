#pragma once

#include "core/FaceGeometry.h"

namespace tamsvik::art
{

/** The dashboard picture: metal, glass and printed parts of the face at the
    geometry's places, at twice the 1672 x 941 design size; the windscreen band
    stays transparent. */
juce::Image drawDashboard (const FaceGeometry& geometry);

/** The still picture shown in the windscreen when no drive scene runs. */
juce::Image drawStill();

} // namespace tamsvik::art
