#include "standalone/StandaloneWindow.h"

#include "standalone/InputPicker.h"

#include "panel/Console.h"

namespace tamsvik
{
namespace
{
    /** The picked inputs as the face's input lines name them, counted from 1. */
    juce::String describePick()
    {
        auto* picker = standaloneInputs::Picker::getInstance();

        if (picker == nullptr || picker->getChannelCount() == 0)
            return {};

        const auto& pick = picker->getCurrentPick();
        const auto first = "IN " + juce::String (pick.first + 1);
        const auto second = "IN " + juce::String (pick.second + 1);

        if (pick.mode == standaloneInputs::Pick::summed)
            return first + " + " + second;
        if (pick.mode == standaloneInputs::Pick::twoAmps)
            return first + ", " + second;

        return first;
    }

    /** Lends the face the picker's lines and the window's remembered position. */
    void lendTheFace (StandaloneHolder* holder)
    {
        auto& hooks = face::Console::standaloneHooks();
        hooks.describeInputs = describePick;
        hooks.addInputLines = [] (juce::PopupMenu& menu)
        {
            if (describePick().isEmpty())
                return false;

            standaloneInputs::Picker::addTo (menu);
            return true;
        };
        hooks.saveWindowPosition = [holder] (juce::Point<int> topLeft)
        {
            if (auto* settings = holder != nullptr ? holder->getSettings() : nullptr)
            {
                settings->setValue ("windowX", topLeft.x);
                settings->setValue ("windowY", topLeft.y);
            }
        };
    }
} // namespace

/** The bar above the editor, and the editor itself. */
class StandaloneWindow::Content : public juce::Component, private juce::ComponentListener
{
public:
    explicit Content (StandaloneHolder& h) : holder (h)
    {
        settingsButton.onClick = [this] { holder.showAudioSettingsDialog (this); };
        addAndMakeVisible (settingsButton);

        inputsButton.onClick = [this]
        {
            juce::PopupMenu menu;
            standaloneInputs::Picker::addTo (menu);

            if (menu.getNumItems() > 0)
                menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&inputsButton));
        };
        addAndMakeVisible (inputsButton);

        muteButton.setToggleState (holder.getMuteInput(), juce::dontSendNotification);
        muteButton.onClick = [this] { holder.setMuteInput (muteButton.getToggleState()); };
        addAndMakeVisible (muteButton);

        if (auto* processor = holder.getProcessor())
            editor.reset (processor->createEditorIfNeeded());

        if (editor != nullptr)
        {
            editor->addComponentListener (this);
            addAndMakeVisible (*editor);
            setSize (editor->getWidth(), editor->getHeight() + barHeight);
        }
        else
        {
            setSize (480, barHeight + 120);
        }
    }

    ~Content() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);

            if (auto* processor = holder.getProcessor())
                processor->editorBeingDeleted (editor.get());
        }
    }

    void resized() override
    {
        auto bar = getLocalBounds().removeFromTop (barHeight).reduced (4);
        settingsButton.setBounds (bar.removeFromLeft (90));
        bar.removeFromLeft (8);
        inputsButton.setBounds (bar.removeFromLeft (80));
        bar.removeFromLeft (8);
        muteButton.setBounds (bar.removeFromLeft (140));

        if (editor != nullptr)
            editor->setTopLeftPosition (0, barHeight);
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && editor != nullptr)
            setSize (editor->getWidth(), editor->getHeight() + barHeight);
    }

    static constexpr int barHeight = 30;
    StandaloneHolder& holder;
    juce::TextButton settingsButton { "Settings..." };
    juce::TextButton inputsButton { "Inputs" };
    juce::ToggleButton muteButton { "Mute audio input" };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background,
                                    std::unique_ptr<StandaloneHolder> holderToUse)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      holder (std::move (holderToUse))
{
    setUsingNativeTitleBar (true);

    // Until the editor makes it, the window makes the input picker so that routing works.
    if (holder != nullptr && standaloneInputs::Picker::getInstance() == nullptr)
        new standaloneInputs::Picker (*holder);

    lendTheFace (holder.get());

    if (holder != nullptr)
        setContentOwned (new Content (*holder), true);

    auto* settings = holder != nullptr ? holder->getSettings() : nullptr;

    if (settings != nullptr && settings->containsKey ("windowX"))
        setTopLeftPosition (settings->getIntValue ("windowX"), settings->getIntValue ("windowY"));
    else
        centreWithSize (getWidth(), getHeight());
}

StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = holder != nullptr ? holder->getSettings() : nullptr)
    {
        settings->setValue ("windowX", getX());
        settings->setValue ("windowY", getY());
    }

    clearContentComponent();
    face::Console::standaloneHooks() = {};
    holder = nullptr;
}

void StandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace tamsvik
