#include "Editing/TimelineClipboardPaste.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/AudioTrackContentSnapshot.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace clipboardpaste
{
/** The new clip for a fragment, or null when the fragment cannot be placed. A fragment
    whose media is offline (no path, or a file that cannot be opened now) becomes an
    unresolved clip that keeps its audio-file id, as an undo would restore it. */
std::shared_ptr<AudioClip> makeClipFromFragment (const ClipboardClipFragment& fragment, int64_t pasteStartSample)
{
    if (fragment.audioFileId.isEmpty() || fragment.lengthSamples <= 0)
        return nullptr;

    int64_t start = 0, end = 0;
    if (__builtin_add_overflow (fragment.offsetSamples, pasteStartSample, &start) || start < 0 ||
        __builtin_add_overflow (start, fragment.lengthSamples, &end))
        return nullptr;

    auto clip = createClipOnSourceOrUnresolved (fragment.audioFilePath, fragment.audioFileId,
                                                fragment.fileStartSample, start, end);
    if (clip == nullptr)
        return nullptr;

    clip->setSampleRate (fragment.sampleRate);
    clip->setFormat (fragment.format);
    clip->setName (fragment.name);
    clip->setColor (fragment.colour);

    if (fragment.fadeIn.has_value() && fragment.fadeIn->lengthSamples <= fragment.lengthSamples)
        clip->setFadeInLength (fragment.fadeIn->lengthSamples, fragment.fadeIn->curve, fragment.fadeIn->exponent);
    if (fragment.fadeOut.has_value() && fragment.fadeOut->lengthSamples <= fragment.lengthSamples)
        clip->setFadeOutLength (fragment.fadeOut->lengthSamples, fragment.fadeOut->curve, fragment.fadeOut->exponent);

    if (! fragment.gainPoints.empty())
    {
        ClipGainEnvelope envelope;
        envelope.setInternalPoints (fragment.gainPoints);
        clip->setClipGainEnvelope (envelope);
    }

    return clip;
}

/** The ranges of the pasted clips, found quickly for each clip of the track: the overwrite
    costs O(N log P) instead of a pass over the track per pasted clip. */
class PastedRanges
{
public:
    explicit PastedRanges (const std::vector<std::shared_ptr<AudioClip>>& pastedClips)
    {
        for (size_t i = 0; i < pastedClips.size(); ++i)
            byStart.push_back ({pastedClips[i]->getSessionStartSample(), pastedClips[i]->getSessionEndSample(), i,
                                pastedClips[i]->getId()});
        std::sort (byStart.begin(), byStart.end(), [] (const auto& a, const auto& b) { return a.start < b.start; });

        int64_t highest = std::numeric_limits<int64_t>::min();
        for (const auto& range : byStart)
            furthestEnd.push_back (highest = std::max (highest, range.end));
    }

    /** Appends what the pasted clips leave of the clip: the clip itself when none overlaps
        it, else the pieces of a copy, in the order placing the pasted clips one by one in
        paste order would leave them. */
    void overwrite (const std::shared_ptr<AudioClip>& clip, std::vector<std::shared_ptr<AudioClip>>& out) const
    {
        const auto s = clip->getSessionStartSample();
        const auto e = clip->getSessionEndSample();

        // Ranges that start before the clip's end, walked back while one could still reach it.
        auto i = (size_t) (std::lower_bound (byStart.begin(), byStart.end(), e,
                                             [] (const Range& range, int64_t value) { return range.start < value; }) -
                           byStart.begin());
        std::vector<const Range*> overlapping;
        while (i > 0 && furthestEnd[i - 1] > s)
        {
            --i;
            if (byStart[i].end > s)
                overlapping.push_back (&byStart[i]);
        }

        if (overlapping.empty())
        {
            out.push_back (clip);
            return;
        }

        std::sort (overlapping.begin(), overlapping.end(),
                   [] (const auto* a, const auto* b) { return a->order < b->order; });

        // The track's own clip is never changed: the render worker may be reading it.
        std::vector<std::shared_ptr<AudioClip>> pieces {clip->duplicateForEdit()};
        for (const auto* range : overlapping)
            pieces = resolveOverlapWithClip (std::move (pieces), range->clipId, range->start, range->end, {});
        out.insert (out.end(), pieces.begin(), pieces.end());
    }

private:
    struct Range
    {
        int64_t start = 0;
        int64_t end = 0;
        size_t order = 0; ///< position in paste order
        juce::String clipId;
    };

    std::vector<Range> byStart;
    std::vector<int64_t> furthestEnd; ///< the largest end among byStart[0..i]
};
} // namespace clipboardpaste

bool pasteClipboardContentToAudioTrack (AudioTrack& track, const ClipboardContentTrackPayload& content,
                                        int64_t pasteStartSample,
                                        std::unordered_map<juce::String, juce::String>& fragmentToClipIds)
{
    if (content.clips.empty() && content.transitions.empty())
        return false;

    std::vector<std::shared_ptr<AudioClip>> pasted;
    for (const auto& fragment : content.clips)
    {
        auto clip = clipboardpaste::makeClipFromFragment (fragment, pasteStartSample);
        if (clip == nullptr)
            continue;

        fragmentToClipIds[fragment.fragmentId] = clip->getId();
        pasted.push_back (std::move (clip));
    }

    if (pasted.empty())
        return false;

    // The track's clips keep their places, each replaced by what the pasted clips leave of
    // it; the pasted clips follow. Every clip is kept, also one whose media is missing.
    const clipboardpaste::PastedRanges ranges (pasted);
    std::vector<std::shared_ptr<AudioClip>> working;
    working.reserve (track.getClips().size() + pasted.size() + 8);
    for (const auto& clip : track.getClips())
        if (clip != nullptr)
            ranges.overwrite (clip, working);
    working.insert (working.end(), pasted.begin(), pasted.end());

    std::vector<TrackCrossfade> transitions;
    for (const auto& transition : content.transitions)
    {
        const auto left = fragmentToClipIds.find (transition.leftFragmentId);
        const auto right = fragmentToClipIds.find (transition.rightFragmentId);
        if (left == fragmentToClipIds.end() || right == fragmentToClipIds.end())
            continue;

        int64_t cut = 0;
        if (__builtin_add_overflow (pasteStartSample, transition.cutOffsetSamples, &cut))
            continue;

        transitions.emplace_back (left->second, right->second, cut, transition.halfLengthSamples, transition.curve,
                                  transition.curveExponent);
    }

    // One commit: a block never plays the pasted clips without their crossfades. The track
    // refuses a crossfade that does not fit between the two new clips.
    track.replaceClipsAddingCrossfades (std::move (working), std::move (transitions));

    return true;
}
