#pragma once

#include "Model/Edit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class SelectionManager;

/** The keyboard commands that change clips: split, heal, trims to the cursor or the time
    selection, fades to the cursor or from the time selection, moving the cuts around the
    cursor, clearing the selection, deleting what is selected, and moving selected clips in
    time or to the neighbouring audio track.

    Every command reads the selection state afresh, builds one undoable action with copies
    of what it read, opens a transaction named after itself on the edit's undo manager and
    performs the action there. An action that changes nothing leaves no undo step; unmet
    preconditions end a command silently. The set keeps no state between invocations.

    Message thread only.
*/
class ClipEditCommands
{
public:
    enum CommandIds : int
    {
        splitClipsId = 0x2204,
        healClipId = 0x2205,
        trimToSelectionId = 0x2209,
        trimHeadToCursorId = 0x220e,
        trimTailToCursorId = 0x220f,
        movePreviousCutToCursorId = 0x2212,
        moveNextCutToCursorId = 0x2213,
        clearSelectionId = 0x2214,
        addFadeInToCursorId = 0x2216,
        addFadeOutToCursorId = 0x2217,
        moveSelectedClipsRightId = 0x2218,
        moveSelectedClipsLeftId = 0x2219,
        moveSelectionRightByOneFrameId = 0x221a,
        moveSelectionLeftByOneFrameId = 0x221b,
        shrinkSelectionStartByOneFrameId = 0x221e,
        shrinkSelectionEndByOneFrameId = 0x221f,
        moveSelectedClipsUpByOneTrackId = 0x2221,
        moveSelectedClipsDownByOneTrackId = 0x2222,
        applyFadeFromSelectionId = 0x2223
    };

    enum class MoveDirection : int32_t
    {
        Left = 0, ///< towards sample 0
        Right = 1 ///< towards the end of the timeline
    };

    /** Asks the user for a duration; calls onSamples with it in samples, or never. */
    using RequestMoveInput = std::function<void (const juce::String& title, std::function<void (int64_t)> onSamples)>;

    /** The selection manager must hold its cursor controller before a command runs. */
    ClipEditCommands (Edit& edit, SelectionManager& selection, RequestMoveInput requestMoveInput);

    //==============================================================================
    /** The 19 ids, in menu order. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    /** Name, description and category "Edit" for the 19 ids; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** True exactly for the 19 ids. */
    bool handlesCommand (int commandId) const;
    /** Runs the command (the frame steps read Shift from the invoking key press) and
        returns true; false for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** Replaces the prompt that Move Selected Clips Right and Left use (may be empty). */
    void setRequestMoveSelectedClipsInput (RequestMoveInput callback);

    //==============================================================================
    /** With a time selection: cuts its range out of the selected content-view tracks and
        clears the clip and time selections (true even when nothing lay inside; false
        without such tracks). Without one: deletes the selected crossfades, clips and fades,
        each kind its own action in that order, and clears the clip selection; false when
        nothing was selected. NewTransaction opens "Delete Crossfades", "Delete Clips" and
        "Delete Fades" before each; JoinTransaction performs inside the caller's. */
    bool deleteClipsInSelection (Edit::TransactionMode mode);

    //==============================================================================
    /** The samples of one video frame at the project's sample rate and frame rate,
        rounded half away from zero; 0 when either is not positive. */
    int64_t getOneFrameSampleCount() const;
    /** Moves the selection by one frame, or with shift grows the time selection by one. */
    void moveByOneFrame (MoveDirection direction, bool shift);
    /** Moves the selected clips and nudges the selected fades by |amount|; the time
        selection or the cursor follows. A move left stops where the cursor, the selection
        start or the earliest selected clip would pass sample 0. */
    void applyMoveSelectedClipsBySamples (int64_t amount, MoveDirection direction);
    /** Asks for a duration through the prompt, then moves by it; nothing without a prompt.
        An answer that comes after this command set is gone is ignored. */
    void requestMoveSelectedClipsByInput (MoveDirection direction);
    void shrinkSelectionFromStartByOneFrame();
    void shrinkSelectionFromEndByOneFrame();
    /** Moves every selected clip to the neighbouring audio track in hierarchy order, or
        none of them when any would leave the list. */
    void moveSelectedClipsByTrackStep (bool down);

    //==============================================================================
    // The same effect as the commands of the same names.
    void clearSelectedClips();
    void moveSelectedClipsUpByOneTrack() { moveSelectedClipsByTrackStep (false); }
    void moveSelectedClipsDownByOneTrack() { moveSelectedClipsByTrackStep (true); }
    void moveSelectedClipsRightByOneFrame() { moveByOneFrame (MoveDirection::Right, false); }
    void moveSelectedClipsLeftByOneFrame() { moveByOneFrame (MoveDirection::Left, false); }

private:
    //==============================================================================
    std::vector<juce::String> targetTracks() const;
    /** Opens the named transaction and performs the action (the undo manager owns it). */
    bool performNamed (const juce::String& transactionName, juce::UndoableAction* action);

    void splitClips();
    void healClips();
    void trimToSelection();
    void trimToCursor (int32_t side, const juce::String& transactionName);
    void moveCutToCursor (bool previous);
    void addFadeToCursor (bool fadeIn);
    void applyFadeFromSelection();

    void setCursor (int64_t sample);
    void ensureCursorVisible (int64_t sample);

    Edit& edit;
    SelectionManager& selection;
    RequestMoveInput requestMoveInput;
    // A prompt may outlive the command set (the window closes while it is open); its
    // answer checks this first.
    std::shared_ptr<bool> lifetime = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (ClipEditCommands)
};
