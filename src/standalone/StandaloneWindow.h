#pragma once

#include "standalone/StandaloneHolder.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace tamsvik
{
/** The program's window: the processor's editor under a small bar with the
    device settings and the input mute. Owns its holder; closing the window
    asks the application to quit. */
class StandaloneWindow : public juce::DocumentWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, std::unique_ptr<StandaloneHolder> holder);
    ~StandaloneWindow() override;

    StandaloneHolder* getPluginHolder() const noexcept { return holder.get(); }
    void closeButtonPressed() override;

private:
    class Content;

    std::unique_ptr<StandaloneHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace tamsvik
