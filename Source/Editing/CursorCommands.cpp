/*
 * Turns four command ids into moves of the edit cursor or of the time selection. The invocation's
 * Shift state picks between the two, and each command then computes one target sample. The cut
 * commands search the selected audio tracks for it, while the start and end commands read it from
 * the edit. Both paths finish through the selection manager, which also supplies the cursor
 * controller; that pointer may be null, and then the view does not follow.
 */
#include "Editing/CursorCommands.h"

#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Editing/TimelineQueries.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"

#include <algorithm>
#include <unordered_set>

CursorCommands::CursorCommands (Edit& e, SelectionManager& s) : edit (e), selection (s) {}

void CursorCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.addArray ({tabToNextCutId, tabToPreviousCutId, goToStartId, goToEndId});
}

void CursorCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    switch (commandId)
    {
        case tabToNextCutId: result.setInfo ("Tab To Next Cut", "Move cursor to the next cut", "Edit", 0); break;
        case tabToPreviousCutId:
            result.setInfo ("Tab To Previous Cut", "Move cursor to the previous cut", "Edit", 0);
            break;
        case goToStartId: result.setInfo ("Go To Start", "Move cursor to the start of the session", "Edit", 0); break;
        case goToEndId: result.setInfo ("Go To End", "Move cursor to the end of the session", "Edit", 0); break;
        default: break;
    }
}

bool CursorCommands::handlesCommand (int commandId) const
{
    // A range test, so the four ids must stay contiguous and in this order, 0x220a to 0x220d; an
    // id added outside that span would be refused here.
    return commandId >= tabToNextCutId && commandId <= goToEndId;
}

bool CursorCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // An invocation without a key press, such as one from a menu item, carries no modifiers and so
    // moves instead of extending.
    const bool extend = info.keyPress.getModifiers().isShiftDown();
    switch (info.commandID)
    {
        case tabToNextCutId: tabToNextCut (extend); return true;
        case tabToPreviousCutId: tabToPreviousCut (extend); return true;
        case goToStartId: moveCursorToSessionStart (extend); return true;
        case goToEndId: moveCursorToSessionEnd (extend); return true;
        default: return false;
    }
}

void CursorCommands::tabToNextCut (bool extend) { tabToCut (true, extend); }

void CursorCommands::tabToPreviousCut (bool extend) { tabToCut (false, extend); }

void CursorCommands::tabToCut (bool next, bool extend)
{
    const auto selectedIds = selection.getSelectedTrackIds();
    // With no track selected there is nothing to search, yet perform still reports the command as
    // handled.
    if (selectedIds.empty())
        return;

    const auto cursorSample = edit.getEditState().getCursorSample();
    // Without an existing range, extending also starts here, so the first extension runs from the
    // cursor to the cut.
    auto from = cursorSample;
    auto anchor = cursorSample;
    if (extend)
    {
        if (const auto range = selection.getSelectionRangeSamples())
        {
            // Extending moves the selection's far edge and keeps the other one.
            from = next ? range->second : range->first;
            // With 100..500 selected, a next cut at 700 gives 100..700. A previous cut at 40 is
            // searched from 100 and gives 40..500.
            anchor = next ? range->first : range->second;
        }
    }

    const auto timelineEnd = TimelineQueries::getTimelineEndSample (edit);
    const std::unordered_set<juce::String> selected (selectedIds.begin(), selectedIds.end());

    std::optional<int64_t> cut;
    for (const auto& track : edit.getTracks())
    {
        const auto* audio = dynamic_cast<const AudioTrack*> (track.get());
        if (audio == nullptr || selected.count (track->getId()) == 0)
            continue;

        const auto found = next ? TimelineQueries::findNextCutOnTrack (edit, *audio, from, timelineEnd, true)
                                : TimelineQueries::findPreviousCutOnTrack (edit, *audio, from, timelineEnd, true);
        // Keeps the cut closest to the starting point across tracks: of 700 and 900 the next
        // search keeps 700, of 40 and 90 the previous search keeps 90.
        if (found.has_value() && (! cut.has_value() || (next ? *found < *cut : *found > *cut)))
            cut = found;
    }

    if (! cut.has_value())
        return;

    auto* cursor = selection.getCursorController();
    if (extend)
    {
        selection.setSelectionRangeFromCommand (anchor, *cut);
        // Shows the earlier end of the new range, whichever way it was extended.
        if (cursor != nullptr)
            cursor->ensureCursorVisible (std::min (*cut, anchor));
        return;
    }

    if (cursor != nullptr)
    {
        cursor->setCursorSample (*cut);
        cursor->ensureCursorVisible (*cut);
    }
    selection.collapseSelectionToSample (*cut);
}

void CursorCommands::moveCursorToSessionStart (bool extend)
{
    const auto& state = edit.getEditState();
    moveOrExtendTo (state.getSessionStartSample().value_or (0), state.getCursorSample(), extend);
}

void CursorCommands::moveCursorToSessionEnd (bool extend)
{
    moveOrExtendTo (TimelineQueries::getTimelineEndSample (edit), edit.getEditState().getCursorSample(), extend);
}

// Extending anchors at the cursor passed in, not at the far edge of an existing range as tabToCut
// does: with the cursor at 300 and a target of 900, the selection becomes 300..900 whatever was
// selected before.
void CursorCommands::moveOrExtendTo (int64_t target, int64_t anchor, bool extend)
{
    auto* cursor = selection.getCursorController();
    if (extend)
    {
        selection.setSelectionRangeFromCommand (anchor, target);
        if (cursor != nullptr)
            cursor->ensureCursorVisible (std::min (target, anchor));
        return;
    }

    if (cursor != nullptr)
        cursor->ensureCursorVisible (target);
    selection.collapseSelectionToSample (target);
}
