// The text prompt: what reaches its callback, and the window it opens.
#include "appkit/TextPrompt.h"

#include <gtest/gtest.h>

using namespace quorvane::appkit;

namespace
{
// Result 1 confirms; 0 and 2 give no answer even with usable text. Outer spaces are trimmed, so "
// Lead  " answers "Lead", while the space inside "Lead 2" stays.
TEST (TextPrompt, OnlyAConfirmedTextThatIsNotBlankIsAnswered)
{
    struct Case
    {
        int result;
        const char* typed;
        const char* answer; // null: no answer
    };

    const Case cases[] = { { 1, "  Lead  ", "Lead" }, { 1, "Lead 2", "Lead 2" }, { 1, "", nullptr },
                           { 1, " \t ", nullptr },   { 0, "Lead", nullptr },     { 2, "Lead", nullptr } };

    for (const auto& c : cases)
    {
        const auto answer = promptAnswer (c.result, c.typed);
        EXPECT_EQ (answer.has_value(), c.answer != nullptr) << c.typed;

        // A mismatch is already reported above without ending the loop, so this guard keeps an
        // empty answer from being read.
        if (answer && c.answer != nullptr)
        {
            EXPECT_EQ (*answer, c.answer);
        }
    }
}

TEST (TextPrompt, TheWindowHoldsTheTextInItsColoursAndAnswersOnReturn)
{
    // The window needs a real screen, so a machine without one skips the test instead of failing
    // it.
    if (std::getenv ("DISPLAY") == nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "no display";

    TextPromptStyle style;
    // Just the text colour is changed; the background checked below is the one the style brings by
    // itself.
    style.text = juce::Colour (0xff102030);
    juce::StringArray answers;
    auto* window = textPrompt ("Save preset", "Clean", [&answers] (const juce::String& s) { answers.add (s); }, style);
    ASSERT_NE (window, nullptr);
    auto* field = window->getTextEditor ("v");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "Clean");
    EXPECT_EQ (field->findColour (juce::TextEditor::backgroundColourId), juce::Colour (0xff2b2f36));
    EXPECT_EQ (field->findColour (juce::TextEditor::textColourId), juce::Colour (0xff102030));
    EXPECT_EQ (window->getNumButtons(), 2);
    // Focus arrives through the message loop, so it has to run before the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_TRUE (field->hasKeyboardFocus (false)) << "typing goes into the field";

    field->setText ("  Crunch  ");
    // Turns null when the window is deleted, which shows below that answering also disposes of it.
    juce::Component::SafePointer<juce::AlertWindow> safe (window);
    // Called through the base class, where keyPressed is public; being virtual, it still reaches
    // the window's own handler.
    static_cast<juce::Component*> (window)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (answers, (juce::StringArray { "Crunch" }));
    EXPECT_EQ (safe.getComponent(), nullptr);

    // Escape answers nothing.
    auto* second = textPrompt ("Rename preset", "Crunch", [&answers] (const juce::String& s) { answers.add (s); });
    static_cast<juce::Component*> (second)->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The single answer is the one from Return.
    EXPECT_EQ (answers.size(), 1);
}
} // namespace
