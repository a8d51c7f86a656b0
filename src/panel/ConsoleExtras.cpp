// What the face's emblem, version and load captions open.
#include "panel/Console.h"

#include "core/ui/MissingFileBanner.h"
#include "face/LoadBreakdown.h"

namespace tamsvik::face
{

void addMissingFileBanner (juce::Component& editor, EditorSurface& surface)
{
    // The banner is a child of the editor and goes with it; the surface outlives every editor.
    new ui::MissingFileBanner (editor, [&surface] { return surface.bannerText(); });
}

void Console::showLoadBreakdown()
{
    closePendingBatch();

    // The panel sizes itself to its listed stages; the sheet centres it and closes it on a click beside it.
    auto panel = std::make_unique<LoadBreakdown> (surface.loadRecords());
    panel->activeInk = look.textColour.withAlpha (0.85f);
    panel->bypassedInk = look.textColour.withAlpha (0.45f);
    showSheet (std::move (panel));
}

} // namespace tamsvik::face
