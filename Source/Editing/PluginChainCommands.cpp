/*
 * Edits the plug-in chains of several tracks at once and keeps the running graph in step. The
 * chain commands follow one pattern: resolve every id first and give up if one fails, change the
 * tracks' plug-in lists, then ask for a single graph rebuild if a list changed. Removal adds steps
 * before the change, so that shown lanes, automation and editor windows can let go of a plug-in
 * while it is still in its chain. The display toggle changes no chain and only hands a session to
 * the window manager.
 */
#include "Editing/PluginChainCommands.h"

#include "Automation/ParameterId.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"
#include "Model/Track.h"
#include "Model/TrackPluginList.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

namespace pluginchaincommands_detail
{
// Gives null for an empty or unknown id; otherwise the caller shares ownership of the track.
std::shared_ptr<Track> resolveTrack (const Edit& edit, const juce::String& trackId)
{
    if (trackId.isEmpty())
        return {};
    const auto found = edit.getTrackMap().find (trackId);
    return found != edit.getTrackMap().end() ? found->second : nullptr;
}

/** Every id resolved, in order, or nothing when one fails. */
std::optional<std::vector<std::shared_ptr<Track>>> resolveTracks (const Edit& edit, const std::vector<juce::String>& ids)
{
    std::vector<std::shared_ptr<Track>> tracks;
    for (const auto& id : ids)
    {
        auto track = resolveTrack (edit, id);
        if (track == nullptr)
            return std::nullopt;
        tracks.push_back (std::move (track));
    }
    return tracks;
}

struct ResolvedTarget
{
    std::shared_ptr<Track> track;
    juce::String pluginId;
};

// One bad reference voids the whole list, so a command never works on part of it. The track must
// exist and its own chain must hold the plug-in.
std::optional<std::vector<ResolvedTarget>> resolveRefs (const Edit& edit, const std::vector<TrackPluginRef>& refs)
{
    std::vector<ResolvedTarget> targets;
    for (const auto& ref : refs)
    {
        auto track = resolveTrack (edit, ref.trackId);
        if (track == nullptr || ref.pluginId.isEmpty() || ! track->getPlugins().get (ref.pluginId))
            return std::nullopt;
        targets.push_back ({std::move (track), ref.pluginId});
    }
    return targets;
}

// Entries match on these three fields alone; whatever else they hold does not count.
bool samePlugin (const PluginCatalogEntry& a, const PluginCatalogEntry& b)
{
    return a.name == b.name && a.path == b.path && a.format == b.format;
}
} // namespace pluginchaincommands_detail

//==============================================================================
AppendPluginToTracksCommand::AppendPluginToTracksCommand (Edit& e, IRuntimeGraphActions& g) : edit (e), graphActions (g) {}

bool AppendPluginToTracksCommand::run (const std::vector<juce::String>& trackIds, const PluginCatalogEntry& entry) const
{
    if (trackIds.empty())
        return false;
    const auto tracks = pluginchaincommands_detail::resolveTracks (edit, trackIds);
    if (! tracks)
        return false;

    bool changed = false;
    // The call must stand to the left of the ||: the other way round, the first success would
    // short-circuit and the remaining tracks would get nothing.
    for (const auto& track : *tracks)
        changed = track->getPlugins().append (entry, track->getFormat()) || changed;

    // One rebuild covers all the tracks, and with no list changed there is nothing new for the
    // graph to take in.
    if (changed)
        graphActions.rebuildFromEdit();
    return changed;
}

//==============================================================================
MovePluginsInTracksCommand::MovePluginsInTracksCommand (Edit& e, IRuntimeGraphActions& g) : edit (e), graphActions (g) {}

bool MovePluginsInTracksCommand::run (const std::vector<TrackPluginRef>& refs, int targetIndex) const
{
    if (targetIndex < 0 || refs.empty())
        return false;
    const auto targets = pluginchaincommands_detail::resolveRefs (edit, refs);
    if (! targets)
        return false;
    // The index must exist in every target's chain before the first move, so that no track changes
    // when another one is too short: index 2 needs at least three plug-ins in each.
    for (const auto& target : *targets)
        if (targetIndex >= target.track->getPlugins().size())
            return false;

    bool changed = false;
    for (const auto& target : *targets)
        changed = target.track->getPlugins().move (target.pluginId, targetIndex) || changed;

    if (changed)
        graphActions.rebuildFromEdit();
    return changed;
}

//==============================================================================
RemovePluginsFromTracksCommand::RemovePluginsFromTracksCommand (Edit& e, IRuntimeGraphActions& g)
    : edit (e), graphActions (g), automationLifecycle (e.getPluginAutomationLifecycle())
{
}

RemovePluginsFromTracksCommand::RemovePluginsFromTracksCommand (Edit& e, IRuntimeGraphActions& g,
                                                                PluginEditorWindowsManager& windows)
    : RemovePluginsFromTracksCommand (e, g)
{
    // A delegating constructor cannot initialise members in its initialiser list, so the pointer
    // is set in the body. The window manager must outlive this command.
    editorWindows = &windows;
}

bool RemovePluginsFromTracksCommand::run (const std::vector<TrackPluginRef>& refs) const
{
    if (refs.empty())
        return false;
    const auto targets = pluginchaincommands_detail::resolveRefs (edit, refs);
    if (! targets)
        return false;

    auto& state = edit.getEditState();
    const auto& store = edit.getParameterStore();
    std::vector<juce::String> removedIds;

    for (const auto& target : *targets)
    {
        const auto& trackId = target.track->getId();
        // Read before the lifecycle call further down, while the plug-in's parameters can still be
        // told from the track's other lanes.
        const auto registered = edit.getPluginParameterRegistry().getRegisteredParameterIds (target.pluginId);
        const auto shown = state.getTrackSelectedAutomationParameterId (trackId);

        // A lane of a plug-in that is going cannot stay the lane the track shows.
        if (shown && std::find (registered.begin(), registered.end(), *shown) != registered.end())
        {
            // Volume is preferred; without it, the first parameter the store lists for the track
            // takes over.
            std::optional<juce::String> replacement;
            if (store.findTrackParameter (trackId, "native.volume"))
                replacement = "native.volume";
            else if (const auto definitions = store.getTrackParameters (trackId); ! definitions.empty())
                replacement = definitions.front().key;

            if (replacement)
                state.setTrackSelectedAutomationParameterId (trackId, ParameterId::fromTrackId (trackId, *replacement));
        }
        removedIds.push_back (target.pluginId);
    }

    // Gets the ids from all the tracks in one call, and before any chain loses a plug-in.
    automationLifecycle.handlePluginsWillBeRemoved (removedIds);

    // The window lets go of the editors before the graph drops their plug-ins.
    if (editorWindows != nullptr)
        editorWindows->handlePluginsRemoved (removedIds);

    bool changed = false;
    for (const auto& target : *targets)
        changed = target.track->getPlugins().remove (target.pluginId) || changed;

    if (changed)
        graphActions.rebuildFromEdit();
    return changed;
}

//==============================================================================
SyncProjectedPluginChainToTracksCommand::SyncProjectedPluginChainToTracksCommand (Edit& e, IRuntimeGraphActions& g)
    : edit (e), graphActions (g)
{
}

bool SyncProjectedPluginChainToTracksCommand::run (const std::vector<juce::String>& sourceTrackIds,
                                                   const std::vector<juce::String>& targetTrackIds, bool rebuild) const
{
    if (sourceTrackIds.empty() || targetTrackIds.empty())
        return false;
    const auto sources = pluginchaincommands_detail::resolveTracks (edit, sourceTrackIds);
    const auto targets = pluginchaincommands_detail::resolveTracks (edit, targetTrackIds);
    if (! sources || ! targets)
        return false;

    // Only positions present in every source can be shared, so the shortest chain sets the limit.
    // At least one source is certain here, so the starting maximum is always replaced.
    int common = std::numeric_limits<int>::max();
    for (const auto& source : *sources)
        common = std::min (common, source->getPlugins().size());
    if (common < 1)
        return false;

    // Copies: appending to a target that is also a source must not move what we read.
    std::vector<std::vector<TrackPluginInstance>> chains;
    for (const auto& source : *sources)
        chains.push_back (source->getPlugins().getInstances());

    bool appended = false;
    // Plug-ins are compared position by position: sources A, B, C and A, X, C append A and then C
    // to each target, while A, B and B, A append nothing.
    for (int i = 0; i < common; ++i)
    {
        const auto& first = chains.front()[(size_t) i].getEntry();
        const auto shared = std::all_of (chains.begin(), chains.end(), [&] (const auto& chain)
                                         { return pluginchaincommands_detail::samePlugin (chain[(size_t) i].getEntry(), first); });
        if (! shared)
            continue;

        for (const auto& target : *targets)
            appended = target->getPlugins().append (first, target->getFormat()) || appended;
    }

    // With rebuild false the graph is not updated here, so a caller that gets true has to see to
    // the rebuild itself.
    if (rebuild && appended)
        graphActions.rebuildFromEdit();
    return appended;
}

//==============================================================================
TogglePluginDisplayForTrackCommand::TogglePluginDisplayForTrackCommand (PluginEditorWindowsManager& w) : windows (w) {}

void TogglePluginDisplayForTrackCommand::run (const TrackPluginRef& ref) const
{
    if (ref.pluginId.isEmpty())
        return;
    // The spelled-out vector type selects the list overload; bare braces could also match the
    // single-reference one, which is this very method.
    run (std::vector<TrackPluginRef> {ref});
}

void TogglePluginDisplayForTrackCommand::run (const std::vector<TrackPluginRef>& refs) const
{
    auto session = PluginEditorDisplaySessionBuilder::build (refs);
    // A session with an empty key never reaches the window manager, so such a call toggles
    // nothing.
    if (session.key.isNotEmpty())
        windows.togglePluginDisplay (std::move (session));
}
