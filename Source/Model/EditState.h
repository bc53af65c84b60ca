#pragma once

#include "Automation/AutomationMode.h"
#include "Automation/ParameterId.h"
#include "Model/ChannelsFormat.h"
#include "Model/ImportClipDraft.h"
#include "Model/ProjectSettings.h"
#include "Model/Timecode.h"
#include "Model/TrackIdHash.h"
#include "Model/TrackHierarchyTrackInfo.h"
#include "Model/TrackStateIndex.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

/** A time selection on the session timeline; start is never after end. */
struct SelectionRange
{
    int64_t start = 0;
    int64_t end = 0;

    bool operator== (const SelectionRange&) const = default;
};

/** The edit's state that is not track content: project-facing values, the view
    (scroll and zoom), the cursor and time selection, transport and automation
    switches, the clip and crossfade selection, per-track states, edit tools, the
    import draft and the revision counters that views watch.

    It all lives in one observable "EDIT_STATE" tree, so a view can listen to the
    root and repaint on any change. Children of the root, in order: "PROJECT_SETTINGS",
    "GLOBALS", "VIEW", "SELECTED_CLIPS", "SELECTED_CROSSFADES", "TRACKS", "EDIT_TOOLS",
    "DEBUG_TIMERS".

    Setters that take a juce::UndoManager record into it (null records nothing);
    all other writes are without undo. A write that leaves a value unchanged
    notifies nobody. Getters fall back to their own defaults when a property is
    absent, which can differ from what the constructor stores.

    Message thread only: the tree and its listeners are not thread-safe. */
class EditState
{
public:
    /** How solos combine. */
    enum class SoloMode : int32_t
    {
        Additive = 0, ///< solos add up
        Exclusive = 1 ///< soloing a track that is not soloed first clears every other solo
    };

    /** Which edge of the time selection views zoom around and centre on. */
    enum class TimeSelectionViewAnchor : int32_t
    {
        None = 0,           ///< no selection edge: views use the cursor
        SelectionStart = 1, ///< the selection start
        SelectionEnd = 2    ///< the selection end
    };

    /** A selectable part of a clip. Any value above 1 counts as FadeOut. */
    enum class SelectedClipFacet : int32_t
    {
        Clip = 0,   ///< the clip body
        FadeIn = 1, ///< the fade-in handle
        FadeOut = 2 ///< the fade-out handle
    };

    /** One "SELECTED_CLIP" node as a value. */
    struct SelectedClipEntry
    {
        juce::String clipId;
        juce::String trackId;
        bool clipSelected = false;
        bool fadeInSelected = false;
        bool fadeOutSelected = false;

        bool operator== (const SelectedClipEntry&) const = default;
    };

    struct SelectedClip
    {
        juce::String clipId;
        juce::String trackId;

        bool operator== (const SelectedClip&) const = default;
    };

    struct SelectedCrossfade
    {
        juce::String crossfadeId;
        juce::String trackId;

        bool operator== (const SelectedCrossfade&) const = default;
    };

    /** One selected thing, whatever its kind, as the editing commands walk them. */
    struct SelectedObject
    {
        enum class Kind : int32_t
        {
            ClipBody = 0, ///< a clip; clipId and trackId are set
            FadeIn = 1,   ///< a clip's fade-in; clipId and trackId are set
            FadeOut = 2,  ///< a clip's fade-out; clipId and trackId are set
            Crossfade = 3 ///< a crossfade; crossfadeId and trackId are set
        };

        Kind kind = Kind::ClipBody;
        juce::String clipId; ///< empty for a crossfade
        juce::String trackId;
        juce::String crossfadeId; ///< empty for the clip kinds

        bool operator== (const SelectedObject&) const = default;
    };

    static inline const juce::Identifier kWaveformScaleId {"waveformScale"};
    static inline const juce::Identifier kTrackHierarchyRevisionId {"trackHierarchyRevision"};
    static inline const juce::Identifier kVideoTrackRevisionId {"videoTrackRevision"};
    /** Bumped whenever a track's channel format changes: the engine's graph and the meters
        follow it. */
    static inline const juce::Identifier kTrackFormatRevisionId {"trackFormatRevision"};
    /** Bumped whenever a bound track's name changes: the views that show it follow. */
    static inline const juce::Identifier kTrackNameRevisionId {"trackNameRevision"};
    static inline const juce::Identifier kClipGainVisibleId {"clipGainVisible"};
    static inline const juce::String kObjectSelectionToolId {"objectSelection"};
    static inline const juce::String kTimeSelectionToolId {"timeSelection"};

    /** Builds the tree with its defaults (24 fps, 48000 Hz, Stereo, 1440 samples
        per pixel over 1000 pixels, the time-selection tool selected), without undo. */
    EditState();
    ~EditState();

    //==============================================================================
    // Trees

    /** The "EDIT_STATE" root; attach listeners here. */
    juce::ValueTree& getRoot() noexcept { return root; }
    /** The "DEBUG_TIMERS" tree that the debug timer bindings keep their switches under. */
    juce::ValueTree& getDebugTimersRoot() noexcept { return debugTimers; }
    /** The "EDIT_TOOLS" tree. */
    juce::ValueTree& getEditToolsRoot() noexcept { return editTools; }
    /** The "SELECTED_CLIPS" tree: its "SELECTED_CLIP" children are the clip selection. */
    const juce::ValueTree& getSelectedClipsRoot() const noexcept { return selectedClips; }

    /** The settings the project was created with; its tree is the root's first child. */
    ProjectSettings& getProjectSettings() noexcept { return projectSettings; }
    const ProjectSettings& getProjectSettings() const noexcept { return projectSettings; }

    //==============================================================================
    // View

    /** First sample at the left edge, fractional; 0 when absent. */
    double getViewStartSampleF() const;
    /** Stores the larger of the value and 0. */
    void setViewStartSampleF (double startSample, juce::UndoManager* undoManager = nullptr);
    /** The view start rounded to the nearest sample, halves away from zero. */
    int64_t getViewStartSample() const;

    /** Zoom in samples per pixel; 1 when absent. */
    double getSamplesPerPixel() const;
    /** Snaps to the nearest power of two (in log terms, halves away from zero) within
        [0.0625, 262144]. Ignores zero, negative and NaN values. */
    void setSamplesPerPixel (double samplesPerPixel, juce::UndoManager* undoManager = nullptr);

    /** Width of the timeline view in pixels; 1 when absent. */
    float getViewWidthPixels() const;
    /** Ignores zero, negative and NaN widths. */
    void setViewWidthPixels (float width, juce::UndoManager* undoManager = nullptr);

    /** Shows [start, end) across the view width: the start (clamped to 0) at the left
        edge and the zoom snapped to the power of two closest to the range's length per
        pixel (at least one sample long). Nothing when a stored width is zero or negative. */
    void setViewRange (int64_t startSample, int64_t endSample, juce::UndoManager* undoManager = nullptr);

    /** Samples covered by the view: samples per pixel times width, rounded, at least 1. */
    int64_t getViewLengthSamples() const;
    /** The rounded view start plus getViewLengthSamples. */
    int64_t getViewEndSample() const;

    /** One power of two out (positive factor) or in (negative factor; its size does
        not matter), centred on the anchor sample. Nothing for a zero factor or at the
        zoom limit. */
    void zoom (float factor, int64_t anchorSample, juce::UndoManager* undoManager = nullptr);

    /** The session sample under pixel x of the view (x clamped into the view). */
    int64_t mapPixelToSample (float x) const;

    //==============================================================================
    // Project-facing values (the edit's own copies, separate from the project settings)

    /** Frames per second; 25 when absent. */
    float getFrameRate() const;
    /** Stored unchanged. */
    void setFrameRate (float framesPerSecond, juce::UndoManager* undoManager = nullptr);

    juce::String getSessionStartTimecode() const;
    /** Stores the text unchanged when it parses as a timecode at the current frame
        rate; returns whether it stored. */
    bool setSessionStartTimecode (const juce::String& timecode, juce::UndoManager* undoManager = nullptr);

    /** The output layout; Stereo when the stored token names no format. */
    ChannelsFormat getProjectOutputFormat() const;
    /** Writes the format's token ("Mono" for values outside 1..7). */
    void setProjectOutputFormat (ChannelsFormat format, juce::UndoManager* undoManager = nullptr);

    double getProjectSampleRate() const;
    /** Ignores zero, negative and NaN rates. */
    void setProjectSampleRate (double sampleRate, juce::UndoManager* undoManager = nullptr);

    /** The rates that every conversion between sample and frame positions of the edit
        uses: the project sample rate (48000 when the stored one is not a positive number)
        and the frame rate. Never the transport's or the device's rate, which may differ. */
    Timecode::Rates getTimecodeRates() const;
    /** The session start timecode as a sample position at getTimecodeRates; empty when
        it does not parse (no frame rate). */
    std::optional<int64_t> getSessionStartSample() const;

    int getBufferSize() const;
    /** Ignores zero and negative sizes. */
    void setBufferSize (int bufferSize, juce::UndoManager* undoManager = nullptr);

    /** Height of the ruler strip in pixels. */
    int getTimelineHeight() const;
    void setTimelineHeight (int height, juce::UndoManager* undoManager = nullptr);
    /** Height of the header bar in pixels. */
    int getHeaderHeight() const;
    void setHeaderHeight (int height, juce::UndoManager* undoManager = nullptr);
    /** Vertical waveform magnification. */
    float getWaveformScale() const;
    void setWaveformScale (float scale, juce::UndoManager* undoManager = nullptr);

    /** End of the project's content in samples. */
    int64_t getProjectEndSample() const;
    /** Stores the larger of the value and 0. */
    void setProjectEndSample (int64_t endSample, juce::UndoManager* undoManager = nullptr);

    //==============================================================================
    // Cursor, time selection and switches

    int64_t getCursorSample() const;
    /** Stored unchanged, not clamped. */
    void setCursorSample (int64_t sample, juce::UndoManager* undoManager = nullptr);

    bool hasSelectionRange() const;
    /** The time selection, ordered; empty when there is none. */
    std::optional<SelectionRange> getSelectionRange() const;
    /** The stored start, unordered; kept after clearSelectionRange. */
    int64_t getSelectionStartSample() const;
    /** The stored end, unordered; kept after clearSelectionRange. */
    int64_t getSelectionEndSample() const;
    /** Selects from min(a, b) to max(a, b) and resets the view anchor to None. */
    void setSelectionRange (int64_t a, int64_t b, juce::UndoManager* undoManager = nullptr);
    /** Drops the selection and resets the view anchor; the stored samples stay. */
    void clearSelectionRange (juce::UndoManager* undoManager = nullptr);

    /** Stored 1 and 2 are returned; anything else reads None. */
    TimeSelectionViewAnchor getTimeSelectionViewAnchor() const;
    void setTimeSelectionViewAnchor (TimeSelectionViewAnchor anchor, juce::UndoManager* undoManager = nullptr);

    /** Whether the cursor moves to where playback stopped. */
    bool getInsertionFollowsPlayback() const;
    void setInsertionFollowsPlayback (bool follows, juce::UndoManager* undoManager = nullptr);
    /** Whether ranged playback loops. */
    bool getIsLooping() const;
    void setIsLooping (bool looping, juce::UndoManager* undoManager = nullptr);
    SoloMode getSoloMode() const;
    void setSoloMode (SoloMode mode, juce::UndoManager* undoManager = nullptr);
    /** Whether the automation preview layer is on. */
    bool getIsAutomationPreviewEnabled() const;
    void setIsAutomationPreviewEnabled (bool enabled, juce::UndoManager* undoManager = nullptr);
    /** Whether automation is suspended. */
    bool getIsAutomationSuspendEnabled() const;
    void setIsAutomationSuspendEnabled (bool enabled, juce::UndoManager* undoManager = nullptr);

    /** "Read", "Latch" and "Touch" (exact case); any other text reads Read. */
    AutomationMode getAutomationMode() const;
    /** Writes "Touch", "Latch", or "Read" for every other value. */
    void setAutomationMode (AutomationMode mode, juce::UndoManager* undoManager = nullptr);

    //==============================================================================
    // Clip selection (without undo)

    /** The valid "SELECTED_CLIP" nodes in selection order: both ids non-empty and at
        least one facet selected. A node without facet properties is a selected body. */
    std::vector<SelectedClipEntry> getSelectedClipEntries() const;
    /** Replaces the clip selection with the entries that have both ids and at least
        one facet, in order, repeats included. */
    void setSelectedClipEntries (const std::vector<SelectedClipEntry>& entries);
    /** The first node for the clip on the track, or an invalid tree. */
    juce::ValueTree getSelectedClipEntry (const juce::String& clipId, const juce::String& trackId) const;
    /** The node for the clip on the track, appended with no facet selected when missing. */
    juce::ValueTree getOrCreateSelectedClipEntry (const juce::String& clipId, const juce::String& trackId);
    /** False without a node; a node without facet properties has its body selected. */
    bool isClipFacetSelected (const juce::String& clipId, const juce::String& trackId, SelectedClipFacet facet) const;
    /** Selects or deselects one facet. Selecting the body deselects both fades and
        selecting a fade deselects the body; a node left with nothing selected goes. */
    void setClipFacetSelected (const juce::String& clipId, const juce::String& trackId, SelectedClipFacet facet,
                               bool selected);
    /** False for an invalid node; true for a node without facet properties. */
    static bool hasAnySelectedFacet (const juce::ValueTree& node);
    /** Removes the clip's node. */
    void clearSelectionForClip (const juce::String& clipId, const juce::String& trackId);
    /** Deselects both fades; the node goes when nothing stays selected. */
    void clearFadeSelectionForClip (const juce::String& clipId, const juce::String& trackId);
    /** Deselects the body; the node goes when nothing stays selected. */
    void clearClipSelectionForClip (const juce::String& clipId, const juce::String& trackId);

    /** The clips whose body is selected. */
    std::vector<SelectedClip> getSelectedClips() const;
    /** Replaces the clip selection with these clip bodies. */
    void setSelectedClips (const std::vector<SelectedClip>& clips);
    /** Selects the clip body. */
    void addSelectedClip (const SelectedClip& clip);
    /** Removes every node of the clip, on whatever track. */
    void removeSelectedClip (const juce::String& clipId);
    /** Empties the clip and the crossfade selection. */
    void clearSelectedClips();
    /** Same as clearSelectedClips. */
    void clearSelectedClipEntries();

    /** Per clip entry one object per selected facet (body, fade-in, fade-out), then
        one per selected crossfade. */
    std::vector<SelectedObject> getSelectedObjects() const;

    //==============================================================================
    // Crossfade selection (without undo)

    /** The nodes in order, skipping those with an empty id. */
    std::vector<SelectedCrossfade> getSelectedCrossfades() const;
    /** Replaces the crossfade selection with the pairs whose texts are both non-empty. */
    void setSelectedCrossfades (const std::vector<SelectedCrossfade>& crossfades);
    bool isCrossfadeSelected (const juce::String& crossfadeId, const juce::String& trackId) const;
    /** Appends the pair unless it is already selected. */
    void addSelectedCrossfade (const SelectedCrossfade& crossfade);
    /** Removes every matching node. */
    void removeSelectedCrossfade (const juce::String& crossfadeId, const juce::String& trackId);
    void clearSelectedCrossfades();

    //==============================================================================
    // Per-track nodes
    //
    // The states are plain ints in the tree:
    //   arm:              0 not armed, 1 armed
    //   input monitoring: 0 off, 1 on
    //   solo:             0 not soloed, 1 soloed, 2 solo-safe
    //   mute, user mute:  0 not muted, 1 muted because another track is soloed,
    //                     2 muted by the user (user mute holds only 0 or 2)

    /** The track's "TRACK" node, or an invalid tree for an empty or unknown id. */
    juce::ValueTree getTrackState (const juce::String& trackId) const;
    /** The track's node, created with every default when missing; invalid for an empty id. */
    juce::ValueTree getOrCreateTrackState (const juce::String& trackId);
    /** getOrCreateTrackState without the result. */
    void ensureTrackState (const juce::String& trackId);
    /** Removes the track's node, its selected clips and its collapsed flag; its selected
        crossfades stay. */
    void removeTrackState (const juce::String& trackId);

    /** 0 without a node or property. */
    int getTrackArmState (const juce::String& trackId) const;
    int getTrackInputMonitoringState (const juce::String& trackId) const;
    int getTrackSoloState (const juce::String& trackId) const;
    int getTrackMuteState (const juce::String& trackId) const;
    int getTrackUserMuteState (const juce::String& trackId) const;
    /** False without a node or property. */
    bool getTrackSoloSafeState (const juce::String& trackId) const;
    bool isClipGainVisible (const juce::String& trackId) const;
    /** "content" or "automation"; "content" without a node or property. */
    juce::String getTrackSelectedDisplayMode (const juce::String& trackId) const;
    /** "waveform" without a node or property. */
    juce::String getTrackSelectedContentType (const juce::String& trackId) const;
    /** The lane shown in automation mode; empty when unset or unparsable. */
    std::optional<ParameterId> getTrackSelectedAutomationParameterId (const juce::String& trackId) const;

    /** These create the node (without undo) when missing, then write with the undo manager. */
    void setTrackArmState (const juce::String& trackId, int state, juce::UndoManager* undoManager = nullptr);
    void setTrackInputMonitoringState (const juce::String& trackId, int state,
                                       juce::UndoManager* undoManager = nullptr);
    void setTrackSoloState (const juce::String& trackId, int state, juce::UndoManager* undoManager = nullptr);
    void setTrackSoloSafeState (const juce::String& trackId, bool soloSafe, juce::UndoManager* undoManager = nullptr);
    void setTrackMuteState (const juce::String& trackId, int state, juce::UndoManager* undoManager = nullptr);
    void setTrackUserMuteState (const juce::String& trackId, int state, juce::UndoManager* undoManager = nullptr);

    /** Without undo; nothing for an empty id. Switching a track to "automation" drops
        its selected clips: a track showing its automation lane has none. */
    void setTrackSelectedDisplayMode (const juce::String& trackId, const juce::String& mode);
    void setTrackSelectedContentType (const juce::String& trackId, const juce::String& contentType);
    void setTrackSelectedAutomationParameterId (const juce::String& trackId, const ParameterId& parameterId);
    void setTrackClipGainVisibility (const juce::String& trackId, bool visible);

    //==============================================================================
    // Folder collapse (in memory only; nothing is notified)

    bool isFolderCollapsed (const juce::String& trackId) const;
    void setFolderCollapsed (const juce::String& trackId, bool collapsed);
    void toggleFolderCollapsed (const juce::String& trackId);

    //==============================================================================
    // Edit tools

    /** The first selected tool's id; "timeSelection" when none is selected. */
    juce::String getSelectedEditTool() const;
    /** The tool's node, appended unselected when missing. */
    juce::ValueTree getOrCreateEditToolState (const juce::String& toolId, juce::UndoManager* undoManager = nullptr);
    /** Selects this tool (creating its node when missing) and deselects every other.
        Nothing for an empty id. */
    void setSelectedEditTool (const juce::String& toolId, juce::UndoManager* undoManager = nullptr);

    //==============================================================================
    // Import draft

    /** The stored draft when there is one and it is still valid (its file may have
        gone); the audio file id is empty and the unresolved flag false. */
    std::optional<ImportClipDraft> getImportClipDraft() const;
    /** Stores a valid draft; an invalid one is ignored. */
    void setImportClipDraft (const ImportClipDraft& draft, juce::UndoManager* undoManager = nullptr);
    void clearImportClipDraft (juce::UndoManager* undoManager = nullptr);

    //==============================================================================
    // Hierarchy infos and revisions

    /** Keeps a copy of the visible tracks' infos in display order, indexes them by
        track id (the first wins for a repeated id) and bumps "trackHierarchyRevision"
        so that views rebuild, even for an identical list. */
    void setTrackHierarchyTrackInfos (const std::vector<TrackHierarchyTrackInfo>& infos);
    /** Where the infos last changed in place: `replacedCount` rows from `first` on gave way
        to `insertedCount` rows, and the rows outside moved with them unchanged. */
    struct TrackHierarchyInfoSplice
    {
        int revision = 0; ///< the "trackHierarchyRevision" that published it
        size_t first = 0;
        size_t replacedCount = 0;
        size_t insertedCount = 0;
    };

    /** As setTrackHierarchyTrackInfos with `infos`, which differ from the list kept only in
        that `replacedCount` rows from `first` on became `insertedCount` rows: copies just those
        and re-indexes the rows from `first` on, so a small change to a long list costs little.
        The list must name each track once. Records the change (getLastTrackHierarchyInfoSplice)
        before bumping the revision. */
    void updateTrackHierarchyTrackInfos (const std::vector<TrackHierarchyTrackInfo>& infos, size_t first,
                                         size_t replacedCount, size_t insertedCount);
    /** The change the current revision made in place; empty when it replaced the whole list. */
    const std::optional<TrackHierarchyInfoSplice>& getLastTrackHierarchyInfoSplice() const noexcept
    {
        return lastTrackHierarchyInfoSplice;
    }
    /** The current "trackHierarchyRevision". */
    int getTrackHierarchyRevision() const;
    /** The track's info, or null; valid until the next setTrackHierarchyTrackInfos. */
    const TrackHierarchyTrackInfo* getTrackHierarchyTrackInfo (const juce::String& trackId) const;
    const std::vector<TrackHierarchyTrackInfo>& getTrackHierarchyTrackInfosInDisplayOrder() const noexcept
    {
        return trackHierarchyInfos;
    }

    /** Bumps "videoTrackRevision" (without undo) so that views of the video track refresh. */
    void bumpVideoTrackRevision();
    /** Bumps "trackFormatRevision" (without undo): a track's channel format changed. */
    void bumpTrackFormatRevision();
    /** Bumps "trackNameRevision" (without undo): a track was renamed. */
    void bumpTrackNameRevision();

private:
    //==============================================================================
    void removeSelectedClipNodesOfTrack (const juce::String& trackId);
    void removeSelectedClipNodeIfEmpty (juce::ValueTree node);

    ProjectSettings projectSettings;
    juce::ValueTree root;
    juce::ValueTree globals;
    juce::ValueTree view;
    juce::ValueTree selectedClips;
    juce::ValueTree selectedCrossfades;
    juce::ValueTree tracks;
    juce::ValueTree editTools;
    juce::ValueTree debugTimers;

    // Finds a track's node without a scan: an open adds a node per track, and a scan per
    // added track made opening N tracks cost N squared.
    TrackStateIndex trackStateIndex;

    // Rebuilt with every track for each published hierarchy: keyed by TrackIdHash.
    std::vector<TrackHierarchyTrackInfo> trackHierarchyInfos;
    std::unordered_map<juce::String, size_t, TrackIdHash> trackHierarchyIndexById;
    std::optional<TrackHierarchyInfoSplice> lastTrackHierarchyInfoSplice;
    std::unordered_set<juce::String, TrackIdHash> collapsedFolderIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditState)
};
