#pragma once

// A generated project at the scale of a post session, shared by the persistence benchmark,
// the crash-safety child and its test: group folders holding folders of mono audio tracks,
// clips in pairs meeting in crossfades, with fades and clip gain points, volume automation
// lanes, and generated WAV files registered under fixed audio ids (so two processes build
// the same project). Header-only; message thread only.

#include "Automation/AutomationManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"
#include "Persistence/AutomationPersistenceRepository.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/SessionCorePersistenceRepository.h"
#include "Persistence/VideoPersistenceRepository.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace generatedproject
{
struct Shape
{
    int tracks = 500;         ///< in all: 7 group folders, 21 folders, the rest audio tracks
    int clips = 50000;        ///< spread over the audio tracks
    int lanes = 100;          ///< volume lanes with points
    int files = 200;          ///< generated WAV files
    int fileSeconds = 2;      ///< length of each file
    int pointsPerLane = 20;
};

constexpr int sampleRate = 48000;

/** The crash test's project: the benchmark's at 50,000 clips, scaled down in tracks, lanes
    and files for fewer clips. */
inline Shape crashTestShape (int clips)
{
    Shape shape;
    shape.clips = clips;
    shape.tracks = std::clamp (clips / 100, 40, 500);
    shape.files = std::clamp (clips / 250, 10, 200);
    return shape;
}

/** Writes the shape's mono 16-bit WAV files into the folder (kept when already there). */
inline bool writeMedia (const juce::File& folder, const Shape& shape)
{
    if (! folder.createDirectory().wasOk())
        return false;
    juce::WavAudioFormat wav;
    for (int f = 0; f < shape.files; ++f)
    {
        const auto file = folder.getChildFile ("take" + juce::String (f).paddedLeft ('0', 4) + ".wav");
        if (file.existsAsFile())
            continue;
        juce::AudioBuffer<float> buffer (1, shape.fileSeconds * sampleRate);
        juce::Random random (f + 1);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, random.nextFloat() * 0.2f - 0.1f);
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
        if (stream == nullptr)
            return false;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns it now
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            return false;
    }
    return true;
}

/** The fixed audio id of file f. */
inline juce::String audioIdOf (int f)
{
    return "0a0d" + juce::String::toHexString (f).paddedLeft ('0', 8);
}

/** Registers every media file under its fixed id. */
inline bool registerMedia (ProjectAudioService& service, const juce::File& folder, const Shape& shape)
{
    for (int f = 0; f < shape.files; ++f)
    {
        const auto file = folder.getChildFile ("take" + juce::String (f).paddedLeft ('0', 4) + ".wav");
        AudioFileRecord record;
        record.audioFileId = audioIdOf (f);
        record.identityKey = file.getFullPathName();
        record.filePath = file.getFullPathName();
        record.displayName = file.getFileName();
        record.lengthSamples = (int64_t) shape.fileSeconds * sampleRate;
        record.channelCount = 1;
        record.sampleRate = sampleRate;
        if (! service.registerRecord (record))
            return false;
    }
    return true;
}

/** The edit; version changes the project name, gain values and automation values, so two
    versions differ everywhere a save writes. Clips reference their files unresolved (as a
    just-opened project whose media is elsewhere would): a save reads only ids. */
inline std::shared_ptr<Edit> makeEdit (const Shape& shape, int version)
{
    auto edit = std::make_shared<Edit>();
    auto& lifecycle = edit->getTrackLifecycleService();
    // One rebuild of the hierarchy infos at the end, not one per track added: the benchmarks
    // make projects of up to 100,000 tracks.
    std::optional<TrackHierarchyController::RebuildBatch> rebuildOnce (std::in_place,
                                                                      edit->getTrackHierarchyController());
    const auto& standard = getStandardGroupFolders();
    const int groupCount = (int) standard.size();
    const int folderCount = groupCount * 3;
    const int audioCount = shape.tracks - groupCount - folderCount;

    TrackHierarchy::TrackIdList root;
    TrackHierarchy::FolderChildrenMap children;
    int nextId = 1;
    const auto idOf = [&nextId] { return "7ac0" + juce::String::toHexString (nextId++).paddedLeft ('0', 8); };
    const auto attach = [&lifecycle, &idOf] (const std::shared_ptr<Track>& track)
    {
        track->setIdForImport (idOf());
        lifecycle.addImportedTrack (track);
        return track->getId();
    };

    std::vector<juce::String> folders;
    for (const auto& group : standard)
    {
        const auto groupId = attach (TrackGroupFolder::create (group, nullptr));
        root.push_back (groupId);
        for (int i = 0; i < 3; ++i)
        {
            const auto folderId = attach (std::make_shared<FolderTrack> (nullptr, group.code + " " + juce::String (i)));
            children[groupId].push_back (folderId);
            folders.push_back (folderId);
        }
    }

    const int64_t clipLength = sampleRate;
    const int64_t fileLength = (int64_t) shape.fileSeconds * sampleRate;
    int clipsLeft = shape.clips;
    std::vector<std::shared_ptr<AudioTrack>> audioTracks;
    for (int t = 0; t < audioCount; ++t)
    {
        auto track = std::make_shared<AudioTrack> ("Track " + juce::String (t));
        track->setFormat (ChannelsFormat::Mono);
        const auto id = attach (track);
        children[folders[(size_t) t % folders.size()]].push_back (id);
        audioTracks.push_back (track);

        const int count = clipsLeft / (audioCount - t);
        clipsLeft -= count;
        std::vector<std::shared_ptr<AudioClip>> clips;
        std::vector<TrackCrossfade> crossfades;
        clips.reserve ((size_t) count);
        for (int c = 0; c < count; ++c)
        {
            // Pairs meet at a cut; a gap of half a clip separates the pairs.
            const int64_t start = (int64_t) (c / 2) * (2 * clipLength + clipLength / 2) + (c % 2) * clipLength;
            const int file = (t * 7 + c) % shape.files;
            auto clip = AudioClip::createUnresolved (audioIdOf (file), (c * 4800) % (fileLength - clipLength), start,
                                                     start + clipLength);
            clip->setIdForRestore ("c11e" + juce::String::toHexString (t).paddedLeft ('0', 4)
                                   + juce::String::toHexString (c).paddedLeft ('0', 6));
            clip->setName ("Take " + juce::String (c));
            clip->setSampleRate (sampleRate);
            clip->setFadeInLength (c % 2 == 0 ? 4800 : 0, FadeCurveType::ExponentialIn, 2.0f);
            clip->setFadeOutLength (c % 2 == 1 ? 9600 : 0, FadeCurveType::ConstantPower, 2.0f);
            ClipGainEnvelope envelope;
            envelope.setInternalPoints ({{0, 0.7777778f}, {clipLength / 2, 0.5f + 0.1f * (float) version},
                                         {clipLength - 1, 0.7777778f}});
            clip->setClipGainEnvelope (envelope);
            if (c % 2 == 1)
                crossfades.emplace_back (clips.back()->getId(), clip->getId(), start, 2400,
                                         FadeCurveType::ConstantPower, 2.0f);
            clips.push_back (std::move (clip));
        }
        track->replaceClips (std::move (clips));
        track->replaceCrossfades (std::move (crossfades));
    }

    lifecycle.applyHierarchy (TrackHierarchy (root, children));
    rebuildOnce.reset();

    auto& automation = edit->getAutomationManager();
    for (int l = 0; l < shape.lanes && l < (int) audioTracks.size(); ++l)
    {
        std::vector<Automation::Point> points;
        for (int p = 0; p < shape.pointsPerLane; ++p)
            points.push_back ({(juce::int64) p * sampleRate, (float) ((p + l + version) % 10) / 10.0f});
        automation.restoreCommittedPoints (ParameterId::fromTrackId (audioTracks[(size_t) l]->getId(), "native.volume"),
                                           points);
    }

    edit->getEditState().getProjectSettings().setProjectName ("Generated " + juce::String (version));
    return edit;
}

/** A checksum of everything a save writes of the edit (its session core, automation and
    video values as text, the working directory left out). */
inline juce::String checksumOf (const Edit& edit)
{
    auto core = SessionCorePersistenceRepository().serialize (edit);
    if (auto* object = core.getDynamicObject())
        object->removeProperty ("deviceConfiguration");
    const auto text = PersistedJsonWriter::toText (core)
                      + PersistedJsonWriter::toText (AutomationPersistenceRepository().serialize (edit))
                      + PersistedJsonWriter::toText (VideoPersistenceRepository().serialize (edit));
    return juce::String::toHexString ((juce::int64) text.hashCode64()) + "-" + juce::String (text.length());
}
} // namespace generatedproject
