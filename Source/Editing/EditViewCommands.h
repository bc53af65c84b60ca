#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

class Edit;

/** The "Edit" set's view commands: zoom, wheel scrolling, centring the view on the time
    selection, the edit-tool toggle, undo and redo, and two debug hooks of the shell.
    View changes are written to the edit state without undo.

    Message thread only.
*/
class EditViewCommands
{
public:
    enum CommandIds : int
    {
        zoomInId = 0x2200,
        zoomOutId = 0x2201,
        scrollViewId = 0x2202,
        toggleDebugWatchId = 0x2203,
        undoId = 0x2207,
        redoId = 0x2208,
        toggleSelectionEditToolId = 0x2215,
        centerViewOnSelectionEndId = 0x221c,
        centerViewOnSelectionStartId = 0x221d,
        debugLogAudioGraphId = 0x2220
    };

    /** Either callback may be empty. */
    EditViewCommands (Edit& edit, std::function<void()> toggleDebugWatch, std::function<void()> logAudioGraph);

    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** True for the set's ids except Scroll View, which works only from the wheel. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;
    /** Scroll View by delta view widths: true for Scroll View, false for any other id. */
    bool handleWheelCommand (int commandId, float delta);

    //==============================================================================
    /** One zoom step in (negative factor) or out, centred on the cursor, or on the time
        selection's edge that the view anchor names. */
    void zoom (float factor);
    /** Shifts the view by round(delta x width) samples, never left of 0, keeping its width. */
    void scrollView (float delta);
    void centerViewOnSelectionStart();
    void centerViewOnSelectionEnd();
    /** Centres the view on the sample, keeping its width; nothing for a negative sample. */
    void centerViewOnSample (int64_t sample);
    /** "timeSelection" becomes "objectSelection"; anything else becomes "timeSelection". */
    void toggleSelectionEditTool();
    void debugLogAudioGraph();
    /** Undo and Redo: a refused step leaves the history and the edit as they were; its
        reason is getLastUndoRefusal. */
    void undo();
    void redo();
    /** Why the last Undo or Redo was refused; empty after one that ran or found nothing. */
    juce::String getLastUndoRefusal() const;

private:
    //==============================================================================
    void centerViewOnSelectionEdge (bool end);

    Edit& edit;
    std::function<void()> toggleDebugWatch;
    std::function<void()> logAudioGraph;

    JUCE_DECLARE_NON_COPYABLE (EditViewCommands)
};
