/*
 * Places the file range of an import draft on audio tracks, and tells beforehand whether it would
 * land on clips that are already there. The draft travels through the edit state: run stores it,
 * clear removes it, and the draft-based overlap check and importFromDraft read it back and test
 * its validity again, because the file may have gone in between. That check and the append both
 * get their session range from placedRange, so they agree on where the clip lies. Ids that lead to
 * no audio track are skipped and do not count as failures.
 */
#include "Model/ImportClipAction.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"

#include <optional>
#include <utility>

namespace
{
/** The session range [position, position + out - in) of the draft, or empty when it cannot
    be placed (negative position, empty range, or a range beyond the sample type). */
std::optional<std::pair<int64_t, int64_t>> placedRange (const ImportClipDraft& draft, int64_t position)
{
    int64_t length = 0, end = 0;
    // The builtins return true when the result does not fit, so no signed overflow takes place; a
    // negative in with a very large out can already overflow the subtraction. For in 100, out 300
    // and position 1000 the length is 200 and the range [1000, 1200).
    if (position < 0 || draft.sampleIn >= draft.sampleOut ||
        __builtin_sub_overflow (draft.sampleOut, draft.sampleIn, &length) ||
        __builtin_add_overflow (position, length, &end))
        return std::nullopt;

    return std::make_pair (position, end);
}

// The static downcast relies on the isAudioTrack test before it. The raw pointer takes no share in
// ownership, so something else must keep the track alive while it is used.
AudioTrack* asAudioTrack (const std::shared_ptr<Track>& track) noexcept
{
    return track != nullptr && track->isAudioTrack() ? static_cast<AudioTrack*> (track.get()) : nullptr;
}
} // namespace

//==============================================================================
void ImportClipAction::run (Edit& edit, const ImportClipDraft& draft)
{
    if (draft.isValid())
        edit.getEditState().setImportClipDraft (draft, nullptr);
}

void ImportClipAction::clear (Edit& edit)
{
    edit.getEditState().clearImportClipDraft (nullptr);
}

bool ImportClipAction::wouldOverlapExistingClips (const Edit& edit, const std::vector<juce::String>& trackIds,
                                                  int64_t sessionPosition)
{
    if (sessionPosition < 0)
        return false;

    const auto draft = edit.getEditState().getImportClipDraft();
    if (! draft.has_value() || ! draft->isValid())
        return false;

    const auto range = placedRange (*draft, sessionPosition);
    if (! range.has_value())
        return false;

    // The other overload adds this length to the position again, which cannot overflow here since
    // placedRange has already formed the same end.
    return wouldOverlapExistingClips (edit, trackIds, range->first, range->second - range->first);
}

bool ImportClipAction::wouldOverlapExistingClips (const Edit& edit, const std::vector<juce::String>& trackIds,
                                                  int64_t sessionPosition, int64_t length)
{
    int64_t end = 0;
    if (sessionPosition < 0 || length < 1 || __builtin_add_overflow (sessionPosition, length, &end))
        return false;

    const auto start = sessionPosition;

    for (const auto& trackId : trackIds)
    {
        if (trackId.isEmpty())
            continue;

        const auto* track = asAudioTrack (TrackLookup::findTrackById (edit, trackId));
        if (track == nullptr)
            continue;

        // Both ranges are half-open, hence the strict comparisons: against a clip at [1000, 2000),
        // a start of 2000 is free and a start of 1999 overlaps.
        for (const auto& clip : track->getClips())
            if (clip != nullptr && clip->getSessionStartSample() < end && start < clip->getSessionEndSample())
                return true;
    }

    return false;
}

bool ImportClipAction::appendClipFromDraft (AudioTrack& track, const ImportClipDraft& draft, int64_t sessionPosition)
{
    // A range that starts before the file's first sample names no part of the file.
    if (! draft.sourceFile.existsAsFile() || ! (draft.sampleRate > 0.0) || draft.sampleIn < 0 ||
        draft.audioFileId.isEmpty())
        return false;

    // The range is settled before the file is opened or the track touched, so a refusal leaves
    // both as they were.
    const auto range = placedRange (draft, sessionPosition);
    if (! range.has_value())
        return false;

    std::shared_ptr<AudioFile> source;
    if (! draft.unresolved)
    {
        source = AudioFile::get (draft.sourceFile);

        // A file the reader cannot open comes back without channels: treated as no source,
        // so the clip is unresolved instead of bound to a file that has no audio.
        if (source != nullptr && source->getChannelCount() == 0)
            source.reset();

        if (source != nullptr)
            source->bindAudioFileId (draft.audioFileId);
    }

    const auto [start, end] = *range;
    // The source is passed without being moved from, because its channel count is still needed
    // below.
    auto clip = source != nullptr ? AudioClip::create (source, draft.sampleIn, start, end)
                                  : AudioClip::createUnresolved (draft.audioFileId, draft.sampleIn, start, end);

    clip->setAudioFileId (draft.audioFileId);
    clip->setSampleRate (draft.sampleRate);
    clip->setName (draft.sourceFile.getFileName());

    // Only an opened source tells a channel count; an unresolved clip leaves the track's format
    // alone.
    if (source != nullptr)
    {
        const auto format = formatForChannelCount (source->getChannelCount());
        clip->setFormat (format);
        track.setFormat (format);
    }

    // replaceClips appends under the track's clip lock and notifies after releasing it.
    auto clips = track.getClips();
    clips.push_back (std::move (clip));
    track.replaceClips (std::move (clips));
    return true;
}

bool ImportClipAction::importFromDraft (Edit& edit, const std::vector<juce::String>& trackIds, int64_t sessionPosition)
{
    if (sessionPosition < 0)
        return false;

    const auto draft = edit.getEditState().getImportClipDraft();
    if (! draft.has_value() || ! draft->isValid())
        return false;

    bool added = false;
    for (const auto& trackId : trackIds)
    {
        if (trackId.isEmpty())
            continue;

        // The append stands left of the || so that it runs for each track; with the operands
        // swapped, the first success would short-circuit the rest and they would get no clip.
        if (auto* track = asAudioTrack (TrackLookup::findTrackById (edit, trackId)))
            added = appendClipFromDraft (*track, *draft, sessionPosition) || added;
    }

    return added;
}
