// The Console's own operations: what a face without a product editor does.
#include "panel/Console.h"

#include "core/channels/ChannelEngine.h"

namespace tamsvik::face
{

void Console::showChannel (int) {}

bool Console::handleKey (const juce::KeyPress&)
{
    return false;
}

void Console::selectProgram (int program)
{
    if (channels != nullptr && juce::isPositiveAndBelow (program, (int) channels->getChannelSet().channels.size()))
        selectChannel (program);
}

void Console::setTurbo (bool) {}
void Console::addWindowSections (juce::PopupMenu& menu)
{
    if (! isStandalone())
        return;

    menu.addSectionHeader ("WINDOW");
    addChoice (menu, "Full screen", isFullScreen(), [] (Console& console) { console.setFullScreen (! console.isFullScreen()); });
}

bool Console::clickElsewhere (juce::Point<int>)
{
    return false;
}

bool Console::popupClick (juce::Point<int>)
{
    return false;
}

void Console::layoutExtras() {}

const SectionContext& Console::sectionContext()
{
    if (contextOfSections == nullptr)
        contextOfSections.reset (new SectionContext { surface, surface.getParameterState(), surface.getSnapshots(),
                                                      menuHost(), channels, canvas, places, look, *this });

    return *contextOfSections;
}
void Console::webExtras (const juce::File&, juce::DynamicObject&, juce::DynamicObject&) {}
void Console::layoutChanged (const FaceLayout&) {}

} // namespace tamsvik::face
