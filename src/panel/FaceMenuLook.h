#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tamsvik::face
{

/** The look of the face's menus, boxes and prompts: the dark panel of the
    face, its inks, the accent on ticks and highlights, and the label
    typeface for section headers. */
class FaceMenuLook : public juce::LookAndFeel_V4
{
public:
    FaceMenuLook();

    juce::Font getPopupMenuFont() override;
    /** A menu opened at a control keeps its own size, however small the face is scaled. */
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& text) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    int getPopupMenuBorderSize() override { return 6; }

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;
};

} // namespace tamsvik::face
