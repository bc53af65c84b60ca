/*
 * Turns an edit into the session core JSON value and builds a new edit from one. Writing walks the
 * tracks in hierarchy order and makes one record per track, with clip and crossfade records inside
 * it. Reading goes in a fixed order: stored hierarchy, working directory, rates and settings, all
 * tracks, then each track's contents, and last the hierarchy applied to the finished edit. The
 * read helpers that return bool use false for "the load fails"; a clip that is merely skipped
 * returns true and leaves its output null. The set of clip ids already used is shared across all
 * tracks of one load.
 */
#include "Persistence/SessionCorePersistenceRepository.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/SamplePositions.h"
#include "Model/StoredIds.h"
#include "Persistence/PersistedValueReader.h"
#include "Persistence/PersistenceError.h"
#include "Persistence/TrackRecordCodec.h"

#include <unordered_set>

namespace
{
namespace sessionCoreText
{
using namespace persistedValues;

// The keys of clip, gain point and crossfade records, made once: there are tens of
// thousands of records, and naming a key from a literal looks it up in the framework's
// string pool under its lock every time.
namespace clipKeys
{
// These strings are the stored format. After a change to one of them, records saved earlier would
// read as if that member were missing and take the fallback given at the read.
const juce::Identifier id ("id");
const juce::Identifier audioFileId ("audioFileId");
const juce::Identifier fileStartSample ("fileStartSample");
const juce::Identifier sessionStartSample ("sessionStartSample");
const juce::Identifier sessionEndSample ("sessionEndSample");
const juce::Identifier fadeInLengthSamples ("fadeInLengthSamples");
const juce::Identifier fadeInCurveType ("fadeInCurveType");
const juce::Identifier fadeInCurveExponent ("fadeInCurveExponent");
const juce::Identifier fadeOutLengthSamples ("fadeOutLengthSamples");
const juce::Identifier fadeOutCurveType ("fadeOutCurveType");
const juce::Identifier fadeOutCurveExponent ("fadeOutCurveExponent");
const juce::Identifier clipGainPoints ("clipGainPoints");
const juce::Identifier sample ("sample");
const juce::Identifier norm ("norm");
const juce::Identifier name ("name");
const juce::Identifier sampleRate ("sampleRate");
const juce::Identifier leftClipId ("leftClipId");
const juce::Identifier rightClipId ("rightClipId");
const juce::Identifier cutSample ("cutSample");
const juce::Identifier halfLengthSamples ("halfLengthSamples");
const juce::Identifier curveType ("curveType");
const juce::Identifier curveExponent ("curveExponent");
} // namespace clipKeys

// Sample positions are cast to juce::int64 because int64_t is a plain long on some platforms, and
// juce::var has no constructor for that type.
juce::var writeClip (const AudioClip& clip)
{
    // Reference counted, but owned by nothing until the juce::var at the end takes it, so an early
    // return added in between would leak the record.
    auto* record = new juce::DynamicObject();
    record->setProperty (clipKeys::id, clip.getId());
    record->setProperty (clipKeys::audioFileId, clip.getAudioFileId());
    record->setProperty (clipKeys::fileStartSample, (juce::int64) clip.getFileStartSample());
    record->setProperty (clipKeys::sessionStartSample, (juce::int64) clip.getSessionStartSample());
    record->setProperty (clipKeys::sessionEndSample, (juce::int64) clip.getSessionEndSample());

    const auto& fadeIn = clip.getFadeIn();
    // A negative length is stored as 0. With -5 in the file, readClip would fail its >= 0 test and
    // drop the curve and exponent along with the length; with 0 it keeps both.
    record->setProperty (clipKeys::fadeInLengthSamples, (juce::int64) std::max<int64_t> (0, fadeIn.lengthSamples));
    record->setProperty (clipKeys::fadeInCurveType, fadeCurveToken (fadeIn.curveType));
    record->setProperty (clipKeys::fadeInCurveExponent, (double) fadeIn.curveExponent);
    const auto& fadeOut = clip.getFadeOut();
    record->setProperty (clipKeys::fadeOutLengthSamples, (juce::int64) std::max<int64_t> (0, fadeOut.lengthSamples));
    record->setProperty (clipKeys::fadeOutCurveType, fadeCurveToken (fadeOut.curveType));
    record->setProperty (clipKeys::fadeOutCurveExponent, (double) fadeOut.curveExponent);

    // The offsets go out exactly as the envelope holds them, and readClip gives them back through
    // setInternalPoints. Both sides must keep the same base, or gain points move on each save and
    // load.
    const auto& points = clip.getClipGainEnvelope().getInternalPoints();
    juce::Array<juce::var> gain;
    gain.ensureStorageAllocated ((int) points.size());
    for (const auto& point : points)
    {
        auto* gainPoint = new juce::DynamicObject();
        gainPoint->setProperty (clipKeys::sample, (juce::int64) point.offset);
        gainPoint->setProperty (clipKeys::norm, (double) point.value);
        gain.add (juce::var (gainPoint));
    }
    record->setProperty (clipKeys::clipGainPoints, gain);
    record->setProperty (clipKeys::name, clip.getName());
    record->setProperty (clipKeys::sampleRate, clip.getSampleRate());
    return juce::var (record);
}

// The two clips are named by id only, so the link holds after a load only where readClip has
// restored the stored clip ids.
juce::var writeCrossfade (const TrackCrossfade& crossfade)
{
    auto* record = new juce::DynamicObject();
    record->setProperty (clipKeys::id, crossfade.getId());
    record->setProperty (clipKeys::leftClipId, crossfade.getLeftClipId());
    record->setProperty (clipKeys::rightClipId, crossfade.getRightClipId());
    record->setProperty (clipKeys::cutSample, (juce::int64) crossfade.getCutSample());
    record->setProperty (clipKeys::halfLengthSamples, (juce::int64) crossfade.getHalfLengthSamples());
    record->setProperty (clipKeys::curveType, fadeCurveToken (crossfade.getCurveType()));
    record->setProperty (clipKeys::curveExponent, (double) crossfade.getCurveExponent());
    return juce::var (record);
}

//==============================================================================
// The settings the project was created with and the settings window edits, as that window
// shows them. The edit's own rates are the root's keys ("projectSampleRate", "frameRate"...).
juce::var writeProjectSettings (const ProjectSettings& settings)
{
    auto* record = new juce::DynamicObject();
    record->setProperty ("sessionFormat", ChannelsFormatToToken (settings.getSessionFormat()));
    // Sample rate, bit depth and frame rate are stored as plain numbers, not as enum positions, so
    // reordering an enum does not change what a saved file means.
    record->setProperty ("sampleRate", ProjectSettings::hertzOf (settings.getSampleRate()));
    record->setProperty ("bitDepth", ProjectSettings::bitsOf (settings.getBitDepth()));
    record->setProperty ("sessionStartTimecode", settings.getSessionStartTimecode());
    record->setProperty ("frameRate", ProjectSettings::framesPerSecond (settings.getFrameRate()));
    return juce::var (record);
}

/** Reads "projectSettings" into the edit's project settings, each value snapped as the new
    project panel snaps it. A file written before they were kept shows what the project runs
    at (the edit state's rates, read before this) and 24 bits. */
bool readProjectSettings (const juce::var& root, EditState& state, juce::String* error)
{
    // Stays null when the member is missing, which is allowed; only a member of another shape
    // makes findMember return false.
    const juce::var* stored = nullptr;
    if (! findMember (root, "projectSettings", Shape::object, stored, "SessionCore bucket", {}, error))
        return false;

    auto& settings = state.getProjectSettings();
    // Every value starts from what the edit runs at, so a single missing member falls back on its
    // own. The project name is not part of "projectSettings" and is carried over from the settings
    // as they stand.
    ProjectSettingsDto values;
    values.projectName = settings.getProjectName();
    values.sessionFormat = state.getProjectOutputFormat();
    values.sampleRate = state.getProjectSampleRate();
    values.bitDepth = 24;
    values.sessionStartTimecode = state.getSessionStartTimecode();
    values.frameRate = state.getFrameRate();
    if (stored != nullptr)
    {
        // A missing or unknown token gives no format, and the project's output format set above
        // stays.
        if (const auto format = ChannelsFormatFromToken (readStringProperty (*stored, "sessionFormat", {})))
            values.sessionFormat = *format;
        values.sampleRate = readDoubleProperty (*stored, "sampleRate", values.sampleRate);
        values.bitDepth = readIntProperty (*stored, "bitDepth", values.bitDepth);
        values.sessionStartTimecode = readStringProperty (*stored, "sessionStartTimecode", values.sessionStartTimecode);
        values.frameRate = readFloatProperty (*stored, "frameRate", values.frameRate);
    }
    // Runs with or without a stored object, so the settings are filled from the edit state even
    // when the file has none.
    settings.applyDto (values);
    return true;
}

/** The edit's own rates, output format and start timecode, the project name and the project
    settings, which the transport and the automation then follow. */
bool readProjectRatesAndSettings (const juce::var& root, Edit& edit, juce::String* error)
{
    auto& state = edit.getEditState();
    // The frame rate first: whether the start timecode reads as one depends on it. Files
    // written before it was kept run at the new edit's rate, as they did.
    if (const auto fps = readFloatProperty (root, "frameRate", 0.0f); fps > 0.0f)
        state.setFrameRate ((float) ProjectSettings::framesPerSecond (ProjectSettings::frameRateFor (fps)));
    // Without a stored timecode the session starts at zero.
    state.setSessionStartTimecode (readStringProperty (root, "sessionStartTimecode", "00:00:00:00"));
    // Three cases: no key at all gives 48000; a positive value such as 44100 is taken; a key that
    // holds 0 or a negative number leaves the new edit's rate alone.
    if (! hasProperty (root, "projectSampleRate"))
        state.setProjectSampleRate (48000.0);
    else if (const auto rate = readDoubleProperty (root, "projectSampleRate", 0.0); rate > 0.0)
        state.setProjectSampleRate (rate);
    // An unknown or missing token keeps the format the new edit was made with.
    if (const auto format = ChannelsFormatFromToken (readStringProperty (root, "projectOutputFormat", {})))
        state.setProjectOutputFormat (*format);
    // Must come before readProjectSettings, which copies the name out of the settings and applies
    // it again with the other values.
    if (const auto name = readStringProperty (root, "projectName", {}); name.isNotEmpty())
        state.getProjectSettings().setProjectName (name);
    // Comes after the rates, format and timecode above because it takes its fallbacks from the
    // edit state.
    if (! readProjectSettings (root, state, error))
        return false;
    // Called once, when all rates are in place; called earlier, it would pass on the new edit's
    // defaults in place of the stored rates.
    edit.followEditStateRates();
    return true;
}

void logSkipped (const juce::String& what, const juce::String& id)
{
    // The id comes from the file and may be of any length, so at most 80 characters of it reach
    // the log.
    juce::Logger::writeToLog (what + id.substring (0, 80));
}

/** One clip record as a clip in out, or null when it is skipped; false (the load fails)
    when the record cannot be kept or dropped safely. */
bool readClip (const juce::var& record, const SessionCoreRepository::AudioIdResolver& resolver,
               std::unordered_set<juce::String, Utf8Hash>& seenClipIds, std::shared_ptr<AudioClip>& out,
               juce::String* error)
{
    // Cleared first so that every skip below can simply return true; the caller reads null as "no
    // clip here".
    out = nullptr;
    // A record without an audio file id has nothing to resolve. The resolver is tested too, since
    // calling an empty std::function throws.
    const auto audioFileId = readStringProperty (record, clipKeys::audioFileId, {});
    if (audioFileId.isEmpty() || ! resolver)
        return true;

    // Read early because the log lines and the error text below name the clip by it. It may be
    // empty.
    const auto storedId = readStringProperty (record, clipKeys::id, {});
    // The model refuses such an id, and a clip without one could never be saved again.
    if (! storedIds::isWellFormed (audioFileId))
    {
        logSkipped ("Clip with a malformed audio file id skipped: ", storedId);
        return true;
    }
    // Each position is an optional. One without a value counts as out of bounds below and fails
    // the load, where a missing end falls back to 0.
    const auto fileStart = readInt64Property (record, clipKeys::fileStartSample, 0);
    const auto sessionStart = readInt64Property (record, clipKeys::sessionStartSample, 0);
    const auto sessionEnd = readInt64Property (record, clipKeys::sessionEndSample, 0);
    // Positions this far out would overflow the plain sums of later edits; dropping the clip
    // would lose it at the next save, so the project is refused instead.
    const auto inBounds = [] (const std::optional<int64_t>& sample)
    { return sample.has_value() && samplePositions::isWithinBounds (*sample); };
    // The order of the tests matters: the length is computed only after both ends are known to
    // have a value and to be in bounds, so no empty optional is read and the subtraction cannot
    // overflow.
    if (! inBounds (fileStart) || ! inBounds (sessionStart) || ! inBounds (sessionEnd)
        || ! samplePositions::isWithinBounds (*sessionEnd - *sessionStart))
        return failWith (error, "Clip position or length is beyond 2^53 samples: "
                                    + (storedId.isNotEmpty() ? storedId : audioFileId).substring (0, 80));
    // A damaged file must not put a clip of no length or a negative source offset into the
    // model: every range computation would go wrong.
    if (*fileStart < 0 || *sessionStart >= *sessionEnd)
    {
        // For example, a start and end of 48000 give a length of 0, and a file start of -1 lies
        // before the audio. Only this clip is dropped; the load goes on.
        logSkipped ("Clip with an unusable range skipped: ", storedId);
        return true;
    }

    // Resolved once per clip, and the result is used again at the end for the channel format. A
    // clip counts as resolved only with both a file and status 0.
    const auto resolved = resolver (audioFileId);
    std::shared_ptr<AudioClip> clip;
    if (resolved.audioFile != nullptr && resolved.status == 0)
        clip = AudioClip::create (resolved.audioFile, *fileStart, *sessionStart, *sessionEnd);
    else
    {
        // The unresolved clip keeps its id and full range, so the arrangement stays in place and
        // the next save still writes the clip.
        juce::Logger::writeToLog ("Unresolved AudioFileId: " + audioFileId + " reason=" + resolved.message);
        clip = AudioClip::createUnresolved (audioFileId, *fileStart, *sessionStart, *sessionEnd);
    }

    // Set on both paths, because serialize leaves out a clip whose audio file id is empty and
    // writes this id back otherwise.
    clip->setAudioFileId (audioFileId);
    // The stored id is used only when it is new to this load and the clip accepts it. Otherwise
    // the clip keeps the id it was created with.
    if (storedId.isNotEmpty())
    {
        if (seenClipIds.contains (storedId))
            logSkipped ("Repeated clip id given a new id: ", storedId);
        else if (! clip->setIdForRestore (storedId))
            logSkipped ("Malformed clip id given a new id: ", storedId);
    }
    // Records the id the clip ended up with, not the stored one. With two records of id "a", the
    // first keeps "a" and enters it here, and the second is then found to be a repeat.
    seenClipIds.insert (clip->getId());

    if (const auto name = readStringProperty (record, clipKeys::name, {}); name.isNotEmpty())
        clip->setName (name);
    // Zero or a negative rate is ignored, and the clip keeps the rate it got when it was created.
    if (const auto rate = readDoubleProperty (record, clipKeys::sampleRate, 0.0); rate > 0.0)
        clip->setSampleRate (rate);

    // The upper limit for both fades. It comes from the clip just built, so the range must be
    // final by here.
    const auto length = clip->getClipLength();
    {
        // A fade that does not fit is dropped whole, not shortened: on a clip of 48000 samples a
        // fade of 48000 is taken and one of 48001 is not. The exponent test also turns away NaN,
        // since any comparison with it is false.
        const auto fadeLength = readInt64Property (record, clipKeys::fadeInLengthSamples, 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, clipKeys::fadeInCurveType, "ExponentialIn"));
        const auto exponent = readFloatProperty (record, clipKeys::fadeInCurveExponent, 2.0f);
        if (fadeLength && *fadeLength >= 0 && *fadeLength <= length && exponent > 0.0f)
            clip->setFadeInLength (*fadeLength, curve, exponent);
    }
    {
        // Same rules as the fade in, with its own default curve. When the test fails, the fade out
        // the clip was created with stays.
        const auto fadeLength = readInt64Property (record, clipKeys::fadeOutLengthSamples, 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, clipKeys::fadeOutCurveType, "ExponentialOut"));
        const auto exponent = readFloatProperty (record, clipKeys::fadeOutCurveExponent, 2.0f);
        if (fadeLength && *fadeLength >= 0 && *fadeLength <= length && exponent > 0.0f)
            clip->setFadeOutLength (*fadeLength, curve, exponent);
    }

    // Null after the call means the record has no gain list, and the clip keeps its own envelope.
    // A list in another shape fails the load, since skipping it would lose the gain at the next
    // save.
    const juce::var* gain = nullptr;
    if (! findMember (record, clipKeys::clipGainPoints, Shape::array, gain, "Clip", storedId, error))
        return false;
    if (gain != nullptr)
    {
        // A point that is no object, or whose offset is missing a usable value or out of bounds,
        // is left out by itself; the rest of the envelope is kept. A point without "norm" reads as
        // 1.0.
        std::vector<ClipGainPoint> points;
        points.reserve ((size_t) gain->getArray()->size());
        for (const auto& point : *gain->getArray())
        {
            if (point.getDynamicObject() == nullptr)
                continue;
            const auto offset = readInt64Property (point, clipKeys::sample, 0);
            if (! offset || ! samplePositions::isWithinBounds (*offset))
                continue;
            points.push_back ({*offset, readFloatProperty (point, clipKeys::norm, 1.0f)});
        }
        // Built completely before the clip gets it, so the clip never holds an envelope with a
        // start but no points.
        ClipGainEnvelope envelope;
        envelope.setClipStartSample (clip->getSessionStartSample());
        envelope.setInternalPoints (std::move (points));
        clip->setClipGainEnvelope (envelope);
    }

    // Only a resolved file can tell its channel count; an unresolved clip keeps the format it was
    // created with.
    if (resolved.audioFile != nullptr && resolved.status == 0)
        clip->setFormat (formatForChannelCount (resolved.audioFile->getChannelCount()));
    // The only place where out gets a clip, so no half-read clip leaves this method.
    out = std::move (clip);
    return true;
}

// Unlike readClip this cannot fail the load: unusable records are left out, and null gives an
// empty list.
std::vector<TrackCrossfade> readCrossfades (const juce::var* records)
{
    std::vector<TrackCrossfade> crossfades;
    const auto* array = records != nullptr ? records->getArray() : nullptr;
    if (array == nullptr)
        return crossfades;

    for (const auto& record : *array)
    {
        if (record.getDynamicObject() == nullptr)
            continue;
        // A crossfade joins two clips, so a record that names only one of them is of no use.
        const auto left = readStringProperty (record, clipKeys::leftClipId, {});
        const auto right = readStringProperty (record, clipKeys::rightClipId, {});
        if (left.isEmpty() || right.isEmpty())
            continue;
        const auto cut = readInt64Property (record, clipKeys::cutSample, 0);
        const auto half = readInt64Property (record, clipKeys::halfLengthSamples, 0);
        const auto curve = fadeCurveFromToken (readStringProperty (record, clipKeys::curveType, "ConstantPower"));
        const auto exponent = readFloatProperty (record, clipKeys::curveExponent, 2.0f);
        // The cut may be any readable position, but the half length must be above 0: a half length
        // of 0 would be a crossfade with no extent.
        if (! cut || ! half || *half <= 0 || exponent <= 0.0f)
            continue;
        TrackCrossfade crossfade (left, right, *cut, *half, curve, exponent);
        // Without a stored id the crossfade keeps the one it was constructed with.
        if (const auto id = readStringProperty (record, clipKeys::id, {}); id.isNotEmpty())
            crossfade.setIdForRestore (id);
        crossfades.push_back (std::move (crossfade));
    }
    return crossfades;
}
} // namespace sessionCoreText
} // namespace

// Always returns a value, even after a problem, so the error text is the only sign of failure. The
// checks here write to it only while it is empty, which keeps the first message.
juce::var SessionCorePersistenceRepository::serialize (const Edit& edit, juce::String* error) const
{
    using namespace sessionCoreText;
    juce::DynamicObject::Ptr root = new juce::DynamicObject();
    root->setProperty ("schemaVersion", schemaVersion);

    // Collected into a local string so that a message already in the caller's error is not
    // overwritten.
    juce::String hierarchyError;
    std::vector<std::shared_ptr<Track>> ordered;
    // The collecting call must stay first in this condition. Behind the test for a null error it
    // would not run for callers that pass none, and no tracks would be written.
    if (! trackRecords::collectTracksInHierarchyOrder (edit, ordered, &hierarchyError) && error != nullptr
        && error->isEmpty())
        *error = hierarchyError;

    juce::Array<juce::var> tracks;
    tracks.ensureStorageAllocated ((int) ordered.size());
    for (const auto& track : ordered)
    {
        auto record = trackRecords::writeTrackHead (*track, trackRecords::IdPosition::afterHeight);
        // Declared for every track, so a track that is not an audio track still gets "clips" and
        // "crossFades" as empty lists.
        juce::Array<juce::var> clips;
        juce::Array<juce::var> crossfades;
        if (track->isAudioTrack())
        {
            // The static_cast is valid only because isAudioTrack was tested just before.
            const auto& audioTrack = static_cast<const AudioTrack&> (*track);
            clips.ensureStorageAllocated ((int) audioTrack.getClips().size());
            for (const auto& clip : audioTrack.getClips())
            {
                if (clip == nullptr)
                    continue;
                // Such a clip could not be read back, as readClip skips records without this id.
                // The error reports it while the remaining clips are still written.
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
        // Writes the plug-in settings as well as the identities; the template export uses the same
        // call without the settings.
        trackRecords::appendInsertsAndSends (*record, *track, trackRecords::InsertContent::identitiesAndSettings,
                                             error);
        tracks.add (juce::var (record.get()));
    }
    root->setProperty ("tracks", tracks);
    root->setProperty ("auxBusFamilies", trackRecords::writeAuxBusFamilies (edit));
    // Gets the same ordered list the track records were made from, so both describe the same
    // tracks.
    trackRecords::appendHierarchy (*root, edit, ordered);

    // These root values are what the edit runs at. "projectSettings" holds the settings window's
    // values separately, and the two may differ.
    const auto& state = edit.getEditState();
    root->setProperty ("sessionStartTimecode", state.getSessionStartTimecode());
    root->setProperty ("projectOutputFormat", ChannelsFormatToToken (state.getProjectOutputFormat()));
    root->setProperty ("projectSampleRate", state.getProjectSampleRate());
    root->setProperty ("frameRate", (double) state.getFrameRate());
    root->setProperty ("projectName", state.getProjectSettings().getProjectName());
    root->setProperty ("projectSettings", writeProjectSettings (state.getProjectSettings()));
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
    // Only an exact match is read: a missing version counts as 0 and is refused, as are 2 and 4.
    if (readIntProperty (value, "schemaVersion", 0) != schemaVersion)
        return failWith (error, "Unsupported session_core bucket schemaVersion");

    // All reading goes into this local edit, so every return false below discards it and leaves
    // the caller's edit alone.
    auto newEdit = std::make_shared<Edit>();
    const juce::String owner ("SessionCore bucket");
    trackRecords::StoredHierarchy storedHierarchy;
    // Read first but applied last, because it can only be applied once the tracks it arranges
    // exist.
    if (! trackRecords::readHierarchy (value, owner, storedHierarchy, error))
        return false;

    const juce::var* device = nullptr;
    if (! findMember (value, "deviceConfiguration", Shape::object, device, owner, {}, error))
        return false;
    if (device != nullptr)
    {
        // A path that is not absolute, or no path, gives an empty working directory and does not
        // fail the load.
        const auto workingDir = readStringProperty (*device, "workingDir", {});
        const auto folder = readAbsoluteFile (workingDir);
        newEdit->setWorkingDirectory (folder ? folder->getFullPathName() : juce::String());
    }

    // The project's output format and rates before any track: a track attached to the new
    // edit's stereo default would get the pan and width of a stereo output.
    if (! readProjectRatesAndSettings (value, *newEdit, error))
        return false;

    // Holds every track together with its record. All tracks are made before the loop below, so
    // outputs and sends can be matched against the whole set and not just the tracks already
    // handled.
    trackRecords::ReadTracks read;
    if (! trackRecords::readTracks (value, owner, *newEdit, read, error))
        return false;

    // Lives outside the track loop so that a clip id repeated on another track is caught too.
    std::unordered_set<juce::String, Utf8Hash> seenClipIds;
    for (const auto& [track, record] : read.tracks)
    {
        trackRecords::applyOutput (*track, record, read);
        if (track->isAudioTrack())
        {
            auto& audioTrack = static_cast<AudioTrack&> (*track);
            // Used only to name the track in an error message.
            const auto trackId = readStringProperty (record, "id", {});
            const juce::var* clipRecords = nullptr;
            const juce::var* crossfadeRecords = nullptr;
            if (! findMember (record, "clips", Shape::array, clipRecords, "Track", trackId, error)
                || ! findMember (record, "crossFades", Shape::array, crossfadeRecords, "Track", trackId, error))
                return false;

            // All clips of a track go in as one change with one notification; appending
            // them one by one would re-index and notify once per clip.
            std::vector<std::shared_ptr<AudioClip>> clips;
            if (clipRecords != nullptr)
            {
                const auto& array = *clipRecords->getArray();
                clips.reserve ((size_t) array.size());
                for (const auto& clipRecord : array)
                {
                    if (clipRecord.getDynamicObject() == nullptr)
                        continue;
                    std::shared_ptr<AudioClip> clip;
                    // False ends the whole load; true with a null clip means this record was
                    // skipped.
                    if (! readClip (clipRecord, resolver, seenClipIds, clip, error))
                        return false;
                    if (clip != nullptr)
                        clips.push_back (std::move (clip));
                }
            }
            // A track without usable clips is left as it is, which spares it a change and a
            // notification.
            if (! clips.empty())
                audioTrack.replaceClips (std::move (clips));
            // Goes in after the clips, since crossfades refer to clips already on the track.
            if (auto crossfades = readCrossfades (crossfadeRecords); ! crossfades.empty())
                audioTrack.replaceCrossfades (std::move (crossfades));
        }
        if (! trackRecords::applyInsertsAndSends (*track, record, read, *newEdit,
                                                 trackRecords::InsertContent::identitiesAndSettings, error))
            return false;
    }

    // A file without a hierarchy gets a flat one: every track at the root in stored order, so
    // tracks A, B and C give the root order A, B, C.
    if (storedHierarchy.isEmpty())
        for (const auto& entry : read.tracks)
            storedHierarchy.rootOrder.push_back (entry.first->getId());

    if (! trackRecords::readAuxBusFamilies (value, owner, *newEdit, error)
        || ! trackRecords::readRegisteredPluginParameters (value, owner, *newEdit, error))
        return false;

    // A start timecode that yields no sample puts the cursor at 0.
    auto& state = newEdit->getEditState();
    // The project's rate, not the new edit's transport's: a 44.1 kHz project must open with
    // its cursor on its start timecode.
    state.setCursorSample (state.getSessionStartSample().value_or (0));
    // Needs the clips in place, as the view is limited to the range they cover.
    newEdit->clampViewToSessionClips();

    if (! trackRecords::applyHierarchy (storedHierarchy, *newEdit, error))
        return false;
    // The one assignment to the caller's edit, reached only after every step has succeeded.
    edit = std::move (newEdit);
    return true;
}
