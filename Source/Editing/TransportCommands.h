#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CursorController;
class Edit;

/** "Play/Pause", "Play/Pause (Looping)" and "Toggle insertion follows playback": start and
    stop the edit's shared transport from the edit cursor.

    Message thread only; the transport's fields are atomics that the device callback reads
    while they change, so they are written in a fixed order.
*/
class TransportCommands
{
public:
    enum CommandIds : int
    {
        playPauseId = 0x2000,
        toggleInsertionFollowsPlaybackId = 0x2001,
        playPauseLoopingId = 0x2002
    };

    TransportCommands (Edit& edit, CursorController& cursor);

    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    /** Category "Transport"; adds space to Play/Pause and Ctrl+Space to the looping form. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;

    //==============================================================================
    /** Stops a playing transport at the position reached; otherwise plays from the cursor,
        ranged to the end of the time selection when there is one (looping when asked or
        when the edit loops). Nothing without a transport. */
    void togglePlayPause (bool looping) const;
    void togglePlayPauseLooping() const { togglePlayPause (true); }
    /** Flips the flag in a transaction of its own, so that one undo takes back exactly
        this change, and logs the new state. */
    void toggleInsertionFollowsPlayback();

private:
    Edit& edit;
    CursorController& cursor;

    JUCE_DECLARE_NON_COPYABLE (TransportCommands)
};
