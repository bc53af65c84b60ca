#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class SelectionManager;

/** "Select Previous Track" and "Select Next Track": move the track selection along the
    visible tracks, or with Shift grow it by the neighbour.

    Message thread only.
*/
class TrackSelectionCommands
{
public:
    enum CommandIds : int
    {
        selectPreviousTrackId = 0x2210,
        selectNextTrackId = 0x2211
    };

    TrackSelectionCommands (Edit& edit, SelectionManager& selection);

    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    /** Name, description and category "Edit" for the two ids; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** Runs the command, extending with Shift held on the invoking key; false for other ids. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;

    /** Selects the track above the first selected visible one (the first visible track
        when none is selected, and stays at the top); extend adds it instead. */
    void selectPreviousTrack (bool extend);
    /** Selects the track below the last selected visible one (the first visible track
        when none is selected, and stays at the bottom); extend adds it instead. */
    void selectNextTrack (bool extend);

private:
    //==============================================================================
    void selectAt (const std::vector<juce::String>& visible, int index, bool extend);

    Edit& edit;
    SelectionManager& selection;

    JUCE_DECLARE_NON_COPYABLE (TrackSelectionCommands)
};
