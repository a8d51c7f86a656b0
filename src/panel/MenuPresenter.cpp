/*
 * Opens a requested menu without blocking, and walks a menu's items to list them or to run one by
 * its text. Both walks go depth first in the menu's own order, so the listing and the search meet
 * the items in the same sequence.
 */
#include "panel/MenuPresenter.h"

namespace tamsvik::face
{
namespace
{
void readInto (const juce::PopupMenu& menu, int depth, std::vector<MenuLine>& lines)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuLine line;
        line.depth = depth;
        line.text = item.text;
        line.itemId = item.itemID;
        line.ticked = item.isTicked;
        line.enabled = item.isEnabled;
        line.hasAction = item.action != nullptr;

        // The first test that holds decides; a plain item keeps MenuLine's default kind.
        if (item.isSeparator)
            line.kind = MenuLine::Kind::separator;
        else if (item.isSectionHeader)
            line.kind = MenuLine::Kind::header;
        else if (item.subMenu != nullptr)
            line.kind = MenuLine::Kind::subMenu;

        lines.push_back (line);

        if (item.subMenu != nullptr)
            readInto (*item.subMenu, depth + 1, lines);
    }
}

// An item that opens a sub-menu is never a match itself, only what lies inside it. The pointer
// refers into the menu and is valid only while that menu lives unchanged.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.subMenu != nullptr)
        {
            if (const auto* found = findItem (*item.subMenu, text))
                return found;
        }
        else if (! item.isSeparator && ! item.isSectionHeader && item.text == text)
        {
            return &item;
        }
    }

    return nullptr;
}
} // namespace

void AsyncMenuPresenter::show (MenuRequest request)
{
    // Without a look the menu keeps whatever it came with.
    if (look != nullptr)
        request.menu.setLookAndFeel (look);

    if (request.onResult == nullptr)
        request.menu.showMenuAsync (request.options);
    else
        request.menu.showMenuAsync (request.options, std::move (request.onResult));
}

std::vector<MenuLine> readMenu (const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    readInto (menu, 0, lines);
    return lines;
}

bool triggerMenuItem (const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findItem (menu, text);

    // The search ends at the first match, so a later item of the same text is not tried when this
    // one has no action.
    if (item == nullptr || item->action == nullptr)
        return false;

    item->action();
    return true;
}

} // namespace tamsvik::face
