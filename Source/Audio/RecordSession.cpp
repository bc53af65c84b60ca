#include "Audio/RecordSession.h"

#include "Audio/AudioTrackNode.h"
#include "Audio/RenderEpoch.h"
#include "Debug/DiagnosticLog.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"

#include <algorithm>

namespace
{
void log (const juce::String& line)
{
    juce::Logger::writeToLog (line);
}

} // namespace

RecordSession::RecordSession (int maxSecondsIn, const RenderEpoch* renderEpochIn)
    : maxSeconds (maxSecondsIn), renderEpoch (renderEpochIn)
{
}

void RecordSession::setRecordingsDirectory (const juce::File& folder)
{
    recordingsFolder = folder;

    // Only looked at, never created here: a session that never records leaves no folder.
    if (folder != juce::File() && folder.isDirectory())
        for (const auto& leftover : folder.findChildFiles (juce::File::findFiles, false, "*.wav.tmp"))
            log ("RecordSession found an interrupted recording: " + leftover.getFullPathName());
}

RecordSession::~RecordSession()
{
    // The registry is cleared before the graph goes, so no node is touched here; the
    // captured audio is discarded.
    trackNodes.clear();
    releaseRecorders (std::move (activeRecorders));
    releaseHeldRecorders();

    // A render call that never returned keeps its recorders: leaking them is the only
    // safe choice left.
    for (auto& held : recordersAwaitingRelease)
        [[maybe_unused]] auto* leaked = held.recorder.release();
}

//==============================================================================
void RecordSession::registerTrackNode (const juce::String& trackId, AudioTrackNode* node)
{
    if (node == nullptr)
        return;

    auto found = trackNodes.find (trackId);
    if (found == trackNodes.end())
    {
        if (spareTrackNodeEntries.empty())
        {
            found = trackNodes.emplace (trackId, nullptr).first;
        }
        else
        {
            auto spare = std::move (spareTrackNodeEntries.back());
            spareTrackNodeEntries.pop_back();
            spare.key() = trackId;
            found = trackNodes.insert (std::move (spare)).position;
        }
    }

    auto& entry = found->second;
    if (entry != nullptr && entry != node)
        entry->setActiveRecorder (nullptr); // the replaced node must not keep writing

    entry = node;

    if (active)
        node->setActiveRecorder (findRecorder (trackId));
}

void RecordSession::unregisterTrackNode (const juce::String& trackId)
{
    const auto found = trackNodes.find (trackId);
    if (found == trackNodes.end())
        return;

    if (active && found->second != nullptr)
        found->second->setActiveRecorder (nullptr);

    trackNodes.erase (found);
}

void RecordSession::clearTrackNodes()
{
    // While recording, the nodes about to be replaced stop writing now; the rebuilt nodes
    // get the recorders back when they are registered.
    if (active)
        detachAllNodes();

    spareTrackNodeEntries.reserve (spareTrackNodeEntries.size() + trackNodes.size());
    while (! trackNodes.empty())
    {
        auto spare = trackNodes.extract (trackNodes.begin());
        spare.mapped() = nullptr;
        spareTrackNodeEntries.push_back (std::move (spare));
    }
}

//==============================================================================
void RecordSession::begin (int64_t start, double rate, int blockSizeIn)
{
    if (! activeRecorders.empty())
    {
        detachAllNodes();
        releaseRecorders (std::move (activeRecorders));
        activeRecorders.clear();
    }
    releaseHeldRecorders();

    if (recordingsFolder == juce::File())
    {
        log ("RecordSession::begin no project folder: nothing is recorded");
        return;
    }

    active = true;
    startSample = start;
    endSample = start;
    sampleRate = rate;
    blockSize = blockSizeIn;

    debug::writeDiagnostic ("RecordSession::begin at sample " + juce::String (start));

    const auto capacity = (int64_t) std::max (1.0, rate * (double) maxSeconds);

    for (const auto& [trackId, node] : trackNodes)
    {
        if (node == nullptr)
            continue;

        const auto track = node->getTrack();
        if (track == nullptr || ! node->isTrackArmed())
        {
            node->setActiveRecorder (nullptr);
            continue;
        }

        auto recorder = std::make_unique<Recorder> (std::max (1, getChannelCount (node->getFormat())), capacity, rate);
        // A take that cannot be opened still records into its ring; ending it then reports
        // that it could not be written.
        auto file = makeRecordingFile (trackId);
        recorder->startStreaming (file);
        node->setActiveRecorder (recorder.get());
        activeRecorders.push_back ({trackId, track, std::move (recorder), std::move (file)});

        debug::writeDiagnostic ("RecordSession::begin armed track " + trackId);
    }
}

void RecordSession::end (int64_t endSampleIn)
{
    active = false;
    endSample = std::max (endSampleIn, startSample);

    debug::writeDiagnostic ("RecordSession::end at sample " + juce::String (endSample));

    detachAllNodes();

    auto recorders = std::move (activeRecorders);
    activeRecorders.clear();

    // The render thread may be inside a pushBuffer of a recorder it read before the
    // detach: reading the capture (or freeing it) must wait for that block to end.
    if (! renderThreadLetGo())
    {
        log ("RecordSession::end renderThreadBusy recordings discarded=" + juce::String ((int) recorders.size()));
        for (auto& recorder : recorders)
            recordersAwaitingRelease.push_back (std::move (recorder));
        return;
    }

    for (const auto& recorder : recorders)
        finalizeRecorder (recorder);
}

//==============================================================================
juce::File RecordSession::recordingsDirectory() const
{
    const auto& directory = recordingsFolder;
    if (directory == juce::File())
        return {};

    if (! directory.isDirectory() && directory.createDirectory().failed())
        log ("RecordSession::recordingsDirectory creation failed : " + directory.getFullPathName());

    return directory;
}

//==============================================================================
Recorder* RecordSession::findRecorder (const juce::String& trackId) const noexcept
{
    for (const auto& activeRecorder : activeRecorders)
        if (activeRecorder.trackId == trackId)
            return activeRecorder.recorder.get();

    return nullptr;
}

void RecordSession::detachAllNodes()
{
    for (const auto& [trackId, node] : trackNodes)
        if (node != nullptr)
            node->setActiveRecorder (nullptr);
}

void RecordSession::finalizeRecorder (const ActiveRecorder& activeRecorder)
{
    const auto track = activeRecorder.track.lock();
    if (track == nullptr || activeRecorder.recorder == nullptr)
        return; // the recorder's destruction discards its take

    auto& recorder = *activeRecorder.recorder;
    const auto captured = recorder.getWritePosition();

    // The clip spans the recorded time when that is shorter than the capture, and the
    // whole capture otherwise.
    auto length = endSample - startSample;
    if (length < 1 || length >= captured)
    {
        if (captured < 1)
        {
            log ("RecordSession::finalizeRecorder no samples for " + activeRecorder.trackId);
            return;
        }
        length = captured;
    }

    const auto& file = activeRecorder.file;
    if (! recorder.finish())
    {
        log ("RecordSession::finalizeRecorder could not write " + file.getFullPathName());
        return;
    }

    debug::writeDiagnostic ("RecordSession::finalizeRecorder wrote " + file.getFullPathName());
    if (recorder.isIncomplete())
        log ("RecordSession::finalizeRecorder incomplete take " + file.getFullPathName() + ": " +
             juce::String (recorder.getLostSamples()) + " samples lost");

    const auto audioFile = AudioFile::get (file);
    if (audioFile == nullptr || audioFile->getLengthInSamples() < 1)
    {
        log ("RecordSession::finalizeRecorder could not open " + file.getFullPathName() + " no clip added to " +
             activeRecorder.trackId);
        return;
    }

    auto clip = AudioClip::create (audioFile, 0, startSample, startSample + length);

    // replaceClips holds the track's clip lock for the change and notifies after it.
    auto clips = track->getClips();
    clips.push_back (std::move (clip));
    track->replaceClips (std::move (clips));

    log ("RecordSession::finalizeRecorder clip added to " + activeRecorder.trackId);
}

juce::File RecordSession::makeRecordingFile (const juce::String& trackId) const
{
    const auto directory = recordingsDirectory();
    const auto baseName = trackId + "_" + juce::String (startSample);

    // A second pass on the same track from the same start must not touch the first
    // recording, which clips may be playing from, nor a take being streamed or one a crash
    // interrupted (their temporary files): take the next free name.
    auto taken = [] (const juce::File& take)
    { return take.exists() || take.getSiblingFile (take.getFileName() + ".tmp").exists(); };
    auto file = directory.getChildFile (baseName + ".wav");
    for (int suffix = 2; taken (file); ++suffix)
        file = directory.getChildFile (baseName + "_" + juce::String (suffix) + ".wav");

    return file;
}

//==============================================================================
bool RecordSession::renderThreadLetGo() const
{
    return renderEpoch == nullptr || renderEpoch->waitForBlocksInProgress (renderReleaseTimeout);
}

void RecordSession::releaseRecorders (std::vector<ActiveRecorder> recorders)
{
    if (recorders.empty())
        return;

    if (renderThreadLetGo())
        return; // destroyed with the vector

    for (auto& recorder : recorders)
        recordersAwaitingRelease.push_back (std::move (recorder));
}

void RecordSession::releaseHeldRecorders()
{
    if (! recordersAwaitingRelease.empty() && renderThreadLetGo())
        recordersAwaitingRelease.clear();
}
