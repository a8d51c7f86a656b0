#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace tamsvik::face
{

/** A menu ready to open: the items, where it opens, and what runs with the
    chosen result id when it closes (0 when dismissed). Menus whose items act
    through their own actions leave onResult empty. */
struct MenuRequest
{
    juce::PopupMenu menu;
    juce::PopupMenu::Options options;
    std::function<void (int)> onResult;
};

/** Opens the face's menus. The face uses the asynchronous one; tests keep
    the request and choose from it themselves. */
class MenuPresenter
{
public:
    virtual ~MenuPresenter() = default;
    virtual void show (MenuRequest request) = 0;
};

/** Shows each menu with showMenuAsync, in the given look (the owner keeps it alive). */
class AsyncMenuPresenter : public MenuPresenter
{
public:
    explicit AsyncMenuPresenter (juce::LookAndFeel* lookToUse = nullptr) : look (lookToUse) {}

    void show (MenuRequest request) override;

private:
    juce::LookAndFeel* look;
};

/** One line of a menu as it would be shown: what tests and tools read
    instead of opening it. Sub-menu items follow their parent with depth + 1. */
struct MenuLine
{
    enum class Kind { item, header, separator, subMenu };

    Kind kind = Kind::item;
    int depth = 0;
    juce::String text;
    int itemId = 0;
    bool ticked = false;
    bool enabled = true;
    bool hasAction = false;
};

std::vector<MenuLine> readMenu (const juce::PopupMenu& menu);

/** Runs the action of the first item (at any depth) whose text matches;
    false when there is none or it has no action. */
bool triggerMenuItem (const juce::PopupMenu& menu, const juce::String& text);

} // namespace tamsvik::face
