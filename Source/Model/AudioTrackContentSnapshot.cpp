#include "Model/AudioTrackContentSnapshot.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ClipLockScope.h"
#include "Model/StoredIds.h"
#include "Model/Track.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace
{
/** The snapshot's source when it can be opened now; empty otherwise. */
std::shared_ptr<AudioFile> openSource (const juce::String& path)
{
    // juce::File insists on absolute paths; anything else cannot name a source.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    auto source = AudioFile::get (juce::File (path));

    // A file the reader cannot open comes back without channels: it has no audio to offer,
    // so the clip is better off unresolved than silently bound to nothing.
    if (source != nullptr && source->getChannelCount() == 0)
        return {};

    return source;
}

/** The sources of one restore, opened once per path: a snapshot of thousands of clips
    usually names a handful of files, and each open asks the file system. */
class SourcesByPath
{
public:
    std::shared_ptr<AudioFile> open (const juce::String& path)
    {
        if (const auto known = sources.find (path); known != sources.end())
            return known->second;
        return sources.emplace (path, openSource (path)).first->second;
    }

private:
    std::unordered_map<juce::String, std::shared_ptr<AudioFile>> sources;
};

std::shared_ptr<AudioClip> clipOnSourceOrUnresolved (std::shared_ptr<AudioFile> source,
                                                     const juce::String& audioFileId, int64_t fileStart,
                                                     int64_t sessionStart, int64_t sessionEnd)
{
    // Stored ids come from files: a malformed one would be dropped by the clip's setter and
    // leave a clip that no longer names its media.
    if (audioFileId.isNotEmpty() && ! storedIds::isWellFormed (audioFileId))
        return {};

    std::shared_ptr<AudioClip> clip;
    if (source != nullptr)
    {
        source->bindAudioFileId (audioFileId);
        clip = AudioClip::create (source, fileStart, sessionStart, sessionEnd);
        if (audioFileId.isNotEmpty())
            clip->setAudioFileId (audioFileId);
    }
    else
    {
        clip = AudioClip::createUnresolved (audioFileId, fileStart, sessionStart, sessionEnd);
    }
    return clip;
}

std::shared_ptr<AudioClip> restoreClipFrom (const ClipSnapshot& s, SourcesByPath& sources)
{
    // A missing source must not make the clip unrestorable: undo and redo of every edit on
    // its track would then silently do nothing. Without a source the clip comes back
    // unresolved and keeps everything else, also an empty audio-file id (its clip id still
    // identifies it on the track).
    auto clip = clipOnSourceOrUnresolved (sources.open (s.audioFilePath), s.audioFileId, s.fileStartSample,
                                          s.sessionStartSample, s.sessionEndSample);

    // A malformed stored id fails the restore as a whole rather than leave a clip under an
    // id nobody asked for.
    if (clip == nullptr || ! clip->setIdForRestore (s.clipId))
        return {};
    clip->setSampleRate (s.sampleRate);
    clip->setFormat (s.format);
    clip->setName (s.name);
    clip->setColor (s.color);
    // Each setter refuses a fade that does not fit the clip; the fade then stays at 0.
    clip->setFadeInLength (s.fadeInLength, s.fadeInCurve, s.fadeInExponent);
    clip->setFadeOutLength (s.fadeOutLength, s.fadeOutCurve, s.fadeOutExponent);

    ClipGainEnvelope envelope;
    envelope.setInternalPoints (s.gainPoints);
    clip->setClipGainEnvelope (envelope);
    return clip;
}
} // namespace

//==============================================================================
ClipSnapshot serializeClip (const AudioClip& clip, const Track& track)
{
    ClipSnapshot s;
    s.trackId = track.getId();
    s.clipId = clip.getId();
    s.audioFileId = clip.getAudioFileId();
    s.audioFilePath = clip.getAudioFilePath();
    s.fileStartSample = clip.getFileStartSample();
    s.sessionStartSample = clip.getSessionStartSample();
    s.sessionEndSample = clip.getSessionEndSample();
    s.sampleRate = clip.getSampleRate();
    s.format = clip.getFormat();
    s.name = clip.getName();
    s.color = clip.getColor();

    const auto& fadeIn = clip.getFadeIn();
    s.fadeInLength = std::max<int64_t> (0, fadeIn.lengthSamples);
    s.fadeInCurve = fadeIn.curveType;
    s.fadeInExponent = fadeIn.curveExponent;

    const auto& fadeOut = clip.getFadeOut();
    s.fadeOutLength = std::max<int64_t> (0, fadeOut.lengthSamples);
    s.fadeOutCurve = fadeOut.curveType;
    s.fadeOutExponent = fadeOut.curveExponent;

    s.gainPoints = clip.getClipGainEnvelope().getInternalPoints();
    return s;
}

AudioTrackContentSnapshot serializeAudioTrackContent (const AudioTrack& track)
{
    AudioTrackContentSnapshot snapshot;
    snapshot.trackId = track.getId();

    snapshot.clips.reserve (track.getClips().size());
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            snapshot.clips.push_back (serializeClip (*clip, track));

    snapshot.crossfades.reserve (track.getCrossfades().size());
    for (const auto& crossfade : track.getCrossfades())
        snapshot.crossfades.push_back ({crossfade.getId(), crossfade.getLeftClipId(), crossfade.getRightClipId(),
                                        crossfade.getCutSample(), crossfade.getHalfLengthSamples(),
                                        crossfade.getCurveType(), crossfade.getCurveExponent()});

    return snapshot;
}

//==============================================================================
std::shared_ptr<AudioClip> createClipOnSourceOrUnresolved (const juce::String& audioFilePath,
                                                           const juce::String& audioFileId, int64_t fileStart,
                                                           int64_t sessionStart, int64_t sessionEnd)
{
    if (audioFileId.isNotEmpty() && ! storedIds::isWellFormed (audioFileId))
        return {};
    return clipOnSourceOrUnresolved (openSource (audioFilePath), audioFileId, fileStart, sessionStart, sessionEnd);
}

std::shared_ptr<AudioClip> restoreClip (const ClipSnapshot& s)
{
    SourcesByPath sources;
    return restoreClipFrom (s, sources);
}

std::optional<RestoredTrackContent> prepareAudioTrackRestore (const AudioTrack& track,
                                                              const AudioTrackContentSnapshot& snapshot,
                                                              juce::String& reason)
{
    if (snapshot.trackId.isEmpty() || snapshot.trackId != track.getId())
    {
        reason = "the snapshot names track " + snapshot.trackId.quoted();
        return std::nullopt;
    }

    if (! ClipLockScope::expectNotWritten (track))
    {
        reason = "the track's clips are being written on this thread";
        return std::nullopt;
    }

    RestoredTrackContent content;
    content.clips.reserve (snapshot.clips.size());
    SourcesByPath sources;
    for (const auto& clipSnapshot : snapshot.clips)
    {
        auto clip = restoreClipFrom (clipSnapshot, sources);
        if (clip == nullptr)
        {
            reason = "clip " + clipSnapshot.clipId.quoted() + " has a malformed clip or audio-file id";
            return std::nullopt;
        }
        content.clips.push_back (std::move (clip));
    }

    content.crossfades.reserve (snapshot.crossfades.size());
    for (const auto& c : snapshot.crossfades)
    {
        if (c.leftClipId.isEmpty() || c.rightClipId.isEmpty())
        {
            reason = "crossfade " + c.id.quoted() + " lacks a clip id";
            return std::nullopt;
        }

        TrackCrossfade crossfade (c.leftClipId, c.rightClipId, c.cutSample, c.halfLengthSamples, c.curveType,
                                  c.curveExponent);
        if (! crossfade.setIdForRestore (c.id))
        {
            reason = "crossfade " + c.id.quoted() + " has a malformed id";
            return std::nullopt;
        }
        content.crossfades.push_back (std::move (crossfade));
    }
    return content;
}

bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot, juce::String& reason)
{
    // Everything is built first, so that a failure leaves the track as it was.
    auto content = prepareAudioTrackRestore (track, snapshot, reason);
    if (! content.has_value())
        return false;

    track.replaceContent (std::move (content->clips), std::move (content->crossfades));
    return true;
}

bool restoreAudioTrackContent (AudioTrack& track, const AudioTrackContentSnapshot& snapshot)
{
    juce::String reason;
    return restoreAudioTrackContent (track, snapshot, reason);
}
