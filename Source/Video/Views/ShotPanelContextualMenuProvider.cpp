/*
 * Builds the menu as plain data and turns a chosen id back into an action. The ids 1 to 5 written
 * in build are the numeric values of Action, so the two must change together.
 */
#include "Video/Views/ShotPanelContextualMenuProvider.h"

ContextualMenuModel ShotPanelContextualMenuProvider::build (bool canCut, bool canMerge, bool canAdd, bool canRemove,
                                                             bool canSetTimecode)
{
    using Item = ContextualMenuModel::Item;
    ContextualMenuModel model;
    model.items.push_back ({Item::item, 1, "Create new cut at cursor position", canCut, {}});
    model.items.push_back ({Item::item, 2, "Merge with previous shot", canMerge, {}});
    model.items.push_back ({Item::separator, 0, {}, false, {}});
    model.items.push_back ({Item::item, 3, "Add video at cursor", canAdd, {}});
    model.items.push_back ({Item::item, 4, "Remove video", canRemove, {}});
    model.items.push_back ({Item::item, 5, "Set video start timecode", canSetTimecode, {}});
    return model;
}

std::optional<ShotPanelContextualMenuProvider::Action> ShotPanelContextualMenuProvider::toActionId (int menuId)
{
    // The range is checked before the cast, so no value outside the enum gets through; 4 gives
    // removeVideo.
    if (menuId >= 1 && menuId <= 5)
        return static_cast<Action> (menuId);
    return std::nullopt;
}
