/*
 * Builds a modal window with one text field and reports the typed text through a callback. The
 * window runs asynchronously, so what must last beyond textPrompt, the callback and the focus
 * listener, is owned by the modal callback, while the window itself is held only through safe
 * pointers.
 */
#include "appkit/TextPrompt.h"

namespace quorvane::appkit
{
namespace
{
// The key for the field inside the window; adding it and every later lookup must use the same
// name.
const juce::String fieldName ("v");

/** Selects the whole field whenever it gains focus, so typing replaces it. */
class SelectAllOnFocus : public juce::FocusChangeListener
{
public:
    explicit SelectAllOnFocus (juce::TextEditor& editorToWatch) : editor (&editorToWatch)
    {
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    // The desktop keeps a plain pointer to its listeners, so this one must leave before it is
    // gone.
    ~SelectAllOnFocus() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }

    void globalFocusChanged (juce::Component* focused) override
    {
        if (editor != nullptr && focused == editor.getComponent())
            editor->selectAll();
    }

private:
    // Becomes null when the window deletes the field, which can happen while the listener is still
    // registered.
    juce::Component::SafePointer<juce::TextEditor> editor;
};
} // namespace

std::optional<juce::String> promptAnswer (int result, const juce::String& typed)
{
    const auto trimmed = typed.trim();

    // 1 is the value of the OK button. " Lead " with OK gives "Lead"; blank text or any other
    // result gives nothing.
    if (result != 1 || trimmed.isEmpty())
        return std::nullopt;

    return trimmed;
}

juce::AlertWindow* textPrompt (const juce::String& title, const juce::String& initialText,
                               std::function<void (const juce::String&)> callback, const TextPromptStyle& style)
{
    auto* window = new juce::AlertWindow (title, {}, juce::MessageBoxIconType::NoIcon);

    if (style.lookAndFeel != nullptr)
        window->setLookAndFeel (style.lookAndFeel);

    window->addTextEditor (fieldName, initialText);

    auto* field = window->getTextEditor (fieldName);
    field->setColour (juce::TextEditor::backgroundColourId, style.background);
    field->setColour (juce::TextEditor::outlineColourId, style.outline);
    field->setColour (juce::TextEditor::focusedOutlineColourId, style.focusedOutline);
    field->setColour (juce::TextEditor::textColourId, style.text);
    // The text colour set above applies to text added later, so the initial text is recoloured
    // separately.
    field->applyColourToAllText (style.text);
    field->selectAll();

    // The window hands its focus to the first of its children when the window
    // manager activates it: that must be the field, not the OK button.
    field->setExplicitFocusOrder (1);

    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Captured by the modal callback below to keep the listener alive while the prompt is open.
    auto selector = std::make_shared<SelectAllOnFocus> (*field);
    juce::Component::SafePointer<juce::AlertWindow> safeWindow (window);

    window->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safeWindow, selector, callback = std::move (callback)] (int result) mutable
                                       {
                                           // If something else has deleted the window there is no
                                           // field to read, and the caller hears nothing.
                                           if (safeWindow == nullptr)
                                               return;

                                           // The contents are read here because the window is
                                           // deleted once its modal callbacks have run.
                                           const auto typed = safeWindow->getTextEditorContents (fieldName);
                                           const auto answer = promptAnswer (result, typed);

                                           if (answer && callback)
                                               callback (*answer);
                                       }),
                             true);

    // Typing goes into the field from the first key; once the window manager has
    // mapped and activated the window, the focus is taken again.
    field->grabKeyboardFocus();
    juce::MessageManager::callAsync ([safeWindow]
                                     {
                                         // The user may have closed the prompt before this queued
                                         // call runs. A field that already has the focus is left
                                         // alone, so text typed meanwhile is not selected again
                                         // and overwritten.
                                         if (safeWindow != nullptr)
                                             if (auto* editor = safeWindow->getTextEditor (fieldName); editor != nullptr && ! editor->hasKeyboardFocus (false))
                                                 editor->grabKeyboardFocus();
                                     });
    return window;
}

} // namespace quorvane::appkit
