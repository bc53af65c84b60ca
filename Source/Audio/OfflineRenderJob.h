#pragma once

#include "Audio/IAudioWriter.h"
#include "Audio/OfflineJobNotifier.h"
#include "Audio/TrackChainRenderer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioTrack;
class IOfflineProcessorListener;

/** Flattens a time range of one audio track: renders the track as it plays, through a
    chain of plug-in processors, in blocks of at most 512 samples into one file through an
    IAudioWriter, on a thread of its own named "OfflineRenderJob".

    Every processor runs on every block. One that cannot take the channel count is refused
    before any file is made (onRenderError with PluginInsertChannels' unsupported-format
    text, naming it); one that is skipped on a block all the same fails the job with the
    reason (TrackChainRenderer::describeSkip), its file discarded.

    Reports go to the listener on the message thread: progress at least every 2048
    samples, then exactly one of onRenderFinished (the file is complete at its target) or
    onRenderError ("Could not open output file", "Write failed", "Could not finish
    output file" or a processor's refusal or skip; no file is left then). A cancelled job
    discards its file and reports nothing more.

    Threads: construct, startThread, cancelAndWait and destroy on the message thread. The
    processors belong to the caller, who keeps them (and uses them on no other thread)
    until the job has ended.
*/
class OfflineRenderJob final : public juce::Thread
{
public:
    /** A job that renders [startSample, endSample) of the track (may be null: silence)
        with or without clip gain, through the processors (null entries skipped), at the
        sample rate with the channel count, into the output file. The listener may be null. */
    OfflineRenderJob (std::unique_ptr<IAudioWriter> writer, std::shared_ptr<const AudioTrack> track,
                      int64_t startSample, int64_t endSample, bool applyClipGain,
                      std::vector<juce::AudioProcessor*> processors, double sampleRate, int numChannels,
                      const juce::File& outputFile, IOfflineProcessorListener* listener);

    /** The same for a chain of hosted plug-ins. */
    template <std::derived_from<juce::AudioPluginInstance> Plugin>
    OfflineRenderJob (std::unique_ptr<IAudioWriter> writer, std::shared_ptr<const AudioTrack> track,
                      int64_t startSample, int64_t endSample, bool applyClipGain, const std::vector<Plugin*>& plugins,
                      double sampleRate, int numChannels, const juce::File& outputFile,
                      IOfflineProcessorListener* listener)
        : OfflineRenderJob (std::move (writer), std::move (track), startSample, endSample, applyClipGain,
                            asProcessorChain (plugins), sampleRate, numChannels, outputFile, listener)
    {
    }

    /** Cancels and waits for the thread (see cancelAndWait). */
    ~OfflineRenderJob() override;

    /** Asks the thread to exit and waits until it has: its file is discarded, and from
        the call on the listener receives nothing from this job, not even calls already
        queued. Owners call it before they (or their listener) go. Message thread. */
    void cancelAndWait();

    /** Asks the thread to exit and returns at once: the thread stops between two blocks
        (a block already inside a processor finishes first), its file is discarded, and from
        the call on the listener receives nothing from this job. The job and the processors
        it uses must stay until isThreadRunning is false. Message thread. */
    void cancel();

    /** Longest block the job renders and writes. */
    static constexpr int maxBlockSize = 512;
    /** Samples rendered between two progress reports. */
    static constexpr int progressInterval = 2048;

    /** The render; runs on the job's thread. */
    void run() override;

private:
    //==============================================================================
    std::unique_ptr<IAudioWriter> writer;
    std::shared_ptr<const AudioTrack> track;
    int64_t startSample = 0;
    int64_t endSample = 0;
    bool applyClipGain = true;
    std::vector<juce::AudioProcessor*> processors;
    double sampleRate = 48000.0;
    int numChannels = 2;
    juce::File outputFile;
    OfflineJobNotifier notifier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineRenderJob)
};
