/*
 * Colours and paints popup menus and alert windows in the face's palette. The constructor
 * registers the colours by JUCE colour id, and the menu painting reads several of them back with
 * findColour, while the gradient, the separators and the tick lamps take palette colours directly.
 * JUCE calls the overrides while it lays out and paints a menu or box, so they only draw or return
 * a font and keep no state between calls.
 */
#include "panel/FaceMenuLook.h"

#include "face/LabelFont.h"
#include "face/Palette.h"

namespace tamsvik::face
{

FaceMenuLook::FaceMenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, bannerPanel);
    setColour (juce::PopupMenu::textColourId, paperInk);
    setColour (juce::PopupMenu::headerTextColourId, mutedInk);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, accent.withAlpha (0.22f));
    setColour (juce::PopupMenu::highlightedTextColourId, paperInk);

    setColour (juce::AlertWindow::backgroundColourId, bannerPanel);
    setColour (juce::AlertWindow::textColourId, paperInk);
    setColour (juce::AlertWindow::outlineColourId, faintInk);
    setColour (juce::TextButton::buttonColourId, loadPanel);
    setColour (juce::TextButton::textColourOffId, paperInk);
    setColour (juce::TextButton::buttonOnColourId, accent);
    setColour (juce::ComboBox::outlineColourId, faintInk);
    setColour (juce::TextEditor::highlightColourId, accent.withAlpha (0.35f));
    setColour (juce::CaretComponent::caretColourId, accentSoft);
}

// JUCE's default item sizing measures text with this font and drawPopupMenuItem draws with it, so
// one change here keeps the measured width and the drawn text in step.
juce::Font FaceMenuLook::getPopupMenuFont()
{
    return panelFont (16.0f);
}

void FaceMenuLook::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto area = juce::Rectangle<int> (width, height).toFloat();
    g.setGradientFill ({ bannerPanel.brighter (0.06f), 0.0f, 0.0f, bannerPanel.darker (0.25f), 0.0f, area.getHeight(), false });
    g.fillRect (area);
    g.setColour (paperInk.withAlpha (0.14f));
    g.drawRect (area, 1.0f);
}

void FaceMenuLook::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text)
{
    g.setFont (labelFont (13.0f).withExtraKerningFactor (0.12f));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (text, area.reduced (14, 0).withTrimmedTop (4), juce::Justification::bottomLeft, 1);
}

void FaceMenuLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                      bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                      const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                      const juce::Colour* textColour)
{
    // A separator carries no text or tick, so it ends here as a line one pixel high, inset 10 at
    // both sides.
    if (isSeparator)
    {
        g.setColour (paperInk.withAlpha (0.12f));
        g.fillRect (area.reduced (10, 0).withHeight (1).withY (area.getCentreY()));
        return;
    }

    // The rest is placed relative to r. For an item 200 by 24 at the origin, r runs from x 3 to
    // 197, the lamp from 12 to 19 and the text starts at 29, which leaves room for the lamp's
    // glow, ending at 22.
    auto r = area.reduced (3, 1).toFloat();

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r, 4.0f);
    }

    // An item's own colour wins over the menu's. An inactive item keeps its hue but drops to 0.35
    // alpha, and the arrow below fades with it to 0.28.
    const auto ink = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    const auto shown = isActive ? ink : ink.withAlpha (0.35f);

    // The tick: a lit lamp in the accent, a dark one otherwise.
    const auto lamp = juce::Rectangle<float> (r.getX() + 9.0f, r.getCentreY() - 3.5f, 7.0f, 7.0f);

    if (isTicked)
    {
        g.setColour (accent.withAlpha (isActive ? 0.35f : 0.15f));
        g.fillEllipse (lamp.expanded (3.0f));
        g.setColour (isActive ? accentSoft : accentSoft.withAlpha (0.4f));
        g.fillEllipse (lamp);
    }

    g.setColour (shown);
    g.setFont (getPopupMenuFont());
    // The wider right margin keeps the text off the arrow: with r ending at 197 the text stops at
    // 175 and the arrow spans 180 to 186.
    auto textArea = r.withTrimmedLeft (26.0f).withTrimmedRight (hasSubMenu ? 22.0f : 10.0f);

    if (icon != nullptr)
        icon->drawWithin (g, lamp.expanded (2.0f), juce::RectanglePlacement::centred, 1.0f);

    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
        g.drawText (shortcutKeyText, textArea, juce::Justification::centredRight, true);

    if (hasSubMenu)
    {
        const auto x = r.getRight() - 14.0f, y = r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x - 3.0f, y - 4.5f, x - 3.0f, y + 4.5f, x + 3.0f, y);
        g.setColour (shown.withMultipliedAlpha (0.8f));
        g.fillPath (arrow);
    }
}

juce::Font FaceMenuLook::getAlertWindowTitleFont()
{
    return labelFont (17.0f).withExtraKerningFactor (0.08f);
}

juce::Font FaceMenuLook::getAlertWindowMessageFont()
{
    return panelFont (16.0f);
}

juce::Font FaceMenuLook::getAlertWindowFont()
{
    return panelFont (15.0f);
}

} // namespace tamsvik::face
