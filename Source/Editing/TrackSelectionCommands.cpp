/*
 * Moves or grows the track selection by one step along the visible tracks. perform maps a command
 * id to a direction and reads Shift from the invoking key press; the direction methods work out a
 * target index from a fresh list of visible ids, and selectAt writes it to the SelectionManager.
 * Nothing is cached between calls, so each step starts from the current order and selection.
 */
#include "Editing/TrackSelectionCommands.h"

#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/TrackDisplayController.h"

#include <algorithm>

TrackSelectionCommands::TrackSelectionCommands (Edit& e, SelectionManager& s) : edit (e), selection (s) {}

void TrackSelectionCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.add (selectPreviousTrackId);
    commands.add (selectNextTrackId);
}

void TrackSelectionCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    if (commandId == selectPreviousTrackId)
        result.setInfo ("Select Previous Track", "Move selection to the previous track", "Edit", 0);
    else if (commandId == selectNextTrackId)
        result.setInfo ("Select Next Track", "Move selection to the next track", "Edit", 0);
}

bool TrackSelectionCommands::handlesCommand (int commandId) const
{
    return commandId == selectPreviousTrackId || commandId == selectNextTrackId;
}

bool TrackSelectionCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    const auto extend = info.keyPress.getModifiers().isShiftDown();
    if (info.commandID == selectNextTrackId)
        selectNextTrack (extend);
    else if (info.commandID == selectPreviousTrackId)
        selectPreviousTrack (extend);
    else
        return false;
    return true;
}

// The index must lie inside visible, as it is not checked here; both callers return early on an
// empty list and clamp.
void TrackSelectionCommands::selectAt (const std::vector<juce::String>& visible, int index, bool extend)
{
    if (extend)
        selection.addTrackToSelection (visible[(size_t) index]);
    else
        selection.setSelection ({visible[(size_t) index]});
}

void TrackSelectionCommands::selectPreviousTrack (bool extend)
{
    const auto visible = edit.getTrackDisplayController().getVisibleTrackIdsInOrder();
    if (visible.empty())
        return;

    // The topmost selected track is the starting point. With A B C D visible and C and D selected,
    // first is at 2 and the target is 1, B.
    const auto first = std::find_if (visible.begin(), visible.end(), [this] (const auto& id) { return selection.isSelected (id); });
    const auto index = first == visible.end() ? 0 : std::max (0, (int) (first - visible.begin()) - 1);
    selectAt (visible, index, extend);
}

void TrackSelectionCommands::selectNextTrack (bool extend)
{
    const auto visible = edit.getTrackDisplayController().getVisibleTrackIdsInOrder();
    if (visible.empty())
        return;

    // Searching backwards finds the lowest selected track. With A B C D visible and B selected,
    // rend - last is 2, so lastIndex is 1 and the target is 2, C; with D selected, 4 is clamped
    // back to 3.
    const auto last = std::find_if (visible.rbegin(), visible.rend(), [this] (const auto& id) { return selection.isSelected (id); });
    const auto lastIndex = last == visible.rend() ? -1 : (int) (visible.rend() - last) - 1;
    const auto index = lastIndex < 0 ? 0 : std::min (lastIndex + 1, (int) visible.size() - 1);
    selectAt (visible, index, extend);
}
