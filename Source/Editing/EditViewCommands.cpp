/*
 * Lists, describes and runs the set's commands, and does the view arithmetic for scrolling and
 * centring in samples. perform serves the key commands and handleWheelCommand the wheel. The view
 * is kept in the edit state, so each scroll or centring starts from what is stored there. Centring
 * by command also stores which selection edge it used, and a later zoom takes that edge as its
 * anchor.
 */
#include "Editing/EditViewCommands.h"

#include "Model/Edit.h"

#include <algorithm>
#include <cmath>

EditViewCommands::EditViewCommands (Edit& e, std::function<void()> debugWatch, std::function<void()> audioGraph)
    : edit (e), toggleDebugWatch (std::move (debugWatch)), logAudioGraph (std::move (audioGraph))
{
}

// A new id has to be added here and in the switches of getCommandInfo, handlesCommand and perform;
// the four lists are kept by hand.
void EditViewCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.addArray ({zoomInId, zoomOutId, scrollViewId, centerViewOnSelectionEndId, centerViewOnSelectionStartId,
                        toggleSelectionEditToolId, toggleDebugWatchId, debugLogAudioGraphId, undoId, redoId});
}

void EditViewCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    // The flags value 0 means enabled and not ticked in JUCE, so Undo and Redo are offered even
    // with an empty history.
    const auto set = [&result] (const char* name, const char* description)
    { result.setInfo (name, description, "Edit", 0); };

    switch (commandId)
    {
        case zoomInId: set ("Zoom In", "Zoom into the timeline"); break;
        case zoomOutId: set ("Zoom Out", "Zoom out of the timeline"); break;
        case scrollViewId: set ("Scroll View", "Scroll the timeline view"); break;
        case toggleDebugWatchId: set ("Toggle Debug Watch", "Show or hide the debug watch window"); break;
        case undoId: set ("Undo", "Undo the last action"); break;
        case redoId: set ("Redo", "Redo the last undone action"); break;
        case toggleSelectionEditToolId:
            set ("Toggle Selection Edit Tool", "Toggle between object and time selection tools");
            break;
        case centerViewOnSelectionEndId: set ("Center View On Selection End", "Center the view on the selection end"); break;
        case centerViewOnSelectionStartId:
            set ("Center View On Selection Start", "Center the view on the selection start");
            break;
        case debugLogAudioGraphId: set ("Debug Log Audio Graph", "Log the current audio graph as mermaid"); break;
        default: break;
    }
}

// Scroll View counts as handled here although perform turns it down, since handleWheelCommand
// serves it.
bool EditViewCommands::handlesCommand (int commandId) const
{
    switch (commandId)
    {
        case zoomInId:
        case zoomOutId:
        case scrollViewId:
        case toggleDebugWatchId:
        case undoId:
        case redoId:
        case toggleSelectionEditToolId:
        case centerViewOnSelectionEndId:
        case centerViewOnSelectionStartId:
        case debugLogAudioGraphId: return true;
        default: return false;
    }
}

bool EditViewCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        case zoomInId: zoom (-0.1f); return true;
        case zoomOutId: zoom (0.1f); return true;
        case toggleDebugWatchId:
            if (toggleDebugWatch)
                toggleDebugWatch();
            return true;
        case undoId: undo(); return true;
        case redoId: redo(); return true;
        case toggleSelectionEditToolId: toggleSelectionEditTool(); return true;
        case centerViewOnSelectionEndId: centerViewOnSelectionEnd(); return true;
        case centerViewOnSelectionStartId: centerViewOnSelectionStart(); return true;
        case debugLogAudioGraphId: debugLogAudioGraph(); return true;
        default: return false; // Scroll View included: it has no key form
    }
}

bool EditViewCommands::handleWheelCommand (int commandId, float delta)
{
    if (commandId != scrollViewId)
        return false;

    scrollView (delta);
    return true;
}

void EditViewCommands::zoom (float factor)
{
    auto& state = edit.getEditState();
    // The cursor is the anchor unless there is a selection and the stored view anchor names one of
    // its edges. With the cursor at 500, a selection of 2000 to 3000 and SelectionEnd stored, the
    // anchor is 3000; with None stored it stays 500.
    auto anchor = state.getCursorSample();
    if (const auto selection = state.getSelectionRange())
    {
        const auto viewAnchor = state.getTimeSelectionViewAnchor();
        if (viewAnchor == EditState::TimeSelectionViewAnchor::SelectionEnd)
            anchor = selection->end;
        else if (viewAnchor == EditState::TimeSelectionViewAnchor::SelectionStart)
            anchor = selection->start;
    }
    state.zoom (factor, anchor);
}

void EditViewCommands::scrollView (float delta)
{
    auto& state = edit.getEditState();
    const auto viewStart = state.getViewStartSample();
    const auto width = state.getViewEndSample() - viewStart;
    // An empty or inverted view has no width to scale by and is left as it is.
    if (width <= 0)
        return;

    // A view of 1000 to 5000 has width 4000, so delta 0.25 shifts it by 1000, to 2000 to 6000.
    // Delta -0.5 would start it at -1000, so it becomes 0 to 4000; the end is computed from the
    // clamped start, which keeps the width.
    const auto shift = (int64_t) std::llround ((double) delta * (double) width);
    const auto newStart = std::max<int64_t> (0, viewStart + shift);
    state.setViewRange (newStart, newStart + width);
}

void EditViewCommands::centerViewOnSelectionStart() { centerViewOnSelectionEdge (false); }

void EditViewCommands::centerViewOnSelectionEnd() { centerViewOnSelectionEdge (true); }

// Shared by both centring commands. Without a selection it centres on the cursor and resets the
// anchor, so that a later selection does not inherit an edge chosen for an earlier one.
void EditViewCommands::centerViewOnSelectionEdge (bool end)
{
    auto& state = edit.getEditState();
    int64_t target = state.getCursorSample();
    if (const auto selection = state.getSelectionRange())
    {
        state.setTimeSelectionViewAnchor (end ? EditState::TimeSelectionViewAnchor::SelectionEnd
                                              : EditState::TimeSelectionViewAnchor::SelectionStart);
        target = end ? selection->end : selection->start;
    }
    else
    {
        state.setTimeSelectionViewAnchor (EditState::TimeSelectionViewAnchor::None);
    }

    centerViewOnSample (target);
}

void EditViewCommands::centerViewOnSample (int64_t sample)
{
    if (sample < 0)
        return;

    auto& state = edit.getEditState();
    const auto viewStart = state.getViewStartSample();
    const auto width = state.getViewEndSample() - viewStart;
    if (width <= 0)
        return;

    // With a width of 4000, sample 10000 gives 8000 to 12000. Sample 500 would start the view at
    // -1500, so it becomes 0 to 4000 and the sample lies left of the centre.
    const auto start = std::max<int64_t> (0, sample - width / 2);
    state.setViewRange (start, start + width);
}

void EditViewCommands::toggleSelectionEditTool()
{
    auto& state = edit.getEditState();
    state.setSelectedEditTool (state.getSelectedEditTool() == EditState::kTimeSelectionToolId
                                   ? EditState::kObjectSelectionToolId
                                   : EditState::kTimeSelectionToolId);
}

void EditViewCommands::debugLogAudioGraph()
{
    if (logAudioGraph)
        logAudioGraph();
}

void EditViewCommands::undo() { edit.getUndoManager().undo(); }

void EditViewCommands::redo() { edit.getUndoManager().redo(); }

juce::String EditViewCommands::getLastUndoRefusal() const { return edit.getUndoManager().getLastRefusal(); }
