#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterDefinition.h"
#include "Automation/ParameterId.h"
#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

class Edit;
class Track;

// A track's channel format decides which native parameters it has (a mono track has no
// width). The edit's format follower adds and removes them when the format changes, and a
// removed parameter loses its points, so an undoable change of a format has to keep what
// the follower takes. Message thread only; nothing here writes through an undo manager.

/** What of a track follows its channel format, as value copies: the format, the native
    parameters registered for it (definitions in the store's key order, each with its
    lane's committed points, which is what a save writes of a lane) and the lane the track
    shows. */
struct TrackFormatState
{
    struct Parameter
    {
        ParameterDefinition definition;
        std::vector<Automation::Point> points; ///< the lane's committed points
    };

    ChannelsFormat format = ChannelsFormat::Stereo;
    std::vector<Parameter> parameters; ///< native rows only: send volumes do not follow the format
    juce::String displayMode;
    std::optional<ParameterId> shownParameter;

    /** The track's state in the edit as it is now. */
    static TrackFormatState capture (const Edit& edit, const Track& track);

    /** The parameter with the key, or null. */
    const Parameter* find (const juce::String& key) const;

    /** An estimate of the bytes it holds. */
    size_t estimateBytes() const;
};

/** One track's format before and after an edit, and what the format change touched: the
    parameters it took or gave (missing from one state, or holding other points there) and
    whether it moved the lane the track shows. What it touched is decided once, from the
    states the edit left; values set later never widen it. */
struct TrackFormatChange
{
    juce::String trackId;
    TrackFormatState before, after;

    /** The change between the two states of the track. */
    static TrackFormatChange between (juce::String trackId, TrackFormatState before, TrackFormatState after);

    /** Puts the track into one of the states (toBefore: as before the edit): the format first,
        so that the edit's follower gives the track that format's parameters, then the
        definitions and points of each parameter the change touched and the lane shown when
        the change moved it. Parameters the change left alone keep whatever they hold now.
        Nothing for a track that is no longer in the edit.

        Before it does, the state it leaves takes what the track holds now: a control moved
        or a lane written since (an Inspector move in Read mode changes a lane's only point,
        and leaves no undo step) comes back with the next restore the other way. */
    void restore (Edit& edit, bool toBefore);

    /** An estimate of the bytes it holds. */
    size_t estimateBytes() const;

private:
    std::vector<juce::String> touchedKeys; ///< parameters the change took or gave
    bool movesDisplayMode = false;
    bool movesShownParameter = false;
};

/** Records what an edit does to the formats of the tracks it watches, while it lives: each
    watched track's format is read when it is watched, and only when the edit's follower is
    about to act on one whose format changed is its state copied, before the follower removes
    anything. An edit that changes no format costs the reading of the formats.

    One recorder at a time per edit: while one is recording, a second records nothing. */
class TrackFormatRecorder
{
public:
    explicit TrackFormatRecorder (Edit& edit);
    ~TrackFormatRecorder();

    /** Watches the track, which must stay in the edit while recording. */
    void watch (const Track& track);

    /** Called by the edit's format follower before it gives the track the parameters of its
        format. */
    void noteFollowing (const Track& track);

    /** Stops recording: one change per watched track whose format changed while it
        recorded (even when it changed back), in watching order. */
    std::vector<TrackFormatChange> finish();

private:
    struct Watched
    {
        const Track* track = nullptr;
        ChannelsFormat format = ChannelsFormat::Stereo;
        std::optional<TrackFormatState> before;
    };

    void stop();

    Edit& edit;
    std::vector<Watched> watched;
    std::unordered_map<const Track*, size_t> index; ///< into watched
    bool recording = false;

    JUCE_DECLARE_NON_COPYABLE (TrackFormatRecorder)
};
