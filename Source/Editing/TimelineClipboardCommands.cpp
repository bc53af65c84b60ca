/*
 * Carries out copy, cut and paste of the time selection. Copy and cut share one payload builder
 * and put its result in the clipboard service obtained for the edit; paste reads it back from
 * there, so the commands themselves hold no clipboard data. Cut relies on a delete callback that
 * must be set beforehand, and paste runs as an undoable action.
 */
#include "Editing/TimelineClipboardCommands.h"

#include "Editing/ClipCreationActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimelineClipboardBuilder.h"
#include "Editing/TimelineClipboardPastePlanner.h"
#include "Editing/TimelineClipboardService.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <utility>

TimelineClipboardCommands::TimelineClipboardCommands (Edit& e, SelectionManager& s) : edit (e), selection (s) {}

void TimelineClipboardCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.add (copyTimeSelectionId);
    commands.add (cutTimeSelectionId);
    commands.add (pasteTimeSelectionId);
}

void TimelineClipboardCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    if (commandId == copyTimeSelectionId)
        result.setInfo ("Copy Time Selection", "Copy timeline content from the time selection", "Edit", 0);
    else if (commandId == cutTimeSelectionId)
        result.setInfo ("Cut Time Selection", "Cut timeline content from the time selection", "Edit", 0);
    else if (commandId == pasteTimeSelectionId)
        result.setInfo ("Paste Time Selection", "Paste timeline clipboard content at the cursor", "Edit", 0);
}

bool TimelineClipboardCommands::handlesCommand (int commandId) const
{
    return commandId == copyTimeSelectionId || commandId == cutTimeSelectionId || commandId == pasteTimeSelectionId;
}

// True means the id was recognised, not that something happened: a copy without a selection also
// returns true.
bool TimelineClipboardCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        case copyTimeSelectionId:
            copyTimeSelection();
            return true;
        case cutTimeSelectionId:
            cutTimeSelection();
            return true;
        case pasteTimeSelectionId:
            pasteTimeSelection();
            return true;
        default:
            return false;
    }
}

void TimelineClipboardCommands::setDeleteTimeSelectionContent (std::function<bool()> callback)
{
    // Replaces any earlier callback; an empty one turns cut off.
    deleteTimeSelectionContent = std::move (callback);
}

//==============================================================================
std::optional<TimelineClipboardPayload> TimelineClipboardCommands::buildTimelineClipboardPayload() const
{
    const auto range = edit.getEditState().getSelectionRange();
    if (! range.has_value() || range->start == range->end)
        return std::nullopt;

    TimelineClipboardRange clipboardRange {range->start, range->end - range->start, selection.getSelectedTrackIds()};
    // The length test also refuses a reversed range: start 500 and end 300 pass the equality test
    // above but give a length of -200.
    if (clipboardRange.lengthSamples < 1 || clipboardRange.trackIds.empty())
        return std::nullopt;

    return TimelineClipboardBuilder().build (edit, clipboardRange, clipboardRange.trackIds);
}

void TimelineClipboardCommands::copyTimeSelection()
{
    // When there is nothing to copy, the service is not touched and its earlier payload remains
    // available for pasting.
    if (auto payload = buildTimelineClipboardPayload())
        TimelineClipboardService::of (edit).setPayload (std::move (*payload));
}

void TimelineClipboardCommands::cutTimeSelection()
{
    // Tested before the payload is built, so a cut that could not delete leaves the clipboard
    // unchanged too.
    if (deleteTimeSelectionContent == nullptr)
        return;

    auto payload = buildTimelineClipboardPayload();
    if (! payload.has_value())
        return;

    // The payload must be built and stored before the delete, which takes away the content it is
    // read from. The callback's result is not used, so the clipboard keeps the payload even if the
    // delete reports false.
    TimelineClipboardService::of (edit).setPayload (std::move (*payload));
    deleteTimeSelectionContent();
}

void TimelineClipboardCommands::pasteTimeSelection()
{
    const auto* payload = TimelineClipboardService::of (edit).getPayload();
    if (payload == nullptr || ! payload->isValid())
        return;

    auto destinations =
        TimelineClipboardPastePlanner().resolveDestinationTrackIds (edit, *payload, selection.getSelectedTrackIds());
    // Leaving here, before a transaction is opened, keeps a paste without destinations out of the
    // undo history.
    if (destinations.empty())
        return;

    auto& undoManager = edit.getUndoManager();
    // Without a new transaction the paste would join the previous one, and a single undo would
    // revert both.
    undoManager.beginNewTransaction ("Paste Timeline Clipboard");
    // The undo manager takes ownership of the action, so it is not deleted here. The cursor is
    // read now and handed over as the paste position.
    undoManager.perform (new PasteTimelineClipboardAction (edit, std::move (destinations), *payload,
                                                           edit.getEditState().getCursorSample()));
}
