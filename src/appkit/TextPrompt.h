#pragma once

#include "appkit/KitPalette.h"
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace quorvane::appkit
{

/** The colours of the prompt's text field; the face hands in its own. */
struct TextPromptStyle
{
    juce::Colour background = palette::promptField;
    juce::Colour outline = palette::promptOutline;
    juce::Colour focusedOutline = palette::promptFocus;
    juce::Colour text = palette::promptText;
    /** The window's look; null for the default one. The caller keeps it alive. */
    juce::LookAndFeel* lookAndFeel = nullptr;
};

/** What the prompt gives its callback when it closes: the text of the field,
    trimmed, when OK was chosen and it is not empty; nothing otherwise. */
std::optional<juce::String> promptAnswer (int result, const juce::String& typed);

/** Asks for one line of text in a small modal window and returns at once.
    The callback runs later on the message thread with the trimmed text, only
    when the user confirms a text that is not blank. The window is returned
    so that a caller (or a test) can reach it; it deletes itself when it
    closes. */
juce::AlertWindow* textPrompt (const juce::String& title, const juce::String& initialText,
                               std::function<void (const juce::String&)> callback,
                               const TextPromptStyle& style = {});

} // namespace quorvane::appkit
