#pragma once

#include "Editing/PluginEditorDisplaySession.h"
#include "Model/PluginCatalogEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;
class IRuntimeGraphActions;
class PluginAutomationLifecycle;
class PluginEditorWindowsManager;

// The insert chain commands of the insert panels and of track creation. None is undoable.
// Each resolves all its targets first (an id must name a track of the edit; a ref must
// also name one of that track's inserts) and changes nothing when one fails; each that
// changed a chain has the graph rebuilt once. Message thread only.

/** Appends a new insert of the entry to every track, each with its own channel format. */
class AppendPluginToTracksCommand
{
public:
    AppendPluginToTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** False for no ids or an id that names no track. */
    bool run (const std::vector<juce::String>& trackIds, const PluginCatalogEntry& entry) const;

private:
    Edit& edit;
    IRuntimeGraphActions& graphActions;
};

/** Moves inserts to one index of their chains. */
class MovePluginsInTracksCommand
{
public:
    MovePluginsInTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** False for a negative index, no refs, a ref that does not resolve, an index not
        below a ref's chain length, or when every insert already sits there. */
    bool run (const std::vector<TrackPluginRef>& refs, int targetIndex) const;

private:
    Edit& edit;
    IRuntimeGraphActions& graphActions;
};

/** Removes inserts together with their automation: a track that shows a lane of a
    removed plug-in shows its volume (or first native) lane instead. */
class RemovePluginsFromTracksCommand
{
public:
    RemovePluginsFromTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** Also drops the removed inserts from the plug-in editor window, before they go. */
    RemovePluginsFromTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& editorWindows);

    /** False for no refs or a ref that does not resolve. A ref listed twice removes once. */
    bool run (const std::vector<TrackPluginRef>& refs) const;

private:
    Edit& edit;
    IRuntimeGraphActions& graphActions;
    PluginAutomationLifecycle& automationLifecycle;
    PluginEditorWindowsManager* editorWindows = nullptr;
};

/** Appends to the targets the inserts that all sources have in common, position by
    position (same plug-in name, path and format), without comparing what the targets
    already hold. */
class SyncProjectedPluginChainToTracksCommand
{
public:
    SyncProjectedPluginChainToTracksCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** Whether anything was appended; the graph is rebuilt only when rebuild is true. */
    bool run (const std::vector<juce::String>& sourceTrackIds, const std::vector<juce::String>& targetTrackIds,
              bool rebuild) const;

private:
    Edit& edit;
    IRuntimeGraphActions& graphActions;
};

/** Opens or closes the plug-in editor window for one insert or several edited together. */
class TogglePluginDisplayForTrackCommand
{
public:
    explicit TogglePluginDisplayForTrackCommand (PluginEditorWindowsManager& windows);

    /** Nothing for an empty plug-in id. */
    void run (const TrackPluginRef& ref) const;
    /** The session keyed by the first ref; nothing when no ref has both ids. */
    void run (const std::vector<TrackPluginRef>& refs) const;

private:
    PluginEditorWindowsManager& windows;
};
