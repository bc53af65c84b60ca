#include "Persistence/SessionCorePersistenceRepository.h"

#include "Audio/Transport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/StoredIds.h"
#include "Model/Timecode.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/TrackRecordCodec.h"

#include <unordered_set>

namespace
{
namespace sessionCoreText
{
using namespace persistedValues;

juce::var writeClip (const AudioClip& clip)
{
    auto* record = new juce::DynamicObject();
    record->setProperty ("id", clip.getId());
    record->setProperty ("audioFileId", clip.getAudioFileId());
    record->setProperty ("fileStartSample", (juce::int64) clip.getFileStartSample());
    record->setProperty ("sessionStartSample", (juce::int64) clip.getSessionStartSample());
    record->setProperty ("sessionEndSample", (juce::int64) clip.getSessionEndSample());

    const auto& fadeIn = clip.getFadeIn();
    record->setProperty ("fadeInLengthSamples", (juce::int64) std::max<int64_t> (0, fadeIn.lengthSamples));
    record->setProperty ("fadeInCurveType", fadeCurveToken (fadeIn.curveType));
    record->setProperty ("fadeInCurveExponent", (double) fadeIn.curveExponent);
    const auto& fadeOut = clip.getFadeOut();
    record->setProperty ("fadeOutLengthSamples", (juce::int64) std::max<int64_t> (0, fadeOut.lengthSamples));
    record->setProperty ("fadeOutCurveType", fadeCurveToken (fadeOut.curveType));
    record->setProperty ("fadeOutCurveExponent", (double) fadeOut.curveExponent);

    const auto& points = clip.getClipGainEnvelope().getInternalPoints();
    juce::Array<juce::var> gain;
    gain.ensureStorageAllocated ((int) points.size());
    for (const auto& point : points)
    {
        auto* gainPoint = new juce::DynamicObject();
        gainPoint->setProperty ("sample", (juce::int64) point.offset);
        gainPoint->setProperty ("norm", (double) point.value);
        gain.add (juce::var (gainPoint));
    }
    record->setProperty ("clipGainPoints", gain);
    record->setProperty ("name", clip.getName());
    record->setProperty ("sampleRate", clip.getSampleRate());
    return juce::var (record);
}

juce::var writeCrossfade (const TrackCrossfade& crossfade)
{
    auto* record = new juce::DynamicObject();
    record->setProperty ("id", crossfade.getId());
    record->setProperty ("leftClipId", crossfade.getLeftClipId());
    record->setProperty ("rightClipId", crossfade.getRightClipId());
    record->setProperty ("cutSample", (juce::int64) crossfade.getCutSample());
    record->setProperty ("halfLengthSamples", (juce::int64) crossfade.getHalfLengthSamples());
    record->setProperty ("curveType", fadeCurveToken (crossfade.getCurveType()));
    record->setProperty ("curveExponent", (double) crossfade.getCurveExponent());
    return juce::var (record);
}

ChannelsFormat formatForChannelCount (uint32_t channels)
{
    return channels >= 2 && channels <= 8 ? (ChannelsFormat) (channels - 1) : ChannelsFormat::Mono;
}

void logSkipped (const juce::String& what, const juce::String& id)
{
    juce::Logger::writeToLog (what + id.substring (0, 80));
}

/** One clip record as a clip, or null when it cannot be used. */
std::shared_ptr<AudioClip> readClip (const juce::var& record, const SessionCoreRepository::AudioIdResolver& resolver,
                                     std::unordered_set<juce::String>& seenClipIds)
{
    const auto audioFileId = readStringProperty (record, "audioFileId", {});
    if (audioFileId.isEmpty() || ! resolver)
        return nullptr;

    const auto storedId = readStringProperty (record, "id", {});
    // The model refuses such an id, and a clip without one could never be saved again.
    if (! storedIds::isWellFormed (audioFileId))
    {
        logSkipped ("Clip with a malformed audio file id skipped: ", storedId);
        return nullptr;
    }
    const auto fileStart = readInt64Property (record, "fileStartSample", 0);
    const auto sessionStart = readInt64Property (record, "sessionStartSample", 0);
    const auto sessionEnd = readInt64Property (record, "sessionEndSample", 0);
    // A damaged file must not put a clip of no length, a negative source offset or an
    // overflowing position into the model: every range computation would go wrong.
    if (! fileStart || ! sessionStart || ! sessionEnd || *fileStart < 0 || *sessionStart >= *sessionEnd
        || (*sessionStart < 0 && *sessionEnd > std::numeric_limits<int64_t>::max() + *sessionStart))
    {
        logSkipped ("Clip with an unusable range skipped: ", storedId);
        return nullptr;
    }

    const auto resolved = resolver (audioFileId);
    std::shared_ptr<AudioClip> clip;
    if (resolved.audioFile != nullptr && resolved.status == 0)
        clip = AudioClip::create (resolved.audioFile, *fileStart, *sessionStart, *sessionEnd);
    else
    {
        juce::Logger::writeToLog ("Unresolved AudioFileId: " + audioFileId + " reason=" + resolved.message);
        clip = AudioClip::createUnresolved (audioFileId, *fileStart, *sessionStart, *sessionEnd);
    }

    clip->setAudioFileId (audioFileId);
    if (storedId.isNotEmpty())
    {
        if (seenClipIds.contains (storedId))
            logSkipped ("Repeated clip id given a new id: ", storedId);
        else if (! clip->setIdForRestore (storedId))
            logSkipped ("Malformed clip id given a new id: ", storedId);
    }
    seenClipIds.insert (clip->getId());

    if (const auto name = readStringProperty (record, "name", {}); name.isNotEmpty())
        clip->setName (name);
    if (const auto rate = readDoubleProperty (record, "sampleRate", 0.0); rate > 0.0)
        clip->setSampleRate (rate);

    const auto length = clip->getClipLength();
    {
        const auto fadeLength = readInt64Property (record, "fadeInLengthSamples", 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, "fadeInCurveType", "ExponentialIn"));
        const auto exponent = readFloatProperty (record, "fadeInCurveExponent", 2.0f);
        if (fadeLength && *fadeLength >= 0 && *fadeLength <= length && exponent > 0.0f)
            clip->setFadeInLength (*fadeLength, curve, exponent);
    }
    {
        const auto fadeLength = readInt64Property (record, "fadeOutLengthSamples", 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, "fadeOutCurveType", "ExponentialOut"));
        const auto exponent = readFloatProperty (record, "fadeOutCurveExponent", 2.0f);
        if (fadeLength && *fadeLength >= 0 && *fadeLength <= length && exponent > 0.0f)
            clip->setFadeOutLength (*fadeLength, curve, exponent);
    }

    if (const auto* gain = record.getProperty ("clipGainPoints", {}).getArray())
    {
        std::vector<ClipGainPoint> points;
        points.reserve ((size_t) gain->size());
        for (const auto& point : *gain)
        {
            if (point.getDynamicObject() == nullptr)
                continue;
            const auto offset = readInt64Property (point, "sample", 0);
            if (! offset)
                continue;
            points.push_back ({*offset, readFloatProperty (point, "norm", 1.0f)});
        }
        ClipGainEnvelope envelope;
        envelope.setClipStartSample (clip->getSessionStartSample());
        envelope.setInternalPoints (std::move (points));
        clip->setClipGainEnvelope (envelope);
    }

    if (resolved.audioFile != nullptr && resolved.status == 0)
        clip->setFormat (formatForChannelCount (resolved.audioFile->getChannelCount()));
    return clip;
}

std::vector<TrackCrossfade> readCrossfades (const juce::var& records)
{
    std::vector<TrackCrossfade> crossfades;
    const auto* array = records.getArray();
    if (array == nullptr)
        return crossfades;

    for (const auto& record : *array)
    {
        if (record.getDynamicObject() == nullptr)
            continue;
        const auto left = readStringProperty (record, "leftClipId", {});
        const auto right = readStringProperty (record, "rightClipId", {});
        if (left.isEmpty() || right.isEmpty())
            continue;
        const auto cut = readInt64Property (record, "cutSample", 0);
        const auto half = readInt64Property (record, "halfLengthSamples", 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, "curveType", "ConstantPower"));
        const auto exponent = readFloatProperty (record, "curveExponent", 2.0f);
        if (! cut || ! half || *half <= 0 || exponent <= 0.0f)
            continue;
        TrackCrossfade crossfade (left, right, *cut, *half, curve, exponent);
        if (const auto id = readStringProperty (record, "id", {}); id.isNotEmpty())
            crossfade.setIdForRestore (id);
        crossfades.push_back (std::move (crossfade));
    }
    return crossfades;
}
} // namespace sessionCoreText
} // namespace

juce::var SessionCorePersistenceRepository::serialize (const Edit& edit, juce::String* error) const
{
    using namespace sessionCoreText;
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", schemaVersion);

    juce::String hierarchyError;
    std::vector<std::shared_ptr<Track>> ordered;
    if (! trackRecords::collectTracksInHierarchyOrder (edit, ordered, &hierarchyError) && error != nullptr
        && error->isEmpty())
        *error = hierarchyError;

    juce::Array<juce::var> tracks;
    tracks.ensureStorageAllocated ((int) ordered.size());
    for (const auto& track : ordered)
    {
        auto record = trackRecords::writeTrackHead (*track, trackRecords::IdPosition::afterHeight);
        juce::Array<juce::var> clips;
        juce::Array<juce::var> crossfades;
        if (track->isAudioTrack())
        {
            const auto& audioTrack = static_cast<const AudioTrack&> (*track);
            clips.ensureStorageAllocated ((int) audioTrack.getClips().size());
            for (const auto& clip : audioTrack.getClips())
            {
                if (clip == nullptr)
                    continue;
                if (clip->getAudioFileId().isEmpty())
                {
                    if (error != nullptr && error->isEmpty())
                        *error = "Clip missing AudioFileId";
                    continue;
                }
                clips.add (writeClip (*clip));
            }
            for (const auto& crossfade : audioTrack.getCrossfades())
                crossfades.add (writeCrossfade (crossfade));
        }
        record->setProperty ("clips", clips);
        record->setProperty ("crossFades", crossfades);
        trackRecords::appendInsertsAndSends (*record, *track, true);
        tracks.add (juce::var (record.get()));
    }
    root->setProperty ("tracks", tracks);
    root->setProperty ("auxBusFamilies", trackRecords::writeAuxBusFamilies (edit));
    trackRecords::appendHierarchy (*root, edit, ordered);

    const auto& state = edit.getEditState();
    root->setProperty ("sessionStartTimecode", state.getSessionStartTimecode());
    root->setProperty ("projectOutputFormat", ChannelsFormatToToken (state.getProjectOutputFormat()));
    root->setProperty ("projectSampleRate", state.getProjectSampleRate());
    root->setProperty ("projectName", state.getProjectSettings().getProjectName());
    root->setProperty ("registeredPluginParameters", trackRecords::writeRegisteredPluginParameters (edit));

    auto* device = new juce::DynamicObject();
    device->setProperty ("workingDir", edit.getWorkingDirectory());
    root->setProperty ("deviceConfiguration", juce::var (device));
    return juce::var (root.get());
}

bool SessionCorePersistenceRepository::deserialize (const juce::var& value, const AudioIdResolver& resolver,
                                                    std::shared_ptr<Edit>& edit, juce::String* error) const
{
    using namespace sessionCoreText;
    if (value.getDynamicObject() == nullptr)
        return failWith (error, "SessionCore bucket root must be an object");
    if (readIntProperty (value, "schemaVersion", 0) != schemaVersion)
        return failWith (error, "Unsupported session_core bucket schemaVersion");

    auto newEdit = std::make_shared<Edit>();
    const auto hierarchy = trackRecords::readHierarchy (value);

    if (const auto device = value.getProperty ("deviceConfiguration", {}); device.getDynamicObject() != nullptr)
    {
        const auto workingDir = readStringProperty (device, "workingDir", {});
        const auto folder = readAbsoluteFile (workingDir);
        newEdit->setWorkingDirectory (folder ? folder->getFullPathName() : juce::String());
    }

    trackRecords::ReadTracks read;
    if (! trackRecords::readTracks (value.getProperty ("tracks", {}), *newEdit, read, error))
        return false;

    std::unordered_set<juce::String> seenClipIds;
    for (const auto& [track, record] : read.tracks)
    {
        trackRecords::applyOutput (*track, record, read);
        if (track->isAudioTrack())
        {
            auto& audioTrack = static_cast<AudioTrack&> (*track);
            // All clips of a track go in as one change with one notification; appending
            // them one by one would re-index and notify once per clip.
            std::vector<std::shared_ptr<AudioClip>> clips;
            if (const auto* array = record.getProperty ("clips", {}).getArray())
            {
                clips.reserve ((size_t) array->size());
                for (const auto& clipRecord : *array)
                    if (clipRecord.getDynamicObject() != nullptr)
                        if (auto clip = readClip (clipRecord, resolver, seenClipIds))
                            clips.push_back (std::move (clip));
            }
            if (! clips.empty())
                audioTrack.replaceClips (std::move (clips));
            if (auto crossfades = readCrossfades (record.getProperty ("crossFades", {})); ! crossfades.empty())
                audioTrack.replaceCrossfades (std::move (crossfades));
        }
        trackRecords::applyInsertsAndSends (*track, record, read, *newEdit);
    }

    auto storedHierarchy = hierarchy;
    if (storedHierarchy.isEmpty())
        for (const auto& entry : read.tracks)
            storedHierarchy.rootOrder.push_back (entry.first->getId());

    trackRecords::readAuxBusFamilies (value.getProperty ("auxBusFamilies", {}), *newEdit);
    trackRecords::readRegisteredPluginParameters (value.getProperty ("registeredPluginParameters", {}), *newEdit);

    auto& state = newEdit->getEditState();
    const auto timecode = readStringProperty (value, "sessionStartTimecode", "00:00:00:00");
    state.setSessionStartTimecode (timecode);
    if (! hasProperty (value, "projectSampleRate"))
        state.setProjectSampleRate (48000.0);
    else if (const auto rate = readDoubleProperty (value, "projectSampleRate", 0.0); rate > 0.0)
        state.setProjectSampleRate (rate);
    if (const auto format = ChannelsFormatFromToken (readStringProperty (value, "projectOutputFormat", {})))
        state.setProjectOutputFormat (*format);
    if (const auto name = readStringProperty (value, "projectName", {}); name.isNotEmpty())
        state.getProjectSettings().setProjectName (name);

    const auto transportRate = newEdit->getTransport()->sampleRate.load();
    const auto cursor = Timecode::parseTimecodeToSamples (timecode, transportRate >= 1 ? transportRate : 48000,
                                                          state.getFrameRate());
    state.setCursorSample (cursor.value_or (0));
    newEdit->clampViewToSessionClips();

    if (! trackRecords::applyHierarchy (storedHierarchy, *newEdit, error))
        return false;
    edit = std::move (newEdit);
    return true;
}
