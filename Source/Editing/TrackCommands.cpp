/*
 * Publishes a fixed set of track commands to JUCE's command system and turns each invocation into
 * a call on the track command manager, the track hierarchy or the track lifecycle service. A
 * static table supplies ids and texts for listing, describing and recognising commands, while a
 * separate switch picks the action, so a new command needs an entry in both. Apart from the
 * references it is given, the class keeps no state: the selection is read afresh each time a
 * command needs it. Toggling folder visibility is the one command that also changes the selection.
 */
#include "Editing/TrackCommands.h"

#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TrackRules.h"

#include <algorithm>
#include <unordered_set>

namespace trackcommands_detail
{
struct CommandText
{
    int id;
    const char* name;
    const char* description;
};

// The order here is the order in which the ids are reported. An entry without a matching case in
// run() would be listed and recognised, yet perform() would return false for it.
constexpr CommandText commandTexts[] = {
    {TrackCommands::toggleSoloSelectionId, "Toggle Solo Selection", "Toggle solo for the selected tracks"},
    {TrackCommands::clearAllSoloId, "Clear All Solo", "Clear solo state for all tracks"},
    {TrackCommands::toggleMuteSelectionId, "Toggle Mute Selection", "Toggle mute for the selected tracks"},
    {TrackCommands::increaseSelectedTrackHeightsId, "Increase Selected Track Heights",
     "Increase selected tracks to the next keyboard size step"},
    {TrackCommands::decreaseSelectedTrackHeightsId, "Decrease Selected Track Heights",
     "Decrease selected tracks to the previous keyboard size step"},
    {TrackCommands::fitAllTracksToViewportId, "Fit All Tracks To Viewport",
     "Resize all tracks to fit the track viewport height"},
    {TrackCommands::increaseAllTrackHeightsId, "Increase All Track Heights",
     "Increase all tracks to the next keyboard size step"},
    {TrackCommands::decreaseAllTrackHeightsId, "Decrease All Track Heights",
     "Decrease all tracks to the previous keyboard size step"},
    {TrackCommands::toggleSelectedFoldersVisibilityId, "Toggle Selected Folders Visibility",
     "Toggle expanded/collapsed visibility on selected folders"},
    {TrackCommands::moveSelectedTracksUpId, "Move Selected Tracks Up",
     "Move selected tracks up inside their containing folder"},
    {TrackCommands::moveSelectedTracksDownId, "Move Selected Tracks Down",
     "Move selected tracks down inside their containing folder"},
};

// Searches by id because ids are not table positions: 0x2309 is nine above the first id but sits
// at index 8. The result points into the static table, so it stays valid and must not be deleted;
// an id outside the set gives nullptr.
const CommandText* findText (int id)
{
    for (const auto& text : commandTexts)
        if (text.id == id)
            return &text;
    return nullptr;
}
} // namespace trackcommands_detail

// Only references are stored, so all three objects must outlive this one.
TrackCommands::TrackCommands (Edit& e, SelectionManager& s, TrackCommandManager& m) : edit (e), selection (s), manager (m)
{
}

void TrackCommands::getAllCommands (juce::Array<juce::CommandID>& commands) const
{
    for (const auto& text : trackcommands_detail::commandTexts)
        commands.add (text.id);
}

void TrackCommands::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& result) const
{
    if (const auto* text = trackcommands_detail::findText (commandId))
        result.setInfo (text->name, text->description, "Track", 0);
}

bool TrackCommands::handlesCommand (int commandId) const { return trackcommands_detail::findText (commandId) != nullptr; }

bool TrackCommands::perform (const juce::ApplicationCommandTarget::InvocationInfo& info) { return run (info.commandID); }

// True means the id belongs to this set, not that anything changed: a toggle with an empty
// selection still returns true.
bool TrackCommands::run (int commandId)
{
    switch (commandId)
    {
        case toggleSoloSelectionId: toggleSoloSelection(); return true;
        case clearAllSoloId: clearAllSolo(); return true;
        case toggleMuteSelectionId: toggleMuteSelection(); return true;
        case increaseSelectedTrackHeightsId: increaseSelectedTrackHeightsStep(); return true;
        case decreaseSelectedTrackHeightsId: decreaseSelectedTrackHeightsStep(); return true;
        case fitAllTracksToViewportId: fitAllTracksToViewportHeight(); return true;
        case increaseAllTrackHeightsId: increaseAllTrackHeightsStep(); return true;
        case decreaseAllTrackHeightsId: decreaseAllTrackHeightsStep(); return true;
        case toggleSelectedFoldersVisibilityId: toggleSelectedFoldersVisibility(); return true;
        case moveSelectedTracksUpId: moveSelectedTracksUpInFolder(); return true;
        case moveSelectedTracksDownId: moveSelectedTracksDownInFolder(); return true;
        default: return false;
    }
}

// The whole selection goes over in one call, which keeps it a single undo step; calling the
// manager's single-track toggle for each of five tracks would begin five transactions.
void TrackCommands::toggleSoloSelection() { manager.toggleSoloSelection (selection.getSelectedTrackIds()); }
void TrackCommands::clearAllSolo() { manager.clearAllSolo(); }
void TrackCommands::toggleMuteSelection() { manager.toggleMuteSelection (selection.getSelectedTrackIds()); }

void TrackCommands::increaseSelectedTrackHeightsStep()
{
    manager.resizeSelectedTracksByHeightStep (selection.getSelectedTrackIds(), true);
}

void TrackCommands::decreaseSelectedTrackHeightsStep()
{
    manager.resizeSelectedTracksByHeightStep (selection.getSelectedTrackIds(), false);
}

// Works on the visible tracks whatever is selected, and relies on the height provider installed in
// the manager; without one nothing is resized.
void TrackCommands::fitAllTracksToViewportHeight() { manager.fitAllTracksToViewportHeight(); }
void TrackCommands::increaseAllTrackHeightsStep() { manager.resizeAllTracksByHeightStep (true); }
void TrackCommands::decreaseAllTrackHeightsStep() { manager.resizeAllTracksByHeightStep (false); }

void TrackCommands::toggleSelectedFoldersVisibility()
{
    const auto selected = selection.getSelectedTrackIds();
    if (selected.empty())
        return;

    std::vector<juce::String> folders;
    std::unordered_set<juce::String> seen;
    // The set rejects repeats while the vector keeps first-seen order, so two selected tracks in
    // the same folder toggle it once rather than twice.
    const auto add = [&] (const juce::String& id)
    {
        if (seen.insert (id).second)
            folders.push_back (id);
    };

    for (const auto& id : selected)
    {
        const auto track = manager.getTrackById (id);
        // An id that no longer resolves to a track is skipped, and the rest are still processed.
        if (track == nullptr)
            continue;
        // A selected folder stands for itself, never for its parent. Any other track stands for
        // its direct parent, unless that parent is selected too; a track without a parent adds
        // nothing.
        if (isFolderKind (*track))
            add (id);
        else if (auto* parent = track->getParent(); parent != nullptr && ! selection.isSelected (parent->getId()))
            add (parent->getId());
    }

    // With only parentless, non-folder tracks selected, this leaves the selection as it was.
    if (folders.empty())
        return;

    edit.getTrackHierarchyController().toggleFoldersCollapsed (folders);
    // Selecting the folders lets the command be repeated: with track A in folder F selected, the
    // first run toggles F and selects it, and the second finds F itself and toggles it back.
    selection.setSelection (folders);
}

void TrackCommands::moveSelectedTracksUpInFolder()
{
    // The flag is the direction down the list, so false moves up; in the height calls above, true
    // means a larger step.
    edit.getTrackLifecycleService().moveTracksByOneStepInContainingFolder (selection.getSelectedTrackIds(), false);
}

void TrackCommands::moveSelectedTracksDownInFolder()
{
    edit.getTrackLifecycleService().moveTracksByOneStepInContainingFolder (selection.getSelectedTrackIds(), true);
}
