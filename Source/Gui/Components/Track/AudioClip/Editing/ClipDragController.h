#pragma once

#include "Model/EditState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class AudioClip;
class ClipSelectionManager;
class Edit;
class Track;

/** The gesture of dragging the selected clips: it collects the clips that move, turns
    pointer positions into a sample offset and a track offset, clamps both and plans the
    moves that the preview paints and the commit performs. It never edits the model: the
    owner commits the Result that endDrag returns.

    The clips are held with shared ownership for the length of the gesture: an undo during a
    drag restores tracks with new clip objects and drops the old ones, which the ghost
    overlay still paints until the next step.

    Message thread only.
*/
class ClipDragController
{
public:
    /** A clip that moves, with its place at the press. */
    struct SelectedClip
    {
        juce::String clipId;
        juce::String trackId;
        int trackIndex = -1;    ///< display index of its track
        int eligibleIndex = -1; ///< index of its track among the tracks that can hold clips
        int64_t sessionStart = 0;
        int64_t sessionEnd = 0;
        std::shared_ptr<const AudioClip> clip;
    };

    /** One planned move. */
    struct ClipMove
    {
        juce::String clipId;
        juce::String sourceTrackId;
        juce::String targetTrackId;
        int sourceTrackIndex = -1; ///< display index
        int targetTrackIndex = -1; ///< display index
        int64_t oldStart = 0;
        int64_t oldEnd = 0;
        int64_t newStart = 0;
        int64_t newEnd = 0;
        std::shared_ptr<const AudioClip> clip;
        juce::Colour colour; ///< the target track's stored colour
    };

    /** What a drag gave at its release. */
    struct Result
    {
        bool changed = false;  ///< the clips would move in time or across tracks
        bool wasClick = false; ///< the pointer never left the 3 px around the press
        std::vector<ClipMove> moves;
        std::unique_ptr<juce::MouseEvent> pressEvent; ///< only for a click
        int64_t deltaSamples = 0;
        int deltaTracks = 0;
    };

    /** The tracks that can hold clips, in the edit's track order. Built from the edit each
        time it is needed; O(tracks). */
    struct EligibleTrackLayout
    {
        struct Entry
        {
            std::shared_ptr<Track> track;
            int index = -1; ///< its place in the edit's track list
        };

        std::vector<Entry> tracks;
        std::unordered_map<juce::String, int> eligibleIndexById;
        /** For every track of the edit in order: the eligible index of the track itself or
            of the nearest eligible track before it, -1 when there is none. */
        std::vector<int> nearestEligibleAtOrBefore;
        /** Each track's place in the edit's track list. */
        std::unordered_map<juce::String, int> editIndexById;

        static EligibleTrackLayout build (const Edit& edit);

        /** The eligible index of the track, or -1. */
        int eligibleIndexOf (const juce::String& trackId) const;
        /** The eligible index of the track or of the nearest eligible track before it in the
            edit's order, -1 when there is none. */
        int nearestEligibleIndexOf (const juce::String& trackId) const;
        int size() const noexcept { return (int) tracks.size(); }
    };

    ClipDragController (Edit& edit, ClipSelectionManager& selection);

    //==============================================================================
    /** Starts a drag of the selection from a press on the clip; false (and idle) when
        nothing can move: the clip is not selected, no track can hold clips, or the view
        has no valid mapping for the panel's width. Events are taken relative to panel. */
    bool beginDrag (const AudioClip& pressedClip, const juce::String& trackId, const juce::MouseEvent& event,
                    juce::Component& panel);

    /** Follows the pointer; the preview starts once it is 3 px or more from the press. */
    void updateDrag (const juce::MouseEvent& event, juce::Component& panel);

    /** Recomputes the moves for a position in panel coordinates (auto-scroll); only while
        the preview is active. */
    void updateDragFromPosition (juce::Point<float> position, juce::Component& panel);

    /** The delta part of updateDrag, without rebuilding the moves. */
    void updateDeltaFromEvent (const juce::MouseEvent& event, juce::Component& panel);

    /** Ends the drag and resets the controller; an empty Result when no drag runs. */
    Result endDrag (const juce::MouseEvent& event, juce::Component& panel);

    //==============================================================================
    bool isPreviewActive() const noexcept { return previewActive; }
    const std::vector<ClipMove>& getPreviewMoves() const noexcept { return previewMoves; }
    /** A {clip id, track id} pair for every clip that moves. */
    std::vector<EditState::SelectedClip> getDraggedClipSelections() const;
    int64_t getDeltaSamples() const noexcept { return deltaSamples; }
    int getDeltaTracks() const noexcept { return deltaTracks; }

    /** The sample delta limited so that the earliest moving clip starts at sample 0 or later. */
    int64_t clampSampleDelta (int64_t rawDelta) const;
    /** The track delta limited so that no clip leaves the tracks that can hold clips. */
    int clampTrackDelta (int rawDelta) const;

    /** Clears the lists and the press event; every field back to its initial value. */
    void resetState();

private:
    //==============================================================================
    void updateDeltaFromPosition (juce::Point<float> position, juce::Component& panel);
    void rebuildMoves();

    Edit& edit;
    ClipSelectionManager& selection;

    std::vector<SelectedClip> selectedClips;
    std::vector<ClipMove> previewMoves;
    std::unique_ptr<juce::MouseEvent> pressEvent;
    juce::Point<float> pressPosition;
    int64_t anchorSample = 0;
    int anchorEligibleIndex = -1;
    int minEligibleIndex = 0;
    int maxEligibleIndex = 0;
    int eligibleTrackCount = 0;
    bool dragging = false;
    bool previewActive = false;
    bool verticalOnly = false;
    int64_t deltaSamples = 0;
    int deltaTracks = 0;

    JUCE_DECLARE_NON_COPYABLE (ClipDragController)
};
