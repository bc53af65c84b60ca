#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class SelectionManager;

/** "Tab To Next Cut", "Tab To Previous Cut", "Go To Start" and "Go To End": move the edit
    cursor to the nearest cut on the selected audio tracks or to an end of the session, or,
    with Shift held on the invoking key, extend the time selection there instead.

    Message thread only.
*/
class CursorCommands
{
public:
    enum CommandIds : int
    {
        tabToNextCutId = 0x220a,
        tabToPreviousCutId = 0x220b,
        goToStartId = 0x220c,
        goToEndId = 0x220d
    };

    CursorCommands (Edit& edit, SelectionManager& selection);

    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** Extends when the invoking key press holds Shift; false for other ids. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;

    //==============================================================================
    /** The nearest cut after the cursor (or, extending, after the selection end, keeping
        its start) on the selected audio tracks; nothing when none has one. */
    void tabToNextCut (bool extend);
    /** The nearest cut before the cursor (or, extending, before the selection start,
        keeping its end). */
    void tabToPreviousCut (bool extend);
    /** The session start timecode (0 when it does not parse). */
    void moveCursorToSessionStart (bool extend);
    /** The end of the last clip (0 without clips). */
    void moveCursorToSessionEnd (bool extend);

private:
    //==============================================================================
    void tabToCut (bool next, bool extend);
    /** Extending selects anchor..target; otherwise the cursor goes to target. Either way the
        view follows. */
    void moveOrExtendTo (int64_t target, int64_t anchor, bool extend);

    Edit& edit;
    SelectionManager& selection;

    JUCE_DECLARE_NON_COPYABLE (CursorCommands)
};
