#pragma once

#include "Editing/TimelineClipboardPayload.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class Edit;
class SelectionManager;

/** Copy, Cut and Paste of the time selection through the edit's timeline clipboard. Copy
    and cut fill the clipboard from the time selection on the selected tracks (a selection
    that yields nothing leaves the clipboard as it was); cut then hands the removal to the
    callback its owner sets. Paste lays the clipboard onto the tracks from the first
    selected one on, with the copied range start at the edit cursor, as one undo step
    "Paste Timeline Clipboard"; the clipboard keeps its content.

    Message thread only.
*/
class TimelineClipboardCommands
{
public:
    enum CommandIds : int
    {
        copyTimeSelectionId = 0x2224,
        cutTimeSelectionId = 0x2225,
        pasteTimeSelectionId = 0x2226
    };

    TimelineClipboardCommands (Edit& edit, SelectionManager& selection);

    /** Appends the three ids: copy, cut, paste. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    /** Name, description and category "Edit" for the three ids; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** True exactly for the three ids. */
    bool handlesCommand (int commandId) const;
    /** Runs the command and returns true; false for any other id. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);

    /** What a cut calls after filling the clipboard: removes the time selection's content
        (in its own undo transaction). Without one, a cut does nothing at all. */
    void setDeleteTimeSelectionContent (std::function<bool()> callback);

    //==============================================================================
    void copyTimeSelection();
    void cutTimeSelection();
    void pasteTimeSelection();

private:
    //==============================================================================
    std::optional<TimelineClipboardPayload> buildTimelineClipboardPayload() const;

    Edit& edit;
    SelectionManager& selection;
    std::function<bool()> deleteTimeSelectionContent;

    JUCE_DECLARE_NON_COPYABLE (TimelineClipboardCommands)
};
