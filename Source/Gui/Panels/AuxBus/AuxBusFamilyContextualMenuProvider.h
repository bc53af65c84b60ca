#pragma once

#include "Gui/Components/Common/ui/ContextualMenuModel.h"

#include <optional>

/** The menu of an aux bus family: "Rename" (1) and "Delete" (2). Any thread (plain data). */
class AuxBusFamilyContextualMenuProvider
{
public:
    enum class Action : int
    {
        rename = 1,
        remove = 2
    };

    static ContextualMenuModel buildMenu();

    /** 1 is rename, 2 delete; any other id (0 is a dismissed menu) is no action. */
    static std::optional<Action> toActionId (int menuId);
};
