#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Edit;
class SelectionManager;
class Track;

// Show or hide the clip gain curves of audio tracks (record tracks included): when every
// candidate shows its curve all are hidden, otherwise all are shown. Written to the edit
// state without undo. Message thread only.

/** "Toggle Clip Gain": the selected audio tracks. */
class ToggleClipGainCommand
{
public:
    static constexpr int commandId = 0x2905;

    ToggleClipGainCommand (Edit& edit, SelectionManager& selection);

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** False without a selected audio track, or for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;
    SelectionManager& selection;

    JUCE_DECLARE_NON_COPYABLE (ToggleClipGainCommand)
};

/** "Toggle All Tracks Clip Gain": every audio track of the edit. */
class ToggleAllTracksClipGainCommand
{
public:
    static constexpr int commandId = 0x2906;

    explicit ToggleAllTracksClipGainCommand (Edit& edit);

    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const;
    /** False when the edit has no audio track, or for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE (ToggleAllTracksClipGainCommand)
};
