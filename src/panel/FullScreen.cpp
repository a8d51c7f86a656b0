/*
 * Takes the document window around an editor in and out of kiosk mode. Going in saves the title
 * bar height and window position that coming back uses, so the two halves of set() have to
 * alternate, which the early return on an unchanged state ensures.
 */
#include "panel/FullScreen.h"

namespace tamsvik::face
{

FullScreen::FullScreen (juce::AudioProcessorEditor& editorToUse, Limits limitsToUse)
    : editor (editorToUse), limits (limitsToUse)
{
}

void FullScreen::set (bool wanted, const std::function<void (juce::Point<int>)>& keepWindowPosition)
{
    if (wanted == on)
        return;

    auto* window = dynamic_cast<juce::DocumentWindow*> (editor.getTopLevelComponent());

    // Leaves `on` as it was, so the same request can still succeed once the editor sits in a
    // document window.
    if (window == nullptr)
        return;

    on = wanted;
    const auto showOptions = [window] (bool visible)
    {
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == "Options")
                button->setVisible (visible);
    };

    auto* sizeRules = editor.getConstrainer();

    if (on)
    {
        savedTitleBarHeight = window->getTitleBarHeight();
        window->setTitleBarHeight (0);
        showOptions (false);
        savedWindowPosition = window->getPosition();

        if (sizeRules != nullptr)
        {
            // A ratio of 0 turns the fixed ratio off; otherwise the window could not take the
            // shape of any screen.
            sizeRules->setFixedAspectRatio (0.0);
            sizeRules->setSizeLimits (limits.minimumWidth, limits.minimumHeight, 1073741823, 1073741823);
        }

        juce::Desktop::getInstance().setKioskModeComponent (window, false);
        return;
    }

    if (sizeRules != nullptr)
    {
        sizeRules->setFixedAspectRatio (limits.aspectRatio);
        sizeRules->setSizeLimits (limits.minimumWidth, limits.minimumHeight, limits.maximumWidth, limits.maximumHeight);
    }

    juce::Desktop::getInstance().setKioskModeComponent (nullptr, false);
    window->setTitleBarHeight (savedTitleBarHeight);
    showOptions (true);
    // Runs the present bounds through the size rules put back above.
    editor.setBoundsConstrained (editor.getBounds());

    if (keepWindowPosition)
        keepWindowPosition (savedWindowPosition);
}

} // namespace tamsvik::face
