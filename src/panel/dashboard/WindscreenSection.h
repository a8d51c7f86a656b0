#pragma once

#include "drive/Windscreen.h"
#include "panel/dashboard/ProductSection.h"

#include <juce_opengl/juce_opengl.h>

namespace tamsvik::lanternfell
{
/** Forwards the windscreen's right clicks to one callback. */
struct GlassClicks : juce::MouseListener
{
    std::function<void()> onRightClick;
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (e.mods.isPopupMenu() && onRightClick != nullptr)
            onRightClick();
    }
};

/** The windscreen behind the dashboard: the skin's scene (or the still view),
    its LANDSCAPE choices kept in the settings, lit by the guitar when chosen,
    its right click the WINDOW menu. It goes under every other widget. */
class WindscreenSection final : public ProductSection
{
public:
    WindscreenSection (const face::SectionContext& context, ProductParts parts);

    /** Hosts the windscreen on the editor's GL context, hearing the output level. */
    void start (juce::OpenGLContext& host);
    /** The stored frame rate and view, once the context is attached. */
    void openStoredView();

    Windscreen& getWindscreen() noexcept { return *windscreen; }
    /** A fresh scene from the skin's factory; none when it has none or fails. */
    std::unique_ptr<Drive> newDrive() const;

    void chooseView (int view);
    void chooseFrameRate (int framesPerSecond);
    void toggleLitByGuitar();
    /** The LANDSCAPE section of the settings menu. */
    void addLandscapeItems (juce::PopupMenu& menu);

    void describe (face::WebDescription&) override;

private:
    void showWindowMenu();
    juce::Image loadStill() const;

    /** Opens the WINDOW menu. */
    GlassClicks glassClicks;
    // After the listener, so that the windscreen never holds it dangling.
    std::unique_ptr<Windscreen> windscreen;
};
} // namespace tamsvik::lanternfell
