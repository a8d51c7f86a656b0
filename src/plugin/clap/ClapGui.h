#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace tamsvik::clap
{
/** The processor's editor as the CLAP gui extension shows it: created and
    destroyed on the host's call, embedded into the host's X11 window, sized
    by the host in the editor's own steps. Message thread only. */
class EditorWindow : private juce::ComponentListener
{
public:
    /** The aspect the host keeps when the editor gives none: the face's canvas. */
    static constexpr uint32_t defaultAspectWidth = 1672, defaultAspectHeight = 941;

    explicit EditorWindow (juce::AudioProcessor& processor);
    ~EditorWindow() override;

    /** Called with the editor's new size when it resized itself (not on the host's set_size). */
    std::function<void (uint32_t width, uint32_t height)> onResizedByEditor;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    bool create (const char* api, bool isFloating);
    void destroy();
    bool exists() const noexcept { return editor != nullptr; }

    bool setScale (double scale) noexcept;
    bool getSize (uint32_t& width, uint32_t& height) const noexcept;
    bool canResize() const noexcept;
    bool getResizeHints (clap_gui_resize_hints_t& hints) const noexcept;
    bool adjustSize (uint32_t& width, uint32_t& height) const noexcept;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t& window);
    bool show();
    bool hide();

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    juce::AudioProcessor& processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSize = false;

    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
} // namespace tamsvik::clap
