/*
 * Renders the source audio under a track's clips through a processor chain into new files, block
 * by block on the job's own thread. The run first refuses a chain that cannot take the channels,
 * then turns the clips into a list of output specs, and renders these one after another. The clip
 * list is copied once under the track's clip lock, and the lock is taken again only to look up
 * clip gain. Progress counters carry on from file to file, and the first file that fails or is
 * cancelled ends the job without a finished report.
 */
#include "Audio/RebuildClipsRenderJob.h"

#include "Audio/AudioWriterSession.h"
#include "Audio/TrackChainRenderer.h"
#include "Audio/WavAudioWriter.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/SequentialAudioFileReads.h"
#include "Model/Uuid.h"

#include <algorithm>

namespace
{
/** What the job needs of one clip, copied under the track's clip lock. */
struct ClipRecord
{
    // Shared ownership keeps the clip and its file alive after the lock is released, even if the
    // track drops the clip during the render.
    std::shared_ptr<const AudioClip> clip;
    std::shared_ptr<AudioFile> file;
    juce::String clipId;
    int64_t fileStart = 0;
    int64_t sessionStart = 0;
    int64_t sessionEnd = 0;
};

std::vector<ClipRecord> collectOverlappingClips (const AudioTrack& track, int64_t rangeStart, int64_t rangeEnd)
{
    std::vector<ClipRecord> records;

    // Waits: an offline render must see the clip list as it is, never skip it.
    const juce::SpinLock::ScopedLockType lock (track.getClipsLock());
    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr || clip->getAudioFile() == nullptr)
            continue;
        // Both intervals are half open: for the range 1000 to 2000, a clip ending at 1000 or
        // starting at 2000 is left out. A clip of zero length strictly inside the range does pass.
        if (clip->getSessionEndSample() <= rangeStart || clip->getSessionStartSample() >= rangeEnd)
            continue;

        records.push_back ({clip, clip->getAudioFile(), clip->getId(), clip->getFileStartSample(),
                            clip->getSessionStartSample(), clip->getSessionEndSample()});
    }
    return records;
}
} // namespace

//==============================================================================
RebuildClipsRenderJob::RebuildClipsRenderJob (std::shared_ptr<const AudioTrack> t, int64_t start, int64_t end,
                                              double handles, bool whole, bool clipGain,
                                              std::vector<juce::AudioProcessor*> chain, double rate, int channels,
                                              const juce::File& directory, IOfflineProcessorListener* listener,
                                              WriterFactory factory)
    : juce::Thread ("RebuildClipsRenderJob"), track (std::move (t)), startSample (start), endSample (end),
      handleSeconds (handles), wholeFile (whole), applyClipGain (clipGain), processors (std::move (chain)),
      sampleRate (rate), numChannels (channels), outputDirectory (directory), writerFactory (std::move (factory)),
      notifier (listener)
{
    // The factory is called unchecked for each output file, so an empty one has to be replaced
    // here.
    if (! writerFactory)
        writerFactory = [] { return std::make_unique<WavAudioWriter> (24); };
}

RebuildClipsRenderJob::~RebuildClipsRenderJob()
{
    // The thread uses the members, so it must have ended before they are destroyed; the base class
    // destructor would run too late for that.
    cancelAndWait();
}

void RebuildClipsRenderJob::cancelAndWait()
{
    cancel();
    // A timeout of -1 waits without limit, so a block that is inside a processor can hold up the
    // caller until it is done.
    waitForThreadToExit (-1);
}

void RebuildClipsRenderJob::cancel()
{
    // The notifier is cancelled before the thread is told to exit, so a report posted while the
    // thread winds down does not reach the listener.
    notifier.cancel();
    signalThreadShouldExit();
}

//==============================================================================
std::vector<ClipSpec> RebuildClipsRenderJob::buildClipSpecs (const AudioTrack& track, int64_t rangeStart,
                                                             int64_t rangeEnd, double handleSeconds, bool wholeFile,
                                                             double sampleRate)
{
    std::vector<ClipSpec> items;

    for (const auto& record : collectOverlappingClips (track, rangeStart, rangeEnd))
    {
        // Source and session positions advance one to one. A clip at session 1000 to 3000 with
        // file start 500, cut by the range 1500 to 2500, gives r0 1500, r1 2500, q0 1000 and q1
        // 2000.
        const auto r0 = std::max (record.sessionStart, rangeStart);
        const auto r1 = std::min (record.sessionEnd, rangeEnd);
        const auto q0 = record.fileStart + (r0 - record.sessionStart);
        const auto q1 = record.fileStart + (r1 - record.sessionStart);
        const auto fileLength = record.file->getLengthInSamples();
        const ClipSegment segment {q0, q1, r0, r1, record.clip};

        if (wholeFile)
        {
            // Clips of the same file, matched by its id, share one output file, so the audio is
            // rendered once and each clip adds a segment and a mapping to it.
            auto item = std::find_if (items.begin(), items.end(),
                                      [&] (const ClipSpec& s) { return s.source->getId() == record.file->getId(); });
            if (item == items.end())
            {
                items.push_back ({record.file, 0, fileLength, {}, {}});
                item = std::prev (items.end());
            }
            item->segments.push_back (segment);
            // The output begins at source sample 0 in this mode, so q0 is also the offset in the
            // new file.
            item->mappings.push_back ({record.clipId, q0, r0, r1});
            continue;
        }

        // Handles are cut at the file's start and end.
        const auto handle = std::max<int64_t> (0, (int64_t) (handleSeconds * sampleRate));
        // With half a second of handles at 48000 Hz (24000 samples), q0 30000, q1 40000 and a file
        // of 50000 samples, the range read is 6000 to 50000 and the clip's offset in the output is
        // 24000.
        const auto readStart = std::max<int64_t> (q0 - handle, 0);
        // The outer maximum keeps the range from turning negative when a clip points beyond the
        // file's end; its length is then zero.
        const auto readEnd = std::max (readStart, std::min (q1 + handle, fileLength));
        items.push_back ({record.file, readStart, readEnd, {segment}, {{record.clipId, q0 - readStart, r0, r1}}});
    }

    return items;
}

//==============================================================================
void RebuildClipsRenderJob::run()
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

    // Without a track the list is empty, and the job still reports that it finished, with no
    // results.
    const auto items = track != nullptr
                           ? buildClipSpecs (*track, startSample, endSample, handleSeconds, wholeFile, sampleRate)
                           : std::vector<ClipSpec> {};

    int64_t totalSamples = 0;
    for (const auto& item : items)
        totalSamples += item.readEnd - item.readStart;

    const NonRealtimeProcessingScope offline (processors);
    juce::AudioBuffer<float> block (std::max (1, numChannels), maxBlockSize);
    juce::AudioBuffer<float> sourceBlock (std::max (1, numChannels), maxBlockSize);
    int64_t samplesRendered = 0;
    int64_t samplesSinceReport = 0;

    for (const auto& item : items)
    {
        if (threadShouldExit())
            return;

        const auto outcome = renderItem (item, block, sourceBlock, samplesRendered, totalSamples, samplesSinceReport);
        // A failure has already posted its error and a cancel stays silent, so neither may go on
        // to the finished report.
        if (outcome != ItemOutcome::Written)
            return;
    }

    if (! threadShouldExit())
        notifier.postFinished();
}

RebuildClipsRenderJob::ItemOutcome RebuildClipsRenderJob::renderItem (const ClipSpec& item,
                                                                      juce::AudioBuffer<float>& block,
                                                                      juce::AudioBuffer<float>& sourceBlock,
                                                                      int64_t& samplesRendered, int64_t totalSamples,
                                                                      int64_t& samplesSinceReport)
{
    // The same id names the file and goes into the results, which ties the two together.
    const auto audioFileId = uuid::generate_uuid_v4().removeCharacters ("-");
    const auto outputFile = outputDirectory.getChildFile (audioFileId + ".wav");

    auto writer = writerFactory();
    if (writer == nullptr)
    {
        notifier.postError ("Could not open output file");
        return ItemOutcome::Failed;
    }

    AudioWriterSession file (*writer, outputFile, sampleRate, numChannels);
    if (! file.isOpen())
    {
        notifier.postError ("Could not open output file");
        return ItemOutcome::Failed;
    }

    // The processors are shared by all the files, so state such as a reverb tail must not carry
    // over from the previous one.
    for (auto* processor : processors)
        if (processor != nullptr)
            processor->reset();

    const auto sourceChannels = (int) item.source->getChannelCount();
    TrackChainRenderer chain;
    chain.prepare (nullptr, item.readStart, false, processors);
    // Plug-ins of another width than the track run on a scratch of their own, made here.
    chain.prepareBuffers (numChannels, maxBlockSize);

    for (auto position = item.readStart; position < item.readEnd && ! threadShouldExit();)
    {
        // The last block is usually shorter: 1100 samples are rendered as 512, 512 and 76.
        const auto n = (int) std::min<int64_t> (maxBlockSize, item.readEnd - position);

        item.source->readInto (sourceBlock, position, n);
        block.setSize (numChannels, n, false, false, true);
        // Channels the source does not have must be silent, not hold the previous block's output.
        block.clear();

        const auto copied = std::min (numChannels, std::min (sourceChannels, sourceBlock.getNumChannels()));
        for (int c = 0; c < copied; ++c)
            block.copyFrom (c, 0, sourceBlock, c, 0, n);

        // A mono source feeds every output channel.
        if (sourceChannels == 1 && copied == 1)
            for (int c = 1; c < numChannels; ++c)
                block.copyFrom (c, 0, block, 0, 0, n);

        // Gain is applied ahead of the chain, so processors that react to level see the clip at
        // its own gain.
        if (applyClipGain)
            if (const auto gain = clipGainForBlock (item, position, n); gain != 1.0f)
                block.applyGain (gain);

        // A block without one of the chain's processors is not the render asked for.
        if (! chain.processChain (block))
        {
            file.abort();
            notifier.postError (chain.describeSkip());
            return ItemOutcome::Failed;
        }

        if (! file.write (block, n))
        {
            file.abort();
            notifier.postError ("Write failed");
            return ItemOutcome::Failed;
        }

        position += n;
        samplesRendered += n;
        samplesSinceReport += n;
        if (notifier.hasListener() && samplesSinceReport >= progressInterval)
        {
            notifier.postProgress (totalSamples < 1 ? 0.0f
                                                    : (float) ((double) samplesRendered / (double) totalSamples));
            samplesSinceReport = 0;
        }
    }

    // An exit request during the last block also lands here, so even a file with all its samples
    // written is discarded.
    if (threadShouldExit())
    {
        file.abort();
        return ItemOutcome::Cancelled;
    }

    // A result names a file only when that file is really there.
    if (! file.finish() || ! outputFile.existsAsFile())
    {
        notifier.postError ("Could not finish output file");
        return ItemOutcome::Failed;
    }

    // In whole-file mode several clips can point into this one file, each with its own offset.
    for (const auto& mapping : item.mappings)
        renderResults.push_back (
            {mapping.clipId, audioFileId, outputFile, mapping.sourceOffset, mapping.startSample, mapping.endSample});

    return ItemOutcome::Written;
}

// The first segment that contains the middle sample decides. For a block of 512 at position 1000
// the middle is 1256; a segment starting at file sample 1200 and session sample 9000 is then asked
// for its gain at 9056, and the whole block gets it.
float RebuildClipsRenderJob::clipGainForBlock (const ClipSpec& item, int64_t position, int numSamples) const
{
    // One gain per block, taken at its middle sample.
    const auto middle = position + numSamples / 2;

    for (const auto& segment : item.segments)
    {
        if (segment.fileStart <= middle && middle < segment.fileEnd && segment.sessionStart < segment.sessionEnd)
        {
            const auto sessionSample =
                std::min (segment.sessionStart + (middle - segment.fileStart), segment.sessionEnd - 1);

            // The envelope may be edited meanwhile: read it under the track's clip lock.
            const juce::SpinLock::ScopedLockType lock (track->getClipsLock());
            // The track cannot be null here, since segments are only built from a track's clips.
            return segment.clip->getClipGainLinearAtSessionSample (sessionSample);
        }
    }

    // Handles, and the stretches of a whole file that no clip uses, keep their level.
    return 1.0f;
}
