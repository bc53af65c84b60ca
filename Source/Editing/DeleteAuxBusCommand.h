#pragma once

#include "Editing/DeleteTracksCommand.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_set>

class Edit;
class IRuntimeGraphActions;
class PluginEditorWindowsManager;

/** Deletes an aux bus family together with its concrete aux bus tracks (and with them
    every send to those tracks), then has the audio graph rebuilt once. Not undoable.

    Message thread only.
*/
class DeleteAuxBusCommand
{
public:
    /** onTracksDeleted, when given, is told the ids of the deleted bus tracks (the main
        window closes their plug-in editors). */
    DeleteAuxBusCommand (Edit& edit, IRuntimeGraphActions& graphActions,
                         std::function<void (const std::unordered_set<juce::String>&)> onTracksDeleted = {});

    /** The deleted bus tracks leave the plug-in editor session the window shows, as with
        the main window's track deletion. */
    DeleteAuxBusCommand (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& editorWindows);

    /** Deletes the family's concrete tracks, keeping nothing below them, then forgets the
        family; rebuilds the graph once when anything changed. False for an empty id, for
        an id that names neither a family nor a concrete track, and when the family's
        tracks could not be deleted (the family is then kept, so nothing is left
        half-done). */
    bool run (const juce::String& familyId);

private:
    //==============================================================================
    Edit& edit;
    DeleteTracksCommand deleteTracks;
    IRuntimeGraphActions& graphActions;

    JUCE_DECLARE_NON_COPYABLE (DeleteAuxBusCommand)
};
