#pragma once

// The clip command set over a small edit: audio tracks A and B in content view, a cursor
// controller behind the selection manager, a view wide enough for the cursor trims, and
// invocations built the way a key press delivers them.

#include "Editing/ClipEditCommands.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "EditingTestSupport.h"

#include "Model/EditState.h"

namespace editingtest
{
class ClipEditCommandsTest : public EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        selection.setCursorController (&cursor);
        state().setViewWidthPixels (100000.0f);
        state().setSamplesPerPixel (1.0);
    }

    EditState& state() { return edit.getEditState(); }

    bool invoke (int commandId, bool shift = false)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (commandId);
        info.keyPress = juce::KeyPress ('a', shift ? juce::ModifierKeys::shiftModifier : 0, 0);
        return commands.perform (info);
    }

    void selectTracks (std::vector<juce::String> ids) { selection.setSelection (ids); }
    void setTimeSelection (int64_t start, int64_t end) { state().setSelectionRange (start, end); }

    static EditState::SelectedClipEntry bodyOf (const AudioTrack& track, const AudioClip& clip)
    {
        return {clip.getId(), track.getId(), true, false, false};
    }
    static EditState::SelectedClipEntry fadesOf (const AudioTrack& track, const AudioClip& clip, bool in, bool out)
    {
        return {clip.getId(), track.getId(), false, in, out};
    }

    juce::StringArray undoSteps() const { return const_cast<Edit&> (edit).getUndoManager().getUndoDescriptions(); }

    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    ClipEditCommands commands {edit, selection, {}};
    std::shared_ptr<AudioTrack> a, b;
};
} // namespace editingtest
