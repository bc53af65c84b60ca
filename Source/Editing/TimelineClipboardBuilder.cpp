/*
 * Builds the clipboard payload for a time range over a set of tracks. The range and tracks are
 * checked first, then all the tracks must agree on the kind of content, and only then is each
 * track cut into fragments. Positions in the fragments are relative to the range start, so a paste
 * can place them elsewhere. A check that fails, or a cut that finds no clips, gives an empty
 * result and not an empty payload.
 */
#include "Editing/TimelineClipboardBuilder.h"

#include "Editing/TracksUndoableAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackDisplayController.h"
#include "Model/Uuid.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace clipboardbuild
{
// The caller decides whether the fade fits its fragment; a fade shorter than one sample counts as
// no fade.
std::optional<ClipboardFade> wholeFade (const Fade& fade, bool inside)
{
    if (fade.lengthSamples < 1 || ! inside)
        return std::nullopt;
    return ClipboardFade {fade.lengthSamples, fade.curveType, fade.curveExponent};
}

/** The clips of one track cut to [r0, r1), with the crossfades that lie wholly inside. */
ClipboardContentTrackPayload cutTrackToRange (const AudioTrack& track, int64_t r0, int64_t r1)
{
    ClipboardContentTrackPayload content;
    // Fragments get fresh ids, so this map is what lets the crossfades below name the fragments
    // instead of the original clips.
    std::unordered_map<juce::String, juce::String> fragmentIdByClipId;

    for (const auto& clip : track.getClips())
    {
        if (clip == nullptr)
            continue;

        const auto s = clip->getSessionStartSample();
        const auto e = clip->getSessionEndSample();
        // The fragment is the overlap [m, t) of clip and range. For a clip from 1000 to 5000 with
        // file start 200 and a range from 2000 to 8000, m is 2000 and t is 5000. The fragment then
        // starts at file sample 1200, has offset 0 and is 3000 samples long. A clip that only
        // touches the range has m equal to t and is skipped.
        const auto m = std::max (r0, s);
        const auto t = std::min (r1, e);
        if (m >= t)
            continue;

        ClipboardClipFragment fragment;
        fragment.fragmentId = uuid::generate_uuid_v4();
        fragment.audioFileId = clip->getAudioFileId();
        fragment.audioFilePath = clip->getAudioFilePath();
        fragment.fileStartSample = clip->getFileStartSample() + (m - s);
        fragment.offsetSamples = m - r0;
        fragment.lengthSamples = t - m;
        fragment.sampleRate = clip->getSampleRate();
        fragment.format = clip->getFormat();
        fragment.name = clip->getName();
        fragment.colour = clip->getColor();

        const auto& fadeIn = clip->getFadeIn();
        const auto& fadeOut = clip->getFadeOut();
        // A fade needs its clip edge to survive the cut and its full length to fit in the
        // fragment. In the example above the fade-in is dropped because the clip start was cut
        // off, while a fade-out of 500 samples is kept, as 4500 is not before 2000.
        fragment.fadeIn = wholeFade (fadeIn, m == s && s + fadeIn.lengthSamples <= t);
        fragment.fadeOut = wholeFade (fadeOut, t == e && e - fadeOut.lengthSamples >= m);
        fragment.gainPoints = clip->getClipGainEnvelope().trimmedCopy (m, t).getInternalPoints();

        fragmentIdByClipId[clip->getId()] = fragment.fragmentId;
        content.clips.push_back (std::move (fragment));
    }

    for (const auto& crossfade : track.getCrossfades())
    {
        const auto left = fragmentIdByClipId.find (crossfade.getLeftClipId());
        const auto right = fragmentIdByClipId.find (crossfade.getRightClipId());
        // Finding both ids is not enough: the two clips may reach into the range while the
        // crossfade itself crosses its border.
        if (left == fragmentIdByClipId.end() || right == fragmentIdByClipId.end() || crossfade.getStartSample() < r0 ||
            crossfade.getEndSample() > r1)
            continue;

        content.transitions.push_back ({left->second, right->second, crossfade.getCutSample() - r0,
                                        crossfade.getHalfLengthSamples(), crossfade.getCurveType(),
                                        crossfade.getCurveExponent()});
    }

    return content;
}
} // namespace clipboardbuild

ClipboardTrackKind resolveClipboardTrackKind (const Edit& edit, const juce::String& trackId)
{
    const auto& state = edit.getEditState();
    const auto mode = state.getTrackSelectedDisplayMode (trackId);
    if (mode == "automation")
        return ClipboardTrackKind::Automation;
    if (mode == "content" && state.getTrackSelectedContentType (trackId) == "waveform")
        return ClipboardTrackKind::Content;
    return ClipboardTrackKind::None;
}

std::optional<TimelineClipboardPayload>
TimelineClipboardBuilder::build (const Edit& edit, const TimelineClipboardRange& range,
                                 const std::vector<juce::String>& trackIds) const
{
    if (range.lengthSamples < 1 || range.trackIds.empty())
        return std::nullopt;

    const auto r0 = range.startSample;
    int64_t r1 = 0;
    // The range end is computed with an overflow check, because signed overflow is undefined in
    // C++ and would spoil every comparison in the cut.
    if (__builtin_add_overflow (r0, range.lengthSamples, &r1))
        return std::nullopt;

    std::unordered_set<juce::String> wanted;
    for (const auto& id : trackIds)
        if (id.isNotEmpty())
            wanted.insert (id);

    // Walking the visible order and not the caller's list sorts the sources as displayed, drops
    // hidden tracks and removes repeated ids.
    std::vector<juce::String> sources;
    for (const auto& id : edit.getTrackDisplayController().getVisibleTrackIdsInOrder())
        if (wanted.count (id) > 0)
            sources.push_back (id);
    if (sources.empty())
        return std::nullopt;

    auto kind = ClipboardTrackKind::None;
    for (const auto& id : sources)
    {
        const auto trackKind = resolveClipboardTrackKind (edit, id);
        if (trackKind == ClipboardTrackKind::None)
            continue;
        // The first track with a kind sets it and a later different one cancels the copy. Tracks
        // of kind None neither set it nor conflict with it.
        if (kind == ClipboardTrackKind::None)
            kind = trackKind;
        else if (trackKind != kind)
            return std::nullopt;
    }
    if (kind != ClipboardTrackKind::Content)
        return std::nullopt;

    TimelineClipboardPayload payload;
    payload.range = range;

    for (const auto& id : sources)
    {
        const auto* track = findAudioTrack (edit, id);
        if (track == nullptr)
            continue;

        auto content = clipboardbuild::cutTrackToRange (*track, r0, r1);
        // Tracks without a clip in the range get no entry, so the contents can list fewer tracks
        // than the range does.
        if (! content.clips.empty())
            payload.contents.push_back ({id, std::move (content)});
    }

    if (payload.contents.empty())
        return std::nullopt;
    return payload;
}
