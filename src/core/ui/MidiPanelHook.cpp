/*
 * Holds one shared factory, which registering replaces and making a panel calls.
 */
#include "core/ui/MidiPanelHook.h"

namespace tamsvik::ui
{
namespace
{
MidiPanelFactory& registeredFactory()
{
    // Built on first use, so it exists whenever either function runs.
    static MidiPanelFactory factory;
    return factory;
}
} // namespace

void registerMidiPanel (MidiPanelFactory factory)
{
    registeredFactory() = std::move (factory);
}

std::unique_ptr<juce::Component> makeMidiPanel (const juce::String& productName, const juce::String& commands)
{
    const auto& factory = registeredFactory();
    return factory != nullptr ? factory (productName, commands) : nullptr;
}
} // namespace tamsvik::ui
