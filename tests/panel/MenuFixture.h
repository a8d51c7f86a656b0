/*
 * Test doubles that let menu code run with no window: menus, boxes and prompts are stored instead
 * of displayed, and the test plays the user's part. A test builds the host, runs menu code against
 * it, then reads the recorded requests from its presenter or the counters and flags on the host
 * itself. Dialogs are recorded by a separate object that the host does not own, so a test that
 * needs one creates it alongside. The two free functions at the end flatten a menu through
 * face::readMenu, for comparing as text or picking out items.
 */
#pragma once

#include "core/TestProduct.h"

#include "core/EditorSurface.h"
#include "panel/FaceMenus.h"
#include "panel/FileServices.h"

#include <gtest/gtest.h>

namespace tamsvik::test
{

/** Keeps every menu it is asked to show, for the test to read and choose from. */
class RecordingPresenter : public face::MenuPresenter
{
public:
    void show (face::MenuRequest request) override { shown.push_back (std::move (request)); }

    // Needs an earlier show(), since EXPECT_FALSE records a failure but does not return. The
    // reference points into the vector, so another show() may invalidate it.
    face::MenuRequest& last()
    {
        EXPECT_FALSE (shown.empty());
        return shown.back();
    }

    std::vector<face::MenuRequest> shown;
};

/** Keeps every box and prompt; the test answers them. */
class RecordingDialogs : public face::Dialogs
{
public:
    // Also holds questions and prompts; for a prompt, text is the initial text.
    struct Warning
    {
        juce::String title, text;
    };

    void warn (const juce::String& title, const juce::String& text) override { warnings.push_back ({ title, text }); }
    void confirm (const juce::String& title, const juce::String& text, const juce::String& yes, const juce::String& no,
                  std::function<void (bool)> answer) override
    {
        // The button labels are folded into the text, so "Replace?" with "Yes" and "No" is stored
        // as "Replace?|Yes|No". The question and its callback share an index in their two vectors.
        questions.push_back ({ title, text + "|" + yes + "|" + no });
        answers.push_back (std::move (answer));
    }
    void prompt (const juce::String& title, const juce::String& initialText, std::function<void (const juce::String&)> answer) override
    {
        prompts.push_back ({ title, initialText });
        promptAnswers.push_back (std::move (answer));
    }

    // Runs the newest callback and leaves it stored, so a second call answers the same question
    // again. With none stored, ASSERT_FALSE fails the test and leaves this function only; the
    // caller carries on.
    void answerQuestion (bool yes) { ASSERT_FALSE (answers.empty()); answers.back() (yes); }
    void answerPrompt (const juce::String& text) { ASSERT_FALSE (promptAnswers.empty()); promptAnswers.back() (text); }

    std::vector<Warning> warnings, questions, prompts;
    std::vector<std::function<void (bool)>> answers;
    std::vector<std::function<void (const juce::String&)>> promptAnswers;
};

/** The Console's part of the menus over a real processor. */
class TestMenuHost : public face::FaceMenuHost
{
public:
    explicit TestMenuHost (juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined)
        : processor (makeProcessor (sorrelwickProduct(), wrapper))
    {
    }

    ~TestMenuHost() override = default;

    EditorSurface& surface() override { return editorSurfaceOf (*processor); }
    face::MenuPresenter& menuPresenter() override { return presenter; }
    void closePendingBatch() override { ++batchCloses; }

    bool isGateLearning() const override { return learning; }
    void setGateLearning (bool on) override { learning = on; }
    int driveTurn() const override { return turn; }
    void setDriveTurn (int t) override { turn = t; }
    void openMidiPanel() override { ++midiPanels; }
    juce::StringArray demoNames() const override { return demos; }
    bool isDemoPlaying() const override { return demoPlaying; }
    int demoIndex() const override { return demo; }
    void setDemoPlaying (bool on) override { demoPlaying = on; }
    void selectDemo (int i) override { demo = i; }

    float value (const char* id) { return face::realValueOf (parameters(), id); }
    void set (const char* id, float v) { face::setRealValue (parameters(), id, v); }

    std::unique_ptr<AmpProcessor> processor;
    RecordingPresenter presenter;
    // Plain stored state: demo is not checked against demos, which starts empty until the test
    // fills it.
    int batchCloses = 0, turn = 0, midiPanels = 0, demo = 0;
    bool learning = false, demoPlaying = false;
    juce::StringArray demos;
};

/** The menu's lines as "text" for items, "[text]" for headers, "-" for
    separators and "text >" for sub-menus, indented by depth; "*" marks a
    tick and "~" a disabled line. */
inline juce::StringArray describe (const juce::PopupMenu& menu)
{
    juce::StringArray lines;

    for (const auto& line : face::readMenu (menu))
    {
        juce::String text = juce::String::repeatedString ("  ", line.depth);

        switch (line.kind)
        {
            case face::MenuLine::Kind::separator: text << "-"; break;
            case face::MenuLine::Kind::header: text << "[" << line.text << "]"; break;
            case face::MenuLine::Kind::subMenu: text << line.text << " >"; break;
            case face::MenuLine::Kind::item: text << line.text; break;
        }

        // Both marks are tested for every kind of line, tick first: a ticked, disabled item "Gate"
        // at depth 1 gives "  Gate * ~".
        if (line.ticked)
            text << " *";

        if (! line.enabled)
            text << " ~";

        lines.add (text);
    }

    return lines;
}

// Headers, separators and sub-menu titles are dropped, so an index here counts items only and
// differs from the line's index in describe().
inline std::vector<face::MenuLine> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<face::MenuLine> items;

    for (const auto& line : face::readMenu (menu))
        if (line.kind == face::MenuLine::Kind::item)
            items.push_back (line);

    return items;
}

} // namespace tamsvik::test
