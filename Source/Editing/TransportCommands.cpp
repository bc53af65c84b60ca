/*
 * Registers three command ids with JUCE's command system and, when one is invoked, starts or stops
 * the edit's transport or flips a flag in the edit state. Both play commands go through
 * togglePlayPause, which stops a running transport, or else stores a start position, refreshes the
 * automation curves and only then starts playback. The same three ids appear in the listing, the
 * description, the lookup and the dispatch, so a new command has to be added to each.
 */
#include "Editing/TransportCommands.h"

#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Debug/DiagnosticLog.h"
#include "Editing/CursorController.h"
#include "Model/Edit.h"
#include "Platform/DefaultKeyMap.h"

TransportCommands::TransportCommands (Edit& e, CursorController& c) : edit (e), cursor (c) {}

void TransportCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    commands.addArray ({playPauseId, playPauseLoopingId, toggleInsertionFollowsPlaybackId});
}

void TransportCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    switch (commandId)
    {
        case playPauseId:
            result.setInfo ("Play/Pause", "Toggle transport playback", "Transport", 0);
            result.addDefaultKeypress (juce::KeyPress::spaceKey, 0);
            break;
        case toggleInsertionFollowsPlaybackId:
            result.setInfo ("Toggle insertion follows playback", "Toggle whether the playhead follows playback on stop",
                            "Transport", 0);
            break;
        case playPauseLoopingId:
        {
            result.setInfo ("Play/Pause (Looping)", "Toggle transport playback with looping enabled", "Transport", 0);
            // The helper returns a complete KeyPress, so it goes straight into the array;
            // addDefaultKeypress takes a key code and modifiers separately.
            const auto key = platform::toPlatformKeyPress (platform::bindingControl, juce::KeyPress::spaceKey);
            result.defaultKeypresses.add (key);
            break;
        }
        default:
            break;
    }
}

bool TransportCommands::handlesCommand (int commandId) const
{
    return commandId == playPauseId || commandId == toggleInsertionFollowsPlaybackId || commandId == playPauseLoopingId;
}

bool TransportCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    switch (info.commandID)
    {
        // True means that the id was recognised, not that playback changed: togglePlayPause may
        // return early without a transport.
        case playPauseId: togglePlayPause (false); return true;
        case playPauseLoopingId: togglePlayPauseLooping(); return true;
        case toggleInsertionFollowsPlaybackId: toggleInsertionFollowsPlayback(); return true;
        default: return false;
    }
}

void TransportCommands::togglePlayPause (bool looping) const
{
    const auto transport = edit.getTransport();
    if (transport == nullptr)
        return;

    // The looping argument plays no part while the transport runs, so the looping command also
    // stops plain playback instead of switching it to a loop.
    if (transport->playing.load())
    {
        transport->stop();
        return;
    }

    // The position is stored before the refresh and the start, because both depend on it;
    // otherwise playback could begin from the position left by the last run.
    transport->position.store (cursor.onPlayRequested());
    // The curves must be current at the start position before the first block renders.
    edit.getAutomationManager().getRtBridge().refreshAllFromLane();

    const auto& state = edit.getEditState();
    // Only the end of the selection is passed on; the start is the position stored above. With a
    // selection from 48000 to 96000 and a cursor answer of 60000, playback covers 60000 to 96000.
    // The two loop settings are combined here and count only when there is a selection.
    if (const auto selection = state.getSelectionRange())
        transport->playRange (selection->end, looping || state.getIsLooping());
    else
        transport->play();
}

void TransportCommands::toggleInsertionFollowsPlayback()
{
    auto& state = edit.getEditState();
    // Computed once, so that the value written and the value logged agree.
    const bool follows = ! state.getInsertionFollowsPlayback();
    // Its own transaction: joining whatever the last command left open would make one undo
    // take back an unrelated edit with it.
    edit.getUndoManager().beginNewTransaction ("Toggle insertion follows playback");
    state.setInsertionFollowsPlayback (follows, &edit.getUndoManager());
    debug::writeDiagnostic (juce::String ("Insertion follows playback: ") + (follows ? "On" : "Off"));
}
