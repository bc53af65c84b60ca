#pragma once

#include "Model/DeleteTracksRequest.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

class Edit;
class IRuntimeGraphActions;
class PluginEditorWindowsManager;

/** Deletes tracks through the edit's track lifecycle service on behalf of the main window
    and the aux bus families, tells whoever shows plug-in editors which tracks went, and
    keeps the audio graph in step. Not undoable.

    Message thread only.
*/
class DeleteTracksCommand
{
public:
    /** When the audio graph is rebuilt after a deletion. */
    enum class GraphRebuildPolicy : int32_t
    {
        RebuildNow = 0, ///< rebuild the graph right after deleting
        Deferred = 1    ///< leave the rebuild to the caller
    };

    DeleteTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** The main window's form: deleted tracks leave the plug-in editor session it shows. */
    DeleteTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& editorWindows);

    /** Called with the ids of the deleted tracks after every deletion that removed any,
        before the graph is rebuilt; the main window closes their plug-in editors here. */
    std::function<void (const std::unordered_set<juce::String>&)> onTracksDeleted;

    /** Deletes the tracks under the folder-children policy. When any track was deleted,
        drops them from the shown plug-in editor session, calls onTracksDeleted with their
        ids and, with RebuildNow, rebuilds the graph.
        Returns whether any track was deleted; a refused deletion changes nothing. */
    bool run (const std::vector<juce::String>& trackIds, DeleteTracksRequest::FolderChildrenPolicy folderChildrenPolicy,
              GraphRebuildPolicy graphRebuildPolicy);

private:
    //==============================================================================
    Edit& edit;
    IRuntimeGraphActions& graphActions;
    PluginEditorWindowsManager* editorWindows = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DeleteTracksCommand)
};
