#pragma once

#include "Audio/IAudioWriter.h"
#include "Audio/OfflineJobNotifier.h"
#include "Audio/TrackChainRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioClip;
class AudioFile;
class AudioTrack;
class IOfflineProcessorListener;

/** One rebuilt clip: where the new audio of the clip lies, for re-pointing the clip. */
struct ClipRenderResult
{
    juce::String clipId;      ///< id of the clip that was rendered
    juce::String audioFileId; ///< id for the new audio file: the new file's name without ".wav"
    juce::File file;          ///< the new WAV file (it exists when the result is handed out)
    int64_t sourceOffset = 0; ///< position in the new file of the audio for startSample
    int64_t startSample = 0;  ///< session sample where the rendered part starts (later of clip and range start)
    int64_t endSample = 0;    ///< session sample where it ends (earlier of clip and range end)
};

/** The part of one clip that an output file carries. */
struct ClipSegment
{
    int64_t fileStart = 0;                 ///< first source-file sample of the part
    int64_t fileEnd = 0;                   ///< source-file sample after the part
    int64_t sessionStart = 0;              ///< session sample where the part starts
    int64_t sessionEnd = 0;                ///< session sample after the part
    std::shared_ptr<const AudioClip> clip; ///< the clip, for its clip gain
};

/** One output file of a rebuild: a range of one source file and the clips it serves. */
struct ClipSpec
{
    /** Where one clip's audio lies in the output file. */
    struct ClipMapping
    {
        juce::String clipId;      ///< the clip
        int64_t sourceOffset = 0; ///< position in the output file of the audio for startSample
        int64_t startSample = 0;  ///< session start of the rendered part
        int64_t endSample = 0;    ///< session end of the rendered part
    };

    std::shared_ptr<AudioFile> source; ///< the source file
    int64_t readStart = 0;             ///< first source sample written
    int64_t readEnd = 0;               ///< source sample after the last one written
    std::vector<ClipSegment> segments;
    std::vector<ClipMapping> mappings;
};

/** Rebuilds the clips of a time range of one audio track: renders the source audio under
    each clip (with handles before and after, or the whole source file) through a chain of
    plug-in processors into new 24-bit WAV files named by a fresh uuid of 32 hexadecimal
    digits, on a thread of its own named "RebuildClipsRenderJob", and lists for each clip
    where its new audio lies (results).

    Every processor runs on every block, as in the flatten job (OfflineRenderJob): one
    that cannot take the channel count is refused before any file is made, and one skipped
    on a block all the same fails the job with the reason.

    Reports go to the listener on the message thread: progress at least every 2048
    samples, then exactly one of onRenderFinished (every listed file is complete) or
    onRenderError ("Could not open output file", "Write failed", "Could not finish
    output file" or a processor's refusal or skip). Files finished before a failure stay in
    the output directory, unlisted.
    A cancelled job discards its current file and reports nothing more.

    Threads: construct, startThread, cancelAndWait, results and destroy on the message
    thread. The processors belong to the caller, who keeps them (and uses them on no other
    thread) until the job has ended.
*/
class RebuildClipsRenderJob final : public juce::Thread
{
public:
    /** Makes the writer of each output file; the default writes 24-bit WAV files. */
    using WriterFactory = std::function<std::unique_ptr<IAudioWriter>()>;

    /** A job over [startSample, endSample) of the track (may be null: nothing to render),
        with handles of handleSeconds (ignored in whole-file mode), with or without clip
        gain, through the processors (null entries skipped), at the sample rate with the
        channel count, into the output directory. The listener may be null. */
    RebuildClipsRenderJob (std::shared_ptr<const AudioTrack> track, int64_t startSample, int64_t endSample,
                           double handleSeconds, bool wholeFile, bool applyClipGain,
                           std::vector<juce::AudioProcessor*> processors, double sampleRate, int numChannels,
                           const juce::File& outputDirectory, IOfflineProcessorListener* listener,
                           WriterFactory writerFactory = {});

    /** The same for a chain of hosted plug-ins. */
    template <std::derived_from<juce::AudioPluginInstance> Plugin>
    RebuildClipsRenderJob (std::shared_ptr<const AudioTrack> track, int64_t startSample, int64_t endSample,
                           double handleSeconds, bool wholeFile, bool applyClipGain,
                           const std::vector<Plugin*>& plugins, double sampleRate, int numChannels,
                           const juce::File& outputDirectory, IOfflineProcessorListener* listener,
                           WriterFactory writerFactory = {})
        : RebuildClipsRenderJob (std::move (track), startSample, endSample, handleSeconds, wholeFile, applyClipGain,
                                 asProcessorChain (plugins), sampleRate, numChannels, outputDirectory, listener,
                                 std::move (writerFactory))
    {
    }

    /** Cancels and waits for the thread (see cancelAndWait). */
    ~RebuildClipsRenderJob() override;

    /** Asks the thread to exit and waits until it has: its current file is discarded, and
        from the call on the listener receives nothing from this job, not even calls
        already queued. Owners call it before they (or their listener) go. Message thread. */
    void cancelAndWait();

    /** Asks the thread to exit and returns at once: the thread stops between two blocks
        (a block already inside a processor finishes first), its file is discarded, and from
        the call on the listener receives nothing from this job. The job and the processors
        it uses must stay until isThreadRunning is false. Message thread. */
    void cancel();

    /** One result per rebuilt clip, file by file, in clip order within a file. Complete once onRenderFinished has
        arrived; read it only then (the job's thread fills it while it runs). */
    const std::vector<ClipRenderResult>& results() const noexcept { return renderResults; }

    /** The output files the job would write for the track's clips over the range, in
        order. Takes the track's clip lock (waits for it). */
    static std::vector<ClipSpec> buildClipSpecs (const AudioTrack& track, int64_t startSample, int64_t endSample,
                                                 double handleSeconds, bool wholeFile, double sampleRate);

    /** Longest block the job reads, processes and writes. */
    static constexpr int maxBlockSize = 512;
    /** Samples rendered between two progress reports. */
    static constexpr int progressInterval = 2048;

    /** The render; runs on the job's thread. */
    void run() override;

private:
    //==============================================================================
    enum class ItemOutcome
    {
        Written,  ///< the file is complete and its results are listed
        Failed,   ///< an error was posted; the job ends
        Cancelled ///< the thread was asked to exit; the job ends silently
    };

    ItemOutcome renderItem (const ClipSpec& item, juce::AudioBuffer<float>& block,
                            juce::AudioBuffer<float>& sourceBlock, int64_t& samplesRendered, int64_t totalSamples,
                            int64_t& samplesSinceReport);

    float clipGainForBlock (const ClipSpec& item, int64_t position, int numSamples) const;

    std::shared_ptr<const AudioTrack> track;
    int64_t startSample = 0;
    int64_t endSample = 0;
    double handleSeconds = 0.0;
    bool wholeFile = false;
    bool applyClipGain = true;
    std::vector<juce::AudioProcessor*> processors;
    double sampleRate = 48000.0;
    int numChannels = 2;
    juce::File outputDirectory;
    WriterFactory writerFactory;
    OfflineJobNotifier notifier;
    std::vector<ClipRenderResult> renderResults;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RebuildClipsRenderJob)
};
