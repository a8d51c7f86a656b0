#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tamsvik::face
{

/** Kiosk mode of the stand-alone window around an editor: the title bar and
    the options button hidden, the size rules opened, and on the way back the
    window where it was and its position handed to the program to keep. */
class FullScreen
{
public:
    /** The editor's size rules in the window. */
    struct Limits
    {
        int minimumWidth = 0, minimumHeight = 0, maximumWidth = 0, maximumHeight = 0;
        double aspectRatio = 0.0;
    };

    FullScreen (juce::AudioProcessorEditor& editor, Limits limits);

    /** Does nothing outside a document window or when already so. */
    void set (bool on, const std::function<void (juce::Point<int>)>& keepWindowPosition);
    bool isOn() const noexcept { return on; }

private:
    juce::AudioProcessorEditor& editor;
    Limits limits;
    bool on = false;
    int savedTitleBarHeight = 0;
    juce::Point<int> savedWindowPosition;
};

} // namespace tamsvik::face
