/*
 * Carries the CLAP gui calls over to the one juce::AudioProcessorEditor that create() takes from
 * the processor. Until create() succeeds, and again after destroy(), the calls that need an editor
 * answer false. Sizes pass through adjustSize, which only proposes, and setSize, which applies;
 * settingSize marks the host's own change so that componentMovedOrResized reports only the others.
 */
#include "plugin/clap/ClapGui.h"

#include <cmath>
#include <cstring>

namespace tamsvik::clap
{
namespace
{
// 32768 pixels a side, the upper bound for what the host may offer or set.
constexpr uint32_t largestSide = 1u << 15;

bool isX11 (const char* api) noexcept
{
    return api != nullptr && std::strcmp (api, SORRELWICK_CLAP_WINDOW_API_X11) == 0;
}

uint32_t side (int pixels) noexcept
{
    return (uint32_t) juce::jmax (0, pixels);
}
} // namespace

EditorWindow::EditorWindow (juce::AudioProcessor& p) : processor (p) {}

EditorWindow::~EditorWindow()
{
    destroy();
}

bool EditorWindow::isApiSupported (const char* api, bool isFloating) noexcept
{
    return isX11 (api) && ! isFloating;
}

bool EditorWindow::create (const char* api, bool isFloating)
{
    if (! isApiSupported (api, isFloating) || editor != nullptr || ! processor.hasEditor())
        return false;

    // The caller owns the editor this returns, while the processor keeps a plain pointer to it
    // until editorBeingDeleted is called.
    editor.reset (processor.createEditorIfNeeded());

    if (editor == nullptr)
        return false;

    editor->addComponentListener (this);
    return true;
}

void EditorWindow::destroy()
{
    if (editor == nullptr)
        return;

    // The listener goes first, so that nothing done to the editor on its way out is reported to
    // the host as a resize.
    editor->removeComponentListener (this);
    editor->setVisible (false);

    if (editor->isOnDesktop())
        editor->removeFromDesktop();

    // The processor has to forget its pointer before the editor is deleted.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

bool EditorWindow::setScale (double) noexcept
{
    // JUCE reads the display's scale itself on X11, so the host's is left alone
    // (CLAP's answer for a plug-in that works out its scale by itself).
    return false;
}

bool EditorWindow::getSize (uint32_t& width, uint32_t& height) const noexcept
{
    if (editor == nullptr)
        return false;

    width = side (editor->getWidth());
    height = side (editor->getHeight());
    return true;
}

bool EditorWindow::canResize() const noexcept
{
    return editor != nullptr && editor->isResizable();
}

bool EditorWindow::getResizeHints (clap_gui_resize_hints_t& hints) const noexcept
{
    if (editor == nullptr)
        return false;

    hints = {};
    hints.can_resize_horizontally = hints.can_resize_vertically = editor->isResizable();
    hints.preserve_aspect_ratio = true;
    hints.aspect_ratio_width = defaultAspectWidth;
    hints.aspect_ratio_height = defaultAspectHeight;

    if (! editor->isResizable())
    {
        // An editor of fixed size has one aspect, its own, so the default is replaced.
        hints.aspect_ratio_width = side (editor->getWidth());
        hints.aspect_ratio_height = side (editor->getHeight());
    }

    return true;
}

bool EditorWindow::adjustSize (uint32_t& width, uint32_t& height) const noexcept
{
    if (! canResize())
        return false;

    auto w = (double) juce::jlimit (1u, largestSide, width);
    auto h = (double) juce::jlimit (1u, largestSide, height);
    double minW = 1.0, minH = 1.0, maxW = largestSide, maxH = largestSide;
    double aspect = (double) defaultAspectWidth / (double) defaultAspectHeight;

    if (const auto* constrainer = editor->getConstrainer())
    {
        minW = juce::jmax (1, constrainer->getMinimumWidth());
        minH = juce::jmax (1, constrainer->getMinimumHeight());
        maxW = juce::jmin ((double) largestSide, (double) constrainer->getMaximumWidth());
        maxH = juce::jmin ((double) largestSide, (double) constrainer->getMaximumHeight());

        if (constrainer->getFixedAspectRatio() > 0.0)
            aspect = constrainer->getFixedAspectRatio();
    }

    // The largest size of the editor's aspect inside the host's offer, within the editor's limits.
    const auto smallest = juce::jmax (minW, minH * aspect);
    // Limits on height become limits on width through the aspect, leaving one number to clamp. At
    // 1672:941, a minimum of 800 x 600 means a width of at least 1066.1, since 600 * 1.7768
    // exceeds 800. The outer jmax keeps the range valid when minimum and maximum contradict each
    // other.
    const auto largest = juce::jmax (smallest, juce::jmin (maxW, maxH * aspect));
    // An offer of 1000 x 1000 gives 1000 x 563; one of 2000 x 500 is bound by its height and gives
    // 888 x 500.
    w = juce::jlimit (smallest, largest, juce::jmin (w, h * aspect));
    width = (uint32_t) std::lround (w);
    height = (uint32_t) std::lround (w / aspect);
    return true;
}

bool EditorWindow::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr || width == 0 || height == 0 || width > largestSide || height > largestSide)
        return false;

    // The size it already has is accepted even from an editor that can't be resized.
    if ((uint32_t) editor->getWidth() == width && (uint32_t) editor->getHeight() == height)
        return true;

    if (! editor->isResizable())
        return false;

    // JUCE calls componentMovedOrResized from within setSize, so the flag has to be up before it
    // and falls when the scope ends.
    const juce::ScopedValueSetter<bool> fromHost (settingSize, true);
    editor->setSize ((int) width, (int) height);
    return true;
}

bool EditorWindow::setParent (const clap_window_t& window)
{
    if (editor == nullptr || ! isX11 (window.api) || window.x11 == 0)
        return false;

    // With a native window given, JUCE creates the editor's own window as a child of it.
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    return editor->isOnDesktop();
}

bool EditorWindow::show()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (true);
    return true;
}

bool EditorWindow::hide()
{
    if (editor == nullptr)
        return false;

    editor->setVisible (false);
    return true;
}

void EditorWindow::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (wasResized && ! settingSize && onResizedByEditor != nullptr)
        onResizedByEditor (side (component.getWidth()), side (component.getHeight()));
}
} // namespace tamsvik::clap
