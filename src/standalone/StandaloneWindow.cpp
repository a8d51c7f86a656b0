#include "standalone/StandaloneWindow.h"

#include "standalone/InputPicker.h"

namespace tamsvik
{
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
    holder = nullptr;
}

void StandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace tamsvik
