#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"

#include "Gui/Components/Common/ui/ContextualMenuStyle.h"

namespace
{
// Each show operation keeps its own style for the life of the program: a menu refers to
// its look and feel until it closes.
ContextualMenuStyle& synchronousMenuStyle()
{
    static ContextualMenuStyle style;
    return style;
}

ContextualMenuStyle& asynchronousMenuStyle()
{
    static ContextualMenuStyle style;
    return style;
}
} // namespace

juce::PopupMenu ContextualMenuBuilder::buildMenuFromItems (const std::vector<ContextualMenuModel::Item>& items)
{
    juce::PopupMenu menu;
    for (const auto& item : items)
    {
        if (item.kind == ContextualMenuModel::Item::submenu)
            menu.addSubMenu (item.text, buildMenuFromItems (item.children), item.enabled);
        else if (item.kind == ContextualMenuModel::Item::separator)
            menu.addSeparator();
        else
            menu.addItem (item.id, item.text, item.enabled, false);
    }
    return menu;
}

juce::PopupMenu ContextualMenuBuilder::buildMenu (const ContextualMenuModel& model) { return buildMenuFromItems (model.items); }

int ContextualMenuBuilder::showAtMouse (const ContextualMenuModel& model)
{
    auto menu = buildMenu (model);
    menu.setLookAndFeel (&synchronousMenuStyle().getLookAndFeel());
    return menu.showMenu (juce::PopupMenu::Options().withMousePosition());
}

void ContextualMenuBuilder::showAtMouseAsync (const ContextualMenuModel& model, std::function<void (int)> callback)
{
    auto menu = buildMenu (model);
    if (menu.getNumItems() == 0)
    {
        // The framework opens no window for a menu without items and drops its callback:
        // answer as a dismissal instead, so the owner is never left waiting.
        juce::MessageManager::callAsync ([callback = std::move (callback)] {
            if (callback)
                callback (0);
        });
        return;
    }
    menu.setLookAndFeel (&asynchronousMenuStyle().getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(), [callback = std::move (callback)] (int result) {
        if (callback)
            callback (result);
    });
}
