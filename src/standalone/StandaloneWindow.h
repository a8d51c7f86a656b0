#pragma once

#include "standalone/StandaloneHolder.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace tamsvik
{
/** The program's window: the processor's editor under a small bar with the
    device settings and the input mute. The window manager may size, maximise
    and full-screen it; the editor always fills it. Its last size and place
    outside full screen come back at the next start ("windowX", "windowY",
    "windowWidth", "windowHeight"). Owns its holder; closing the window asks
    the application to quit. */
class StandaloneWindow : public juce::DocumentWindow
{
public:
    StandaloneWindow (const juce::String& title, juce::Colour background, std::unique_ptr<StandaloneHolder> holder);
    ~StandaloneWindow() override;

    StandaloneHolder* getPluginHolder() const noexcept { return holder.get(); }
    /** The processor's editor in the window, or null. */
    juce::AudioProcessorEditor* getEditor() const;
    void closeButtonPressed() override;

    /** The content's height above the editor outside full screen. */
    static constexpr int barHeight = 30;

private:
    class Content;

    void moved() override;
    void resized() override;
    void rememberNormalBounds();
    void applySizeLimits();
    void restoreSize (juce::Point<int> size);

    static constexpr int largestSide = 16384;
    std::unique_ptr<StandaloneHolder> holder;
    juce::Rectangle<int> normalBounds;
    juce::Point<int> smallestContent { 1, 1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace tamsvik
