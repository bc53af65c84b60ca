#pragma once

#include "Audio/Recorder.h"
#include "Model/TrackIdHash.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class AudioTrack;
class AudioTrackNode;
class RenderEpoch;

/** Records what the node of every armed audio track receives during playback: begin
    attaches a capture buffer (Recorder) to each armed track's node and starts streaming it
    to "<track id>_<start sample>.wav.tmp" in the recordings folder, the render thread fills
    it block by block while the recorder's writer thread writes it out, and end completes
    each file, renames it to "<track id>_<start sample>.wav" and places it as a new clip on
    its track (not undoable). A take lasts as long as recording does; a crash leaves the
    temporary file, readable up to about its last second.

    Every graph build registers the node of each audio track here and every rebuild first
    clears the registry, so the registry always names the nodes of the current graph. While
    recording, a rebuilt track's new node gets the track's recorder again, so capture goes on
    across a rebuild.

    A recorder is freed only after the render thread can no longer be inside its pushBuffer:
    detaching clears the node's pointer, then the session waits (bounded) for the render
    call in progress to end, given a RenderEpoch. Without one, the session assumes no render
    thread runs (offline use and tests).

    Message thread only; the recorders' pushBuffer runs on the render thread.
*/
class RecordSession
{
public:
    /** One track being recorded. */
    struct ActiveRecorder
    {
        juce::String trackId;
        std::weak_ptr<AudioTrack> track;
        std::unique_ptr<Recorder> recorder;
        juce::File file; ///< where the take goes; streamed to its temporary sibling meanwhile
    };

    /** An idle session whose capture buffers hold maxSeconds of audio each (the audio not
        yet written to disk), with no recordings folder yet. renderEpoch (may be null) tells
        when the render thread has let go of a detached recorder. */
    explicit RecordSession (int maxSeconds, const RenderEpoch* renderEpoch = nullptr);

    /** Where takes go: a folder of the open project; the empty file when no project is open,
        and then nothing is recorded. Recordings that a crash interrupted while they were
        written (the temporary files "<take>.wav.tmp" in the folder, when it exists) are
        reported, one line each: "RecordSession found an interrupted recording: " + the
        file's full path. They are left where they are, and no later take takes their name. */
    void setRecordingsDirectory (const juce::File& folder);

    /** Discards any captured audio without writing it. No node may still refer to a
        recorder by then (the graph stops rendering first). */
    ~RecordSession();

    //==============================================================================
    /** Stores the node under the track id, replacing an earlier one; a null node is
        ignored. While recording, the track's recorder is attached to the new node. */
    void registerTrackNode (const juce::String& trackId, AudioTrackNode* node);

    /** Removes the entry (detaching its recorder while recording). */
    void unregisterTrackNode (const juce::String& trackId);

    /** Empties the registry, detaching the recorders from the nodes first while recording.
        Called when a graph rebuild begins and at graph shutdown. */
    void clearTrackNodes();

    /** Starts recording at the session sample: a recorder of maxSeconds at the rate for the
        node of every armed track, streaming to the track's take file, attached to that
        node. Recorders left from an earlier pass are discarded. Without a recordings folder
        it records nothing and stays idle ("RecordSession::begin no project folder: nothing
        is recorded"). */
    void begin (int64_t startSample, double sampleRate, int blockSize);

    /** Stops recording at the session sample (clamped to the start): detaches every
        recorder, waits for the render thread to let go of them, completes each track's take
        file and adds it as a clip on the track. A take that lost audio because the disk
        fell behind is logged as incomplete: "RecordSession::finalizeRecorder incomplete
        take " + the file's full path + ": " + the count + " samples lost". */
    void end (int64_t endSample);

    /** The recordings folder, created when missing (its creation failing is logged, and the
        folder is returned all the same); the empty file without one. */
    juce::File recordingsDirectory() const;

    //==============================================================================
    bool isActive() const noexcept { return active; }
    int64_t getStartSample() const noexcept { return startSample; }
    int64_t getEndSample() const noexcept { return endSample; }
    int getMaxSeconds() const noexcept { return maxSeconds; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

    /** The registered nodes by track id. */
    const std::unordered_map<juce::String, AudioTrackNode*, TrackIdHash>& getTrackNodes() const noexcept
    {
        return trackNodes;
    }

    /** The tracks being recorded (empty when idle). */
    const std::vector<ActiveRecorder>& getActiveRecorders() const noexcept { return activeRecorders; }

    /** How long end and begin wait for the render thread to let go of a recorder. */
    static constexpr std::chrono::milliseconds renderReleaseTimeout {2000};

private:
    //==============================================================================
    Recorder* findRecorder (const juce::String& trackId) const noexcept;
    void detachAllNodes();
    void finalizeRecorder (const ActiveRecorder& activeRecorder);
    juce::File makeRecordingFile (const juce::String& trackId) const;

    /** Destroys the recorders once the render thread cannot be using them; keeps them for a
        later attempt when it does not let go in time. */
    void releaseRecorders (std::vector<ActiveRecorder> recorders);
    void releaseHeldRecorders();
    bool renderThreadLetGo() const;

    using TrackNodeMap = std::unordered_map<juce::String, AudioTrackNode*, TrackIdHash>;
    TrackNodeMap trackNodes;
    /** Entries of the registry's last clear, reused by the next registrations: every rebuild
        registers each audio track again. */
    std::vector<TrackNodeMap::node_type> spareTrackNodeEntries;
    std::vector<ActiveRecorder> activeRecorders;
    bool active = false;
    int64_t startSample = 0;
    int64_t endSample = 0;
    int maxSeconds = 0;
    double sampleRate = 0.0;
    int blockSize = 0;

    const RenderEpoch* renderEpoch = nullptr;
    juce::File recordingsFolder;
    std::vector<ActiveRecorder> recordersAwaitingRelease; ///< detached, not yet safe to free

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordSession)
};
