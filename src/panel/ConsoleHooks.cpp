// The Console's own operations: what a face without a product editor does.
#include "panel/Console.h"

#include "core/channels/ChannelEngine.h"

namespace tamsvik::face
{

void Console::selectProgram (int program)
{
    // Program numbers map directly to channel indices, and numbers outside the channel set are
    // ignored.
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


const SectionContext& Console::sectionContext()
{
    // Built on first use and then kept, so every caller shares one context. menuHost dereferences
    // menuSeam, so buildMenus must have run before the first call.
    if (contextOfSections == nullptr)
        contextOfSections.reset (new SectionContext { surface, surface.getParameterState(), surface.getSnapshots(),
                                                      menuHost(), channels, canvas, places, look, *this });

    return *contextOfSections;
}

} // namespace tamsvik::face
