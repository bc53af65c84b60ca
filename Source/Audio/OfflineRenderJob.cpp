#include "Audio/OfflineRenderJob.h"

#include "Audio/AudioWriterSession.h"
#include "Audio/TrackChainRenderer.h"
#include "Debug/DiagnosticLog.h"
#include "Model/AudioTrack.h"
#include "Model/SequentialAudioFileReads.h"

#include <algorithm>

OfflineRenderJob::OfflineRenderJob (std::unique_ptr<IAudioWriter> w, std::shared_ptr<const AudioTrack> t, int64_t start,
                                    int64_t end, bool clipGain, std::vector<juce::AudioProcessor*> chain, double rate,
                                    int channels, const juce::File& output, IOfflineProcessorListener* listener)
    : juce::Thread ("OfflineRenderJob"), writer (std::move (w)), track (std::move (t)), startSample (start),
      endSample (end), applyClipGain (clipGain), processors (std::move (chain)), sampleRate (rate),
      numChannels (channels), outputFile (output), notifier (listener)
{
}

OfflineRenderJob::~OfflineRenderJob()
{
    cancelAndWait();
}

void OfflineRenderJob::cancelAndWait()
{
    cancel();
    waitForThreadToExit (-1);
}

void OfflineRenderJob::cancel()
{
    notifier.cancel();
    signalThreadShouldExit();
}

void OfflineRenderJob::run()
{
    // As on the render worker: denormals flushed to zero, in arithmetic and in what is read.
    const juce::ScopedNoDenormals flushDenormalsToZero;
    // The sources are read from start to end: copied from the page cache, not faulted in,
    // and read and converted on other cores ahead of the render.
    const SequentialAudioFileReads sequentialReads (SequentialAudioFileReads::readAheadThreadsForOfflineJobs());

    // A processor that cannot take the channels would be skipped: refused before a file exists.
    if (const auto why = TrackChainRenderer::whyNotSupported (processors, numChannels); why.isNotEmpty())
    {
        notifier.postError (why);
        return;
    }

    if (writer == nullptr)
    {
        notifier.postError ("Could not open output file");
        return;
    }

    AudioWriterSession file (*writer, outputFile, sampleRate, numChannels);
    if (! file.isOpen())
    {
        notifier.postError ("Could not open output file");
        return;
    }

    const NonRealtimeProcessingScope offline (processors);
    TrackChainRenderer renderer;
    renderer.prepare (track.get(), startSample, applyClipGain, processors);

    juce::AudioBuffer<float> block (numChannels, maxBlockSize);
    const auto totalSamples = endSample - startSample;
    int64_t samplesSinceReport = 0;

    for (auto position = startSample; ! threadShouldExit() && position < endSample;)
    {
        const auto n = (int) std::min<int64_t> (maxBlockSize, endSample - position);
        block.setSize (numChannels, n, false, false, true);
        renderer.renderBlock (block, position);

        // A block without one of the chain's processors is not the render asked for.
        if (renderer.hasSkipped())
        {
            file.abort();
            notifier.postError (renderer.describeSkip());
            return;
        }

        if (! file.write (block, n))
        {
            file.abort();
            notifier.postError ("Write failed");
            return;
        }

        position += n;
        samplesSinceReport += n;
        if (notifier.hasListener() && samplesSinceReport >= progressInterval)
        {
            notifier.postProgress ((float) ((double) (position - startSample) / (double) totalSamples));
            samplesSinceReport = 0;
        }
    }

    if (threadShouldExit())
    {
        file.abort();
        return;
    }

    // Only a file that is really at its target is reported as rendered.
    if (! file.finish() || ! outputFile.existsAsFile())
    {
        notifier.postError ("Could not finish output file");
        return;
    }

    debug::writeDiagnostic ("OfflineRenderJob::run wrote " + outputFile.getFullPathName());
    notifier.postFinished();
}
