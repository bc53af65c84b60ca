#pragma once

#include "Gui/Components/Common/ui/ContextualMenuModel.h"

#include <optional>

/** The shot strip's right-click menu. Any thread (plain data). */
class ShotPanelContextualMenuProvider
{
public:
    enum class Action
    {
        createCut = 1,           ///< "Create new cut at cursor position"
        mergeWithPrevious = 2,   ///< "Merge with previous shot"
        addVideo = 3,            ///< "Add video at cursor"
        removeVideo = 4,         ///< "Remove video"
        setVideoStartTimecode = 5 ///< "Set video start timecode"
    };

    static ContextualMenuModel build (bool canCut, bool canMerge, bool canAdd, bool canRemove, bool canSetTimecode);
    /** The action of a chosen menu id; none for any other id, 0 (dismissed) included. */
    static std::optional<Action> toActionId (int menuId);
};
