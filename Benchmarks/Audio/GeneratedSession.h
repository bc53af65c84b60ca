#pragma once

// Generated sessions for the audio benchmarks: an edit of mono audio tracks in the DIR group
// folder, each with clips on generated WAV files, fades, crossfades, a volume ramp and two
// sends to aux buses, and the graph instance that plays it.

#include "Model/ChannelsFormat.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class AudioFile;
class AudioTrack;
class Edit;
class GraphInstance;
class GraphManager;
class TrackPluginInstance;

namespace bench
{
/** The length of a track's own file for a layout of `clips` clips of 2.05 s (48 kHz), a
    stretch each, with a second of margin at both ends. */
constexpr int64_t trackFileLengthFor (int clips) noexcept
{
    return (int64_t) 48000 * 2 + clips * ((int64_t) 48000 * 2 + 48000 / 20);
}

/** The source files of every generated session: mono 24-bit WAVs of noise, written once per
    process into a temporary folder (deleted at exit) and opened as AudioFiles.

    Message thread only. */
class GeneratedMedia
{
public:
    static constexpr int numFiles = 16;
    static constexpr int sampleRate = 48000;
    static constexpr int64_t fileLength = (int64_t) sampleRate * 60;

    /** The process-wide media, written on first use. Check getError. */
    static GeneratedMedia& get();

    ~GeneratedMedia();

    /** Empty when every file was written and opened; otherwise what failed. */
    const juce::String& getError() const noexcept { return error; }

    const std::vector<std::shared_ptr<AudioFile>>& getFiles() const noexcept { return files; }

    /** Length of a track's own file: a stretch of its own for each of the 20 clips a track
        plays in a pass of the session's loop (2.05 s each) with a second of margin at both
        ends, so that a run reads as much material as it plays, as a session recorded to
        files would (about 6 MB a track, 6 GB for 1,024 tracks, written once per process). */
    static constexpr int64_t trackFileLength = trackFileLengthFor (20);

    /** The file of track index alone, written on first use: like a session whose every
        track was recorded to a file of its own. Null when it could not be written or opened;
        getError then says why. */
    std::shared_ptr<AudioFile> getTrackFile (int index, int64_t length = trackFileLength);

    /** Reads every file written so far (the shared ones and the tracks' own) once from end
        to end, so that the renders read mapped pages that are already in memory. */
    void warmCache() const;

private:
    GeneratedMedia();

    juce::File folder;
    std::vector<std::shared_ptr<AudioFile>> files;
    std::map<std::pair<int, int64_t>, std::shared_ptr<AudioFile>> trackFiles; ///< by track index and length
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (GeneratedMedia)
};

/** An edit of trackCount mono audio tracks, directly inside the DIR group folder, with two
    aux bus families ("FX A", "FX B") whose buses in DIR every track sends to.

    Every track holds clipsPerTrack clips in pairs: within a pair the two clips meet in a
    constant-power crossfade of 100 ms; the first clip fades in over 100 ms, the second fades
    out over 300 ms, and 300 ms of silence separate the pairs. Each track's layout starts up to
    1.9 s later than its neighbour's and reads its own stretches of the generated files, so
    that fades, crossfades and file reads do not line up across tracks. Each track's volume
    lane holds one ramp from 0 dB to -6 dB over 4 s, at a time of its own.

    Playback loops over [0, getLoopLength()): ten pairs of 2 s clips.

    The tracks read GeneratedMedia's 16 shared files, or each a file of its own
    (SourceFiles::perTrack), in which every clip plays a stretch of its own.

    Message thread only. */
class GeneratedSession
{
public:
    static constexpr int clipsPerTrack = 20;
    static constexpr int sampleRate = GeneratedMedia::sampleRate;

    enum class SourceFiles
    {
        shared,
        perTrack
    };

    /** Generates the edit, with `pairs` pairs of clips on every track (the loop's ten, or
        more for a longer stretch of material after it). Check getError. */
    explicit GeneratedSession (int trackCount, SourceFiles sourceFiles = SourceFiles::shared,
                               int pairs = clipsPerTrack / 2);

    /** Where the tracks' last clips end, or near it: pairs x 4 s. */
    int64_t getMaterialLength() const noexcept { return (int64_t) pairCount * pairLength; }
    ~GeneratedSession();

    /** Empty when the session was generated as described; otherwise what failed. */
    const juce::String& getError() const noexcept { return error; }

    const std::shared_ptr<Edit>& getEdit() const noexcept { return edit; }
    const std::vector<std::shared_ptr<AudioTrack>>& getTracks() const noexcept { return tracks; }

    /** Where playback wraps: the benchmarks play [0, loop length) over and over. */
    static constexpr int64_t getLoopLength() noexcept { return (int64_t) clipsPerTrack / 2 * pairLength; }

    /** Totals over all tracks, for the benchmark labels. */
    int getClipCount() const noexcept { return clipCount; }
    int getCrossfadeCount() const noexcept { return crossfadeCount; }
    int getSendCount() const noexcept { return sendCount; }

    /** Gives every send its level (-12 dB to "FX A", -18 dB to "FX B") in the graph's
        parameter tree. A full rebuild makes a new tree with the defaults, in which a send is
        silent, so call it after every build. */
    void applySendLevels (GraphManager& manager) const;

    /** A graph instance on the edit and its transport, built and with the send levels set. */
    std::unique_ptr<GraphInstance> buildGraph() const;

    /** The bundle of the in-tree test plug-in (a gain), or a file that does not exist when
        this tree does not build it. Also adds its folder to the plug-in search locations. */
    static juce::File findTestPlugin();

    /** An insert of the plug-in bundle with the given id and channel format. */
    static TrackPluginInstance makeInsert (const juce::String& instanceId, const juce::File& bundle,
                                           ChannelsFormat format);

private:
    static constexpr int64_t slotLength = (int64_t) sampleRate * 2; ///< one clip's share of a pair
    static constexpr int64_t pairLength = 2 * slotLength;

    bool addTrack (int index);
    bool addAuxBuses();
    bool addVolumeRamp (const AudioTrack& track, int index);

    SourceFiles sourceFiles;
    int pairCount;
    std::shared_ptr<Edit> edit;
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    std::vector<std::pair<juce::String, float>> busLevels; ///< bus track id, send level in dB
    int clipCount = 0;
    int crossfadeCount = 0;
    int sendCount = 0;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (GeneratedSession)
};

/** A logger that drops every line while it is installed: graph builds write one line per
    track, which would otherwise go to the benchmark's terminal and be timed with it. The
    lock-wait lines that DEBUG_LOCK_WAITS asks for are the diagnosis a run is made for: they
    are counted and go to stderr. */
class DiscardingLogger final : public juce::Logger
{
public:
    DiscardingLogger() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~DiscardingLogger() override { juce::Logger::setCurrentLogger (previous); }

    /** Lines dropped so far. */
    int getLineCount() const noexcept { return lines.load(); }

    /** "[LockWait]" lines written so far. */
    int getLockWaitCount() const noexcept { return lockWaits.load(); }

private:
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("[LockWait]"))
        {
            ++lockWaits;
            std::cerr << message << std::endl;
            return;
        }
        ++lines;
    }

    juce::Logger* previous;
    std::atomic<int> lines {0};
    std::atomic<int> lockWaits {0};

    JUCE_DECLARE_NON_COPYABLE (DiscardingLogger)
};

/** Percentiles of a list of durations (any unit). */
struct DurationSummary
{
    double p50 = 0.0;
    double p99 = 0.0;
    double max = 0.0;
    double mean = 0.0;

    /** Sorts the values; all zero for an empty list. */
    static DurationSummary of (std::vector<double> values);
};
} // namespace bench
