/*
 * Lists, describes and runs the clip-edit commands. A constant table supplies ids and texts, and
 * the switch in perform sends an id to its method. The edit methods here share one path: they read
 * target tracks from the selection manager and the cursor or time range from the edit state,
 * return early when something needed is absent, then hand a new action to performNamed, which
 * opens a transaction and lets the edit's undo manager run it. Clearing the selection skips that
 * path and writes to the edit state directly. The two cursor helpers at the end serve the move
 * commands.
 */
#include "Editing/ClipEditCommands.h"

#include "Editing/ClipFadeTrimActions.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/CursorController.h"
#include "Editing/FadeCrossfadeActions.h"
#include "Editing/SelectionFadeResolvers.h"
#include "Editing/SelectionManager.h"
#include "Editing/SetFadeToCursorAction.h"
#include "Model/EditState.h"

#include <algorithm>
#include <array>

namespace
{
// One row of the command table. Listing, describing and recognising a command read these rows, but
// perform has its own switch, so a new command needs both: with a row and no case, handlesCommand
// would say true and perform false.
struct ClipEditCommandText
{
    int id;
    const char* name;
    const char* description;
};

// In the order getAllCommands lists them.
constexpr std::array<ClipEditCommandText, 19> clipEditCommandTexts {{
    {ClipEditCommands::splitClipsId, "Split Clips", "Split clips at the cursor or selection range"},
    {ClipEditCommands::healClipId, "Heal Clip", "Merge clips at the cursor or selection range"},
    {ClipEditCommands::trimToSelectionId, "Trim To Selection", "Trim clips to the selection range"},
    {ClipEditCommands::trimHeadToCursorId, "Trim Head To Cursor", "Trim clip starts to the cursor"},
    {ClipEditCommands::trimTailToCursorId, "Trim Tail To Cursor", "Trim clip ends to the cursor"},
    {ClipEditCommands::addFadeInToCursorId, "Add Fade In To Cursor", "Set fade-in from clip start to cursor"},
    {ClipEditCommands::addFadeOutToCursorId, "Add Fade Out To Cursor", "Set fade-out from cursor to clip end"},
    {ClipEditCommands::applyFadeFromSelectionId, "Apply Fade From Selection",
     "Apply fades or crossfades from the time selection"},
    {ClipEditCommands::movePreviousCutToCursorId, "Move Previous Cut To Cursor", "Move the previous cut to the cursor"},
    {ClipEditCommands::moveNextCutToCursorId, "Move Next Cut To Cursor", "Move the next cut to the cursor"},
    {ClipEditCommands::clearSelectionId, "Clear Selection", "Clear selected objects and time selection"},
    {ClipEditCommands::moveSelectedClipsRightId, "Move Selected Clips Right",
     "Move selected clips right by typed duration"},
    {ClipEditCommands::moveSelectedClipsLeftId, "Move Selected Clips Left",
     "Move selected clips left by typed duration"},
    {ClipEditCommands::moveSelectionRightByOneFrameId, "Move Selection Right By 1 Frame",
     "Move cursor, selection, and selected clips right by one frame"},
    {ClipEditCommands::moveSelectionLeftByOneFrameId, "Move Selection Left By 1 Frame",
     "Move cursor, selection, and selected clips left by one frame"},
    {ClipEditCommands::moveSelectedClipsUpByOneTrackId, "Move Selected Clips Up By 1 Track",
     "Move selected clips to the track above"},
    {ClipEditCommands::moveSelectedClipsDownByOneTrackId, "Move Selected Clips Down By 1 Track",
     "Move selected clips to the track below"},
    {ClipEditCommands::shrinkSelectionStartByOneFrameId, "Shrink Selection Start By 1 Frame",
     "Move selection start right by one frame"},
    {ClipEditCommands::shrinkSelectionEndByOneFrameId, "Shrink Selection End By 1 Frame",
     "Move selection end left by one frame"},
}};

// Searches the rows in order. The result points into the constant table, so it stays valid for the
// program's life; it is nullptr when no row has the id.
const ClipEditCommandText* findClipEditCommandText (int id)
{
    const auto it = std::find_if (clipEditCommandTexts.begin(), clipEditCommandTexts.end(),
                                  [id] (const auto& text) { return text.id == id; });
    return it == clipEditCommandTexts.end() ? nullptr : &*it;
}
} // namespace

// The edit and the selection manager are held by reference and must outlive this object. The
// callback may be empty; requestMoveSelectedClipsByInput checks it before use.
ClipEditCommands::ClipEditCommands (Edit& e, SelectionManager& s, RequestMoveInput callback)
    : edit (e), selection (s), requestMoveInput (std::move (callback))
{
}

//==============================================================================
void ClipEditCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    // Adds to whatever the array already holds; it is not cleared first.
    for (const auto& text : clipEditCommandTexts)
        commands.add (text.id);
}

void ClipEditCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    // The flags are 0, so a command is not shown as disabled while its preconditions are unmet: it
    // can still be invoked and then does nothing.
    if (const auto* text = findClipEditCommandText (commandId))
        result.setInfo (text->name, text->description, "Edit", 0);
}

bool ClipEditCommands::handlesCommand (int commandId) const
{
    return findClipEditCommandText (commandId) != nullptr;
}

bool ClipEditCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // An invocation that carries no key press has no modifiers, so Shift counts as up and the
    // frame steps move instead of growing the time selection.
    const auto shift = info.keyPress.getModifiers().isShiftDown();

    switch (info.commandID)
    {
        case splitClipsId:
            splitClips();
            break;
        case healClipId:
            healClips();
            break;
        case trimToSelectionId:
            trimToSelection();
            break;
        case trimHeadToCursorId:
            // The header takes the side as int32_t and does not name TrimToCursorAction, so the
            // enum is cast here and cast back in trimToCursor.
            trimToCursor ((int32_t) TrimToCursorAction::TrimSide::Head, "Trim Head To Cursor");
            break;
        case trimTailToCursorId:
            trimToCursor ((int32_t) TrimToCursorAction::TrimSide::Tail, "Trim Tail To Cursor");
            break;
        case movePreviousCutToCursorId:
            moveCutToCursor (true);
            break;
        case moveNextCutToCursorId:
            moveCutToCursor (false);
            break;
        case clearSelectionId:
            clearSelectedClips();
            break;
        case addFadeInToCursorId:
            addFadeToCursor (true);
            break;
        case addFadeOutToCursorId:
            addFadeToCursor (false);
            break;
        case applyFadeFromSelectionId:
            applyFadeFromSelection();
            break;
        case moveSelectedClipsRightId:
            requestMoveSelectedClipsByInput (MoveDirection::Right);
            break;
        case moveSelectedClipsLeftId:
            requestMoveSelectedClipsByInput (MoveDirection::Left);
            break;
        case moveSelectionRightByOneFrameId:
            moveByOneFrame (MoveDirection::Right, shift);
            break;
        case moveSelectionLeftByOneFrameId:
            moveByOneFrame (MoveDirection::Left, shift);
            break;
        case shrinkSelectionStartByOneFrameId:
            shrinkSelectionFromStartByOneFrame();
            break;
        case shrinkSelectionEndByOneFrameId:
            shrinkSelectionFromEndByOneFrame();
            break;
        case moveSelectedClipsUpByOneTrackId:
            moveSelectedClipsByTrackStep (false);
            break;
        case moveSelectedClipsDownByOneTrackId:
            moveSelectedClipsByTrackStep (true);
            break;
        default:
            return false;
    }
    // True means that the id was known, not that something changed: a method that returned early
    // also ends here.
    return true;
}

void ClipEditCommands::setRequestMoveSelectedClipsInput (RequestMoveInput callback)
{
    // Takes effect at the next request; a prompt that is already open keeps the answer function it
    // was given.
    requestMoveInput = std::move (callback);
}

//==============================================================================
std::vector<juce::String> ClipEditCommands::targetTracks() const
{
    return selection.getSelectedContentViewTrackIds();
}

bool ClipEditCommands::performNamed (const juce::String& transactionName, juce::UndoableAction* action)
{
    auto& undoManager = edit.getUndoManager();
    // Without a new transaction the undo manager would add the action to the previous one, and a
    // single undo would revert both.
    undoManager.beginNewTransaction (transactionName);
    // False when the action reports failure. The manager takes ownership in either case, so
    // callers must not touch the action after this call.
    return undoManager.perform (action);
}

void ClipEditCommands::splitClips()
{
    auto tracks = targetTracks();
    if (tracks.empty())
        return;

    // A range 1000 to 5000 gives cuts at 1000 and 5000, a range 1000 to 1000 gives the single cut
    // 1000, and without a range the cursor is the one cut.
    std::vector<int64_t> positions;
    if (const auto range = edit.getEditState().getSelectionRange())
    {
        positions.push_back (range->start);
        if (range->end != range->start)
            positions.push_back (range->end);
    }
    else
    {
        positions.push_back (edit.getEditState().getCursorSample());
    }

    performNamed ("Split Clips", new SplitClipsAction (edit, std::move (tracks), std::move (positions)));
}

void ClipEditCommands::healClips()
{
    auto tracks = targetTracks();
    if (tracks.empty())
        return;

    const auto cursor = edit.getEditState().getCursorSample();
    // Without a time selection both ends are the cursor: at 4800 the action gets the zero-length
    // range 4800 to 4800.
    const auto range = edit.getEditState().getSelectionRange().value_or (SelectionRange {cursor, cursor});
    // The undo step names what it did to several clips, unlike the command.
    performNamed ("Heal Clips", new HealClipsAction (edit, std::move (tracks), range.start, range.end));
}

void ClipEditCommands::trimToSelection()
{
    auto tracks = targetTracks();
    const auto range = edit.getEditState().getSelectionRange();
    // There is no fallback to the cursor here, unlike split and heal: without a range the command
    // ends.
    if (tracks.empty() || ! range.has_value())
        return;

    performNamed ("Trim To Selection", new TrimToSelectionAction (edit, std::move (tracks), range->start, range->end));
}

void ClipEditCommands::trimToCursor (int32_t side, const juce::String& transactionName)
{
    auto tracks = targetTracks();
    if (tracks.empty())
        return;

    // The last argument is true for the plain trims and false for the two trims in
    // moveCutToCursor.
    performNamed (transactionName,
                  new TrimToCursorAction (edit, std::move (tracks), edit.getEditState().getCursorSample(),
                                          (TrimToCursorAction::TrimSide) side, true));
}

void ClipEditCommands::moveCutToCursor (bool previous)
{
    // The list is const and copied into both actions; moving it into the first would leave the
    // second without tracks.
    const auto tracks = targetTracks();
    if (tracks.empty())
        return;

    // Two undo steps, both performed whatever the first achieved: the first trim brings
    // the clip under the cursor to it, the second pulls its neighbour up to the same cut.
    const auto cursor = edit.getEditState().getCursorSample();
    using Side = TrimToCursorAction::TrimSide;
    // The order depends on which side of the cursor the cut lies. With the previous cut at 4000
    // and the cursor at 5000, Head first takes the later clip's start to 5000, then Tail brings
    // the earlier clip's end there. For the next cut the two are swapped.
    const auto first = previous ? Side::Head : Side::Tail;
    const auto second = previous ? Side::Tail : Side::Head;
    // The undo steps carry the names of the plain trims, not of the cut move.
    const auto nameOf = [] (Side side) { return side == Side::Head ? "Trim Head To Cursor" : "Trim Tail To Cursor"; };

    performNamed (nameOf (first), new TrimToCursorAction (edit, tracks, cursor, first, false));
    performNamed (nameOf (second), new TrimToCursorAction (edit, tracks, cursor, second, false));
}

void ClipEditCommands::addFadeToCursor (bool fadeIn)
{
    auto tracks = targetTracks();
    if (tracks.empty())
        return;

    const auto side = fadeIn ? SetFadeToCursorAction::FadeSide::In : SetFadeToCursorAction::FadeSide::Out;
    performNamed (fadeIn ? "Add Fade In To Cursor" : "Add Fade Out To Cursor",
                  new SetFadeToCursorAction (edit, std::move (tracks), edit.getEditState().getCursorSample(), side));
}

void ClipEditCommands::applyFadeFromSelection()
{
    auto tracks = targetTracks();
    const auto range = edit.getEditState().getSelectionRange();
    // A range with equal ends has no length to make a fade from, so it counts as no range.
    if (tracks.empty() || ! range.has_value() || range->start == range->end)
        return;

    // Must run before the track list is moved into the action below.
    auto requests = resolveSelectionFades (edit, tracks, *range);
    if (requests.empty())
        return;

    // A fade on one track and a crossfade on another is no clear intent: change nothing.
    const auto kind = requests.front().kind;
    // The first request sets the kind to match, which is why the empty case has to return earlier.
    if (std::any_of (requests.begin(), requests.end(), [kind] (const auto& r) { return r.kind != kind; }))
        return;

    performNamed ("Apply Fade From Selection",
                  new ApplyFadeFromSelectionAction (edit, std::move (tracks), std::move (requests)));
}

void ClipEditCommands::clearSelectedClips()
{
    // Selection state is changed without an action, so clearing adds no undo step.
    auto& state = edit.getEditState();
    state.clearSelectedClips();
    state.clearSelectionRange();
}

//==============================================================================
void ClipEditCommands::setCursor (int64_t sample)
{
    // The controller takes precedence; the edit state is written directly only when the selection
    // manager has none.
    if (auto* cursor = selection.getCursorController())
        cursor->setCursorSample (sample);
    else
        edit.getEditState().setCursorSample (sample);
}

void ClipEditCommands::ensureCursorVisible (int64_t sample)
{
    // Without a controller nothing is scrolled and the cursor value is unaffected.
    if (auto* cursor = selection.getCursorController())
        cursor->ensureCursorVisible (sample);
}
