#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/Send.h"
#include "Model/TrackPluginList.h"
#include "Model/TrackStates.h"
#include "Model/TrackType.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

class EditState;
class FolderTrack;

/** The base of every track of an edit: identity, name, channel layout, height and
    colour, output routing, sends, the insert chain, and a cache of the track's
    monitoring states (arm, input monitoring, solo, solo-safe, effective mute).

    The monitoring states live in the track's "TRACK" node of the edit state; once bound
    (bindState), the track follows every change of that node, including undo and redo,
    so writers go through the edit state and never through the cache setters.

    Tracks are owned by the edit through shared ownership and referred to by id; their
    order and folder structure belong to the track hierarchy.

    Message thread only, except getArmState and getMuteState, which the render worker
    may call at any time (they are lock-free).
*/
class Track : private juce::ValueTree::Listener
{
public:
    /** A new, unbound track with a fresh id, type Unknown, Stereo, height 80 and the
        default colour. */
    explicit Track (const juce::String& name);

    /** Detaches from the edit state first. */
    ~Track() override;

    //==============================================================================
    // Identity and appearance

    const juce::String& getId() const noexcept { return id; }

    /** Replaces the id with a stored one, before the track is added to an edit. Refused,
        keeping the track's own id, when the track is already bound to an edit state or
        the text is not a well-formed stored id (storedIds::isWellFormed: hexadecimal
        digits and '-', 1 to 64 characters; empty texts included). Returns whether the id
        was taken. */
    bool setIdForImport (const juce::String& storedId);

    TrackType getType() const noexcept { return type; }
    /** True exactly for AudioTracks (audio and record tracks): check it before using the
        track as an AudioTrack. */
    bool isAudioTrack() const noexcept { return audioTrack; }

    const juce::String& getName() const noexcept { return name; }
    /** Stored as given; unique names come from the track name allocator. A change of a
        bound track bumps the edit state's "trackNameRevision", so that the views that show
        the name follow it. */
    void setName (const juce::String& newName);

    ChannelsFormat getFormat() const noexcept { return format; }
    /** Stores the format; a change of a bound track bumps the edit state's
        "trackFormatRevision", so that the graph, the meters and the track's native
        parameters (a width once it is stereo) follow it. */
    void setFormat (ChannelsFormat newFormat);

    /** The height limits in pixels. */
    static constexpr float minimumHeight = 20.0f;
    static constexpr float maximumHeight = 100000.0f;

    /** Header and lane height in pixels, 20 to 100,000. */
    float getHeight() const noexcept { return height; }
    /** Stores 20 for zero, negative and NaN heights, else the height clamped into
        [minimumHeight, maximumHeight]. */
    void setHeight (float newHeight) noexcept;

    /** The base colour, FFD7A256 unless a kind sets its own. */
    juce::Colour getColour() const noexcept { return colour; }
    void setColour (juce::Colour newColour) noexcept { colour = newColour; }

    /** A colour restored from a project or template; when present it wins over the base
        colour. */
    const std::optional<juce::Colour>& getCustomColour() const noexcept { return customColour; }
    void setCustomColour (std::optional<juce::Colour> newColour) noexcept { customColour = newColour; }

    /** The containing folder, set by the hierarchy projection; null at the root. */
    FolderTrack* getParent() const noexcept { return parent; }
    void setParent (FolderTrack* newParent) noexcept { parent = newParent; }

    //==============================================================================
    // Routing

    /** Where the track's signal goes; when it is empty the graph chooses. */
    const std::weak_ptr<Track>& getOutput() const noexcept { return output; }
    void setOutput (std::weak_ptr<Track> newOutput) { output = std::move (newOutput); }

    /** Appends the send. */
    virtual void addSend (std::unique_ptr<Send> send);

    /** The sends in the order they were added; the reference lives as long as the track. */
    const std::vector<std::unique_ptr<Send>>& getSends() const noexcept { return sends; }

    /** Removes, keeping the order of the rest, every send whose destination still exists
        and has one of the ids. A send whose destination is gone stays. Returns whether
        any send was removed; false at once for an empty set. */
    bool removeSendsToDestinationTrackIds (const std::unordered_set<juce::String>& destinationTrackIds);

    //==============================================================================
    // Inserts

    TrackPluginList& getPlugins() noexcept { return plugins; }
    const TrackPluginList& getPlugins() const noexcept { return plugins; }

    //==============================================================================
    // Edit state binding

    /** Binds the track to its "TRACK" node in the edit state, creating the node when
        missing, starts following it and copies the five cached states from it.
        Nothing for a track with an empty id. */
    void bindState (EditState& editState);

    /** Stops following the node and forgets the edit state; the cache keeps its values. */
    void detachState();

    /** Copies the five cached states from the edit state again, when bound. */
    void syncFromEditState();

    /** The edit state the track is bound to, or null. */
    EditState* getEditState() const noexcept { return editState; }
    /** The track's "TRACK" node while bound; invalid otherwise. */
    const juce::ValueTree& getStateNode() const noexcept { return stateNode; }

    //==============================================================================
    // Cached monitoring states
    //
    // The setters write only the cache, never the edit state; the next change of the
    // bound node overwrites them.

    /** Any thread, lock-free. */
    TrackArmState getArmState() const noexcept { return (TrackArmState) armState.load (std::memory_order_relaxed); }
    void setArmState (TrackArmState state) noexcept { armState.store ((int32_t) state, std::memory_order_relaxed); }

    TrackInputMonitoringState getInputMonitoringState() const noexcept { return inputMonitoringState; }
    void setInputMonitoringState (TrackInputMonitoringState state) noexcept { inputMonitoringState = state; }

    TrackSoloState getSoloState() const noexcept { return soloState; }
    void setSoloState (TrackSoloState state) noexcept { soloState = state; }

    bool isSoloSafeEnabled() const noexcept { return soloSafe; }
    void setSoloSafeEnabled (bool enabled) noexcept { soloSafe = enabled; }

    /** The effective mute (not the user's own mute). Any thread, lock-free. */
    TrackMuteState getMuteState() const noexcept { return (TrackMuteState) muteState.load (std::memory_order_relaxed); }
    void setMuteState (TrackMuteState state) noexcept { muteState.store ((int32_t) state, std::memory_order_relaxed); }

protected:
    //==============================================================================
    /** For the kind constructors. */
    void setType (TrackType newType) noexcept { type = newType; }
    /** For the AudioTrack constructor. */
    void setAudioTrack (bool isAudio) noexcept { audioTrack = isAudio; }

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::String id;
    std::vector<std::unique_ptr<Send>> sends;
    std::weak_ptr<Track> output;
    FolderTrack* parent = nullptr;
    ChannelsFormat format = ChannelsFormat::Stereo;
    bool audioTrack = false;
    TrackType type = TrackType::Unknown;
    float height = 80.0f;
    juce::String name;
    juce::Colour colour {0xffd7a256};
    std::optional<juce::Colour> customColour;
    TrackPluginList plugins;
    // Read by the render worker while the message thread refreshes them: each is one
    // independent value, so relaxed atomics are enough.
    std::atomic<int32_t> armState {(int32_t) TrackArmState::NotArmed};
    TrackInputMonitoringState inputMonitoringState = TrackInputMonitoringState::Off;
    TrackSoloState soloState = TrackSoloState::NotSoloed;
    bool soloSafe = false;
    std::atomic<int32_t> muteState {(int32_t) TrackMuteState::NotMuted};
    EditState* editState = nullptr;
    juce::ValueTree stateNode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Track)
};
