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
        auto& hooks = face::standaloneHooks();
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

/** The bar above the editor, and the editor itself, which fills the rest of
    the window whatever its size; the face letterboxes itself in the editor.
    In full screen the bar gives the editor the whole screen. */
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

    /** The smallest content that still shows the whole editor. */
    juce::Point<int> minimumSize() const
    {
        auto* rules = editor != nullptr ? editor->getConstrainer() : nullptr;

        if (rules == nullptr)
            return { 480, barHeight + 120 };

        return { rules->getMinimumWidth(), rules->getMinimumHeight() + barHeight };
    }

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    void resized() override
    {
        const auto bare = isFullScreen();

        for (auto* button : std::initializer_list<juce::Component*> { &settingsButton, &inputsButton, &muteButton })
            button->setVisible (! bare);

        auto area = getLocalBounds();
        auto bar = (bare ? juce::Rectangle<int>() : area.removeFromTop (barHeight)).reduced (4);
        settingsButton.setBounds (bar.removeFromLeft (90));
        bar.removeFromLeft (8);
        inputsButton.setBounds (bar.removeFromLeft (80));
        bar.removeFromLeft (8);
        muteButton.setBounds (bar.removeFromLeft (140));

        if (editor != nullptr)
        {
            const juce::ScopedValueSetter<bool> placing (placingEditor, true);
            editor->setBounds (area);
        }
    }

private:
    bool isFullScreen() const
    {
        auto* top = getTopLevelComponent();
        return top != this && juce::Desktop::getInstance().getKioskModeComponent() == top;
    }

    /** The editor changed its own size (its corner resizer): the window follows. */
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized && ! placingEditor && editor != nullptr && ! isFullScreen())
            setSize (editor->getWidth(), editor->getHeight() + barHeight);
    }

    StandaloneHolder& holder;
    juce::TextButton settingsButton { "Settings..." };
    juce::TextButton inputsButton { "Inputs" };
    juce::ToggleButton muteButton { "Mute audio input" };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool placingEditor = false;
};

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::Colour background,
                                    std::unique_ptr<StandaloneHolder> holderToUse)
    : juce::DocumentWindow (title, background, juce::DocumentWindow::allButtons),
      holder (std::move (holderToUse))
{
    setUsingNativeTitleBar (true);

    // Until the editor makes it, the window makes the input picker so that routing works.
    if (holder != nullptr && standaloneInputs::Picker::getInstance() == nullptr)
        new standaloneInputs::Picker (*holder);

    lendTheFace (holder.get());

    if (holder != nullptr)
    {
        auto* content = new Content (*holder);
        setContentOwned (content, true);

        // The window manager may size the window as it likes above the editor's
        // smallest size; the face keeps its proportions inside it.
        smallestContent = content->minimumSize();
        setResizable (true, false);
        applySizeLimits();
    }

    auto* settings = holder != nullptr ? holder->getSettings() : nullptr;

    if (settings != nullptr && settings->containsKey ("windowWidth"))
        restoreSize ({ settings->getIntValue ("windowWidth"), settings->getIntValue ("windowHeight") });

    if (settings != nullptr && settings->containsKey ("windowX"))
        setTopLeftPosition (settings->getIntValue ("windowX"), settings->getIntValue ("windowY"));
    else
        centreWithSize (getWidth(), getHeight());

    normalBounds = getBounds();
}

StandaloneWindow::~StandaloneWindow()
{
    if (auto* settings = holder != nullptr ? holder->getSettings() : nullptr)
    {
        settings->setValue ("windowX", normalBounds.getX());
        settings->setValue ("windowY", normalBounds.getY());
        settings->setValue ("windowWidth", normalBounds.getWidth());
        settings->setValue ("windowHeight", normalBounds.getHeight());
    }

    clearContentComponent();
    face::standaloneHooks() = {};
    holder = nullptr;
}

juce::AudioProcessorEditor* StandaloneWindow::getEditor() const
{
    auto* content = dynamic_cast<Content*> (getContentComponent());
    return content != nullptr ? content->getEditor() : nullptr;
}

void StandaloneWindow::restoreSize (juce::Point<int> size)
{
    // Never below the editor's smallest size, nor above the screen it opens on.
    auto* rules = getConstrainer();
    auto largest = juce::Point<int> (largestSide, largestSide);

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        largest = { display->userArea.getWidth(), display->userArea.getHeight() };

    const auto fit = [] (int value, int low, int high) { return juce::jlimit (low, juce::jmax (low, high), value); };
    setSize (fit (size.x, rules != nullptr ? rules->getMinimumWidth() : 1, largest.x),
             fit (size.y, rules != nullptr ? rules->getMinimumHeight() : 1, largest.y));
}

void StandaloneWindow::moved()
{
    juce::DocumentWindow::moved();
    rememberNormalBounds();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    applySizeLimits();
    rememberNormalBounds();
}

void StandaloneWindow::applySizeLimits()
{
    // JUCE's limits of a window on the desktop include the manager's frame,
    // which is known only once the manager has framed the window; the window
    // hands them to the manager at its next move or size. The limits follow
    // from the content and the frame as they are now: whether the manager
    // answered before the content was made is a race that must not matter.
    juce::BorderSize<int> frame;

    if (auto* peer = getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    auto* rules = getConstrainer();
    const auto width = smallestContent.x + frame.getLeftAndRight();
    const auto height = smallestContent.y + frame.getTopAndBottom();

    if (rules->getMinimumWidth() != width || rules->getMinimumHeight() != height)
        rules->setSizeLimits (width, height, largestSide, largestSide);
}

void StandaloneWindow::rememberNormalBounds()
{
    // Full screen is not the window's own size: the next start opens it as it was before.
    if (isOnDesktop() && juce::Desktop::getInstance().getKioskModeComponent() != this)
        normalBounds = getBounds();
}

void StandaloneWindow::closeButtonPressed()
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}
} // namespace tamsvik
