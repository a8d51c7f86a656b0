/*
 * Decides whether dragged files may be dropped on the face, shows and clears the hint tag, and
 * passes dropped files to the cabinet actions.
 */
#include "panel/CabinetDrops.h"

#include "panel/CabinetActions.h"
#include "panel/FaceClicks.h"
#include "panel/Places.h"
#include "panel/Section.h"

namespace tamsvik::face
{

CabinetDrops::CabinetDrops (SectionFrame& frameToUse, const Places& placesOfFace, DrawnCabinets drawn,
                            std::function<CabinetActions*()> cabinetActions)
    : frame (frameToUse), places (placesOfFace), drawnCabinets (std::move (drawn)), actions (std::move (cabinetActions))
{
}

bool CabinetDrops::accepts (const juce::StringArray& files) const
{
    const auto drawn = drawnCabinets();
    // The test for a value must come first: without a channel set there is nothing to dereference,
    // and the drag is refused.
    return drawn.has_value() && CabinetActions::acceptsDrag (files, *drawn);
}

void CabinetDrops::entered()
{
    frame.showTag (dropHintPoint (places.sliderRects[2].getUnion (places.sliderLegendRects[2])), dropHintText);
}

void CabinetDrops::left()
{
    frame.showTag ({}, {});
}

void CabinetDrops::dropped (const juce::StringArray& files)
{
    // Clears the hint first, so it goes even when there are no actions to take the files.
    left();
    auto* cabinetActions = actions();

    if (cabinetActions == nullptr)
        return;

    juce::Array<juce::File> droppedFiles;

    for (const auto& path : files)
        if (juce::File::isAbsolutePath (path))
            droppedFiles.add (juce::File (path));

    // If no absolute path was left, the array is empty and addCabinets() returns at once.
    cabinetActions->addCabinets (droppedFiles);
}

} // namespace tamsvik::face
