/*
 * Builds the family menu and maps a chosen id back to its action, with both directions using the
 * same enum values.
 */
#include "Gui/Panels/AuxBus/AuxBusFamilyContextualMenuProvider.h"

ContextualMenuModel AuxBusFamilyContextualMenuProvider::buildMenu()
{
    ContextualMenuModel model;
    model.items.push_back ({ContextualMenuModel::Item::item, (int) Action::rename, "Rename", true, {}});
    model.items.push_back ({ContextualMenuModel::Item::item, (int) Action::remove, "Delete", true, {}});
    return model;
}

std::optional<AuxBusFamilyContextualMenuProvider::Action> AuxBusFamilyContextualMenuProvider::toActionId (int menuId)
{
    // Comparing instead of casting keeps a foreign id from becoming an Action value that has no
    // enumerator.
    if (menuId == (int) Action::rename)
        return Action::rename;
    if (menuId == (int) Action::remove)
        return Action::remove;
    return std::nullopt;
}
