/*
 * Flips the visibility of clip gain curves for a group of audio tracks, in two commands that
 * differ only in how they gather the group. Each perform checks the command id, collects the ids
 * of audio tracks from the selection or from the whole edit, and passes them to one shared toggle.
 * The toggle's result is what perform returns.
 */
#include "Editing/ClipGainVisibilityCommands.h"

#include "Editing/SelectionManager.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>

namespace
{
namespace clipgainvisibility
{
// A null pointer gives false as well, since dynamic_cast of null is null. Callers can therefore
// pass a track before checking it.
bool isAudioTrack (const std::shared_ptr<Track>& track)
{
    return dynamic_cast<const AudioTrack*> (track.get()) != nullptr;
}

/** The one rule both commands share. False with no candidate. */
bool toggleVisibility (EditState& state, const std::vector<juce::String>& candidates)
{
    // std::all_of is true for an empty range, so without this exit the command would report
    // success after changing nothing.
    if (candidates.empty())
        return false;

    // Decided once, before the first write, so all candidates end up alike. With one track shown
    // and one hidden, the first run shows both and the next hides both.
    const bool allVisible = std::all_of (candidates.begin(), candidates.end(),
                                         [&state] (const juce::String& id) { return state.isClipGainVisible (id); });
    for (const auto& id : candidates)
        state.setTrackClipGainVisibility (id, ! allVisible);
    return true;
}
} // namespace clipgainvisibility
} // namespace

ToggleClipGainCommand::ToggleClipGainCommand (Edit& e, SelectionManager& s) : edit (e), selection (s) {}

void ToggleClipGainCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        result.setInfo ("Toggle Clip Gain", "Toggle clip-gain visibility on selected tracks", "Clip Gain", 0);
}

bool ToggleClipGainCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;

    // Selected tracks of other kinds are dropped here, so they cannot sway the all-visible test.
    std::vector<juce::String> candidates;
    for (const auto& id : selection.getSelectedTrackIds())
        if (clipgainvisibility::isAudioTrack (TrackLookup::findTrackById (edit, id)))
            candidates.push_back (id);

    return clipgainvisibility::toggleVisibility (edit.getEditState(), candidates);
}

ToggleAllTracksClipGainCommand::ToggleAllTracksClipGainCommand (Edit& e) : edit (e) {}

void ToggleAllTracksClipGainCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        result.setInfo ("Toggle All Tracks Clip Gain", "Toggle clip-gain visibility on all tracks", "Clip Gain", 0);
}

bool ToggleAllTracksClipGainCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;

    std::vector<juce::String> candidates;
    for (const auto& track : edit.getTracks())
        if (clipgainvisibility::isAudioTrack (track))
            candidates.push_back (track->getId());

    return clipgainvisibility::toggleVisibility (edit.getEditState(), candidates);
}
