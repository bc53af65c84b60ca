#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class SelectionManager;
class TrackCommandManager;

/** The "Track" command set: solo and mute of the selected tracks, track heights, folder
    visibility and moving tracks inside their folder. Each command turns into one call on
    the track command manager, the track hierarchy or the track lifecycle service; the
    selected tracks are the visible selected ones, in display order.

    Message thread only.
*/
class TrackCommands
{
public:
    enum CommandIds : int
    {
        toggleSoloSelectionId = 0x2300,
        clearAllSoloId = 0x2301,
        toggleMuteSelectionId = 0x2302,
        increaseSelectedTrackHeightsId = 0x2303,
        decreaseSelectedTrackHeightsId = 0x2304,
        fitAllTracksToViewportId = 0x2305,
        increaseAllTrackHeightsId = 0x2306,
        decreaseAllTrackHeightsId = 0x2307,
        toggleSelectedFoldersVisibilityId = 0x2309,
        moveSelectedTracksUpId = 0x230a,
        moveSelectedTracksDownId = 0x230b
    };

    TrackCommands (Edit& edit, SelectionManager& selection, TrackCommandManager& manager);

    /** Appends the eleven ids in table order. */
    void getAllCommands (juce::Array<juce::CommandID>& commands) const;
    /** Name, description and category "Track" for the set's ids; other ids untouched. */
    void getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const;
    /** Runs the command; false for ids of other sets. */
    bool perform (const juce::ApplicationCommandTarget::InvocationInfo& info);
    bool handlesCommand (int commandId) const;

    //==============================================================================
    void toggleSoloSelection();
    void clearAllSolo();
    void toggleMuteSelection();
    void increaseSelectedTrackHeightsStep();
    void decreaseSelectedTrackHeightsStep();
    void fitAllTracksToViewportHeight();
    void increaseAllTrackHeightsStep();
    void decreaseAllTrackHeightsStep();
    /** Collapses or expands the selected folders and the folders of selected tracks (a
        folder once, whichever way it was named), then selects exactly those folders. */
    void toggleSelectedFoldersVisibility();
    void moveSelectedTracksUpInFolder();
    void moveSelectedTracksDownInFolder();

private:
    //==============================================================================
    bool run (int commandId);

    Edit& edit;
    SelectionManager& selection;
    TrackCommandManager& manager;

    JUCE_DECLARE_NON_COPYABLE (TrackCommands)
};
