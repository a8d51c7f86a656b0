#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamsvik::ui
{
/** A framed note laid over an editor that names a file the project needs and
    this computer lacks. It polls its text source four times a second, shows
    itself while the text is not empty and finds itself a free spot among
    the editor's small controls, preferring the places the editor marks with
    the component property "missingFileRoom".

    Create it with new: it becomes a child of its host and is deleted with it. */
class MissingFileBanner : public juce::Component,
                          private juce::ComponentListener,
                          private juce::Timer
{
public:
    using TextSource = std::function<juce::String()>;

    /** The component property that marks a place where the banner may sit. */
    static const juce::Identifier roomProperty;

    MissingFileBanner (juce::Component& host, TextSource textSource);
    ~MissingFileBanner() override;

    /** The text last shown; empty while hidden. */
    const juce::String& getText() const noexcept { return currentText; }

    /** Polls the text source and shows, places or hides the banner. */
    void update();

    void paint (juce::Graphics& g) override;

    /** Where in an area the largest rectangle lies that keeps off the obstacles,
        at most 420 by 150 and centred in the free space; empty when none fits. */
    static juce::Rectangle<int> bestFreeRectangle (juce::Rectangle<int> area,
                                                   const std::vector<juce::Rectangle<int>>& obstacles);

private:
    void place();
    void bringToFrontIfNeeded();
    std::vector<juce::Rectangle<int>> findObstacles() const;
    std::vector<juce::Rectangle<int>> findRooms() const;

    void timerCallback() override { update(); }
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentChildrenChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    juce::Component& host;
    TextSource textSource;
    juce::String currentText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingFileBanner)
};
} // namespace tamsvik::ui
