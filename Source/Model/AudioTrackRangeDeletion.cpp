#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrackEditSupport.h"

#include <algorithm>
#include <unordered_map>

using namespace audiotrack;

namespace
{

/** A clip as it was before the deletion changed it: enough to make new pieces of it and to
    find its pieces again afterwards. */
struct ClipDeleteState
{
    std::shared_ptr<AudioFile> file;
    juce::String audioFileId;
    int64_t fileStart = 0;
    int64_t start = 0, end = 0;
    double sampleRate = 48000.0;
    ChannelsFormat format = ChannelsFormat::Mono;
    juce::String name;
    juce::Colour colour;
    ClipFadeMarks fades;
};

/** The crossfades as they were and the states of every clip that takes part in one. */
struct CrossfadeRangeDeleteContext
{
    std::vector<TrackCrossfade> crossfades;
    std::unordered_map<juce::String, ClipDeleteState> states;
};

ClipDeleteState captureClipDeleteState (const AudioClip& clip)
{
    ClipDeleteState state;
    state.file = clip.getAudioFile();
    state.audioFileId = clip.getAudioFileId();
    state.fileStart = clip.getFileStartSample();
    state.start = clip.getSessionStartSample();
    state.end = clip.getSessionEndSample();
    state.sampleRate = clip.getSampleRate();
    state.format = clip.getFormat();
    state.name = clip.getName();
    state.colour = clip.getColor();
    state.fades = ClipFadeMarks::of (clip);
    return state;
}

/** A new clip for [from, to) of the state's source, or null when the source does not reach.
    A clip without a source gives an unresolved piece with its audio-file id, so that
    cutting a range out of it loses nothing outside the range. */
std::shared_ptr<AudioClip> createClipSegment (const ClipDeleteState& state, int64_t from, int64_t to)
{
    if (from >= to || from < state.start)
        return nullptr;

    const auto sourcePosition = from + state.fileStart - state.start;
    if (sourcePosition < 0)
        return nullptr;

    auto segment = state.file != nullptr ? AudioClip::create (state.file, sourcePosition, from, to)
                                         : AudioClip::createUnresolved (state.audioFileId, sourcePosition, from, to);
    segment->setAudioFileId (state.audioFileId);
    segment->setSampleRate (state.sampleRate);
    segment->setFormat (state.format);
    segment->setName (state.name);
    segment->setColor (state.colour);
    return segment;
}

/** The clips now on the track that are pieces of the clip the state was taken from: the same
    source object and alignment, within its former range; sorted by start, then end. */
ClipList findClipFragmentsForState (const ClipList& clips, const ClipDeleteState& state)
{
    ClipList fragments;
    if (state.file == nullptr)
        return fragments;

    const auto alignment = state.fileStart - state.start;

    for (const auto& clip : clips)
        if (clip != nullptr && clip->getAudioFile() == state.file &&
            clip->getFileStartSample() - clip->getSessionStartSample() == alignment &&
            clip->getSessionStartSample() >= state.start && clip->getSessionEndSample() <= state.end)
            fragments.push_back (clip);

    std::sort (fragments.begin(), fragments.end(),
               [] (const std::shared_ptr<AudioClip>& a, const std::shared_ptr<AudioClip>& b)
               {
                   if (a->getSessionStartSample() != b->getSessionStartSample())
                       return a->getSessionStartSample() < b->getSessionStartSample();
                   return a->getSessionEndSample() < b->getSessionEndSample();
               });
    return fragments;
}

/** The remainders of a crossfade whose middle was deleted fade out from the crossfade's
    start and fade in up to its end, with the crossfade's curve. */
void collapseCrossfadeCoveredByDeletion (AudioClip* left, AudioClip* right, const TrackCrossfade& crossfade,
                                         int64_t from, int64_t to)
{
    if (left != nullptr)
    {
        clearFadeOut (*left);
        if (crossfade.getStartSample() < from)
            applyCrossfadeDerivedFadeOut (*left, crossfade.getStartSample(), crossfade);
    }

    if (right != nullptr)
    {
        clearFadeIn (*right);
        if (to < crossfade.getEndSample())
            applyCrossfadeDerivedFadeIn (*right, crossfade.getEndSample(), crossfade);
    }
}

void removeClip (ClipList& clips, const std::shared_ptr<AudioClip>& clip)
{
    const auto found = std::find (clips.begin(), clips.end(), clip);
    if (found == clips.end())
        return;

    clips.erase (found);
}
} // namespace

//==============================================================================
namespace
{
/** Cuts [start, end) out of every clip of the draft, keeping the crossfades consistent.
    The range must not be empty. */
void deleteRangeInDraft (TrackContentDraft& draft, int64_t start, int64_t end)
{
    auto& clips = draft.list();
    {
        CrossfadeRangeDeleteContext context;
        context.crossfades = draft.crossfades.all();
        for (const auto& crossfade : context.crossfades)
            for (const auto* id : {&crossfade.getLeftClipId(), &crossfade.getRightClipId()})
                if (context.states.count (*id) == 0)
                    if (const auto clip = draft.find (*id))
                        context.states.emplace (*id, captureClipDeleteState (*clip));

        //==============================================================================
        // Clip pass.
        for (size_t i = 0; i < clips.size();)
        {
            if (clips[i] == nullptr)
            {
                ++i;
                continue;
            }

            const auto s = clips[i]->getSessionStartSample();
            const auto e = clips[i]->getSessionEndSample();

            if (e <= start || s >= end)
            {
                ++i;
                continue;
            }

            if (s >= start && e <= end)
            {
                clips.erase (clips.begin() + (std::ptrdiff_t) i);
                continue;
            }

            const auto clip = draft.writable (clips[i]);

            const auto state = captureClipDeleteState (*clip);

            // Exact cuts, not the interactive trims: those keep a minimum length (the
            // clip's other fade) that would leave audio inside the range.
            if (s < start && e <= end)
            {
                cutClipToRange (*clip, s, start, state.fades);
                ++i;
                continue;
            }

            if (s >= start && e > end)
            {
                cutClipToRange (*clip, end, e, state.fades);
                ++i;
                continue;
            }

            // The range lies strictly inside the clip: it becomes two pieces. The clip itself
            // keeps the piece its fades belong to (or the larger one), so that its id stays
            // with the material a crossfade or a selection most likely refers to.
            const auto envelope = clip->getClipGainEnvelope();
            const auto& fades = state.fades;
            const bool fadeInCrosses = fades.hasFadeIn && fades.fadeInEnd > start;
            const bool fadeOutClear = ! fades.hasFadeOut || fades.fadeOutStart >= end;

            bool clipIsRightPiece = false;
            if (fadeInCrosses)
                clipIsRightPiece = true;
            else if (fades.hasFadeOut && fades.fadeOutStart < end)
                clipIsRightPiece = false;
            else
                clipIsRightPiece = end < s + (e - s) / 2;

            const bool leftWithFadeIn = ! fadeInCrosses;
            const bool leftWithFadeOut = ! fadeInCrosses || fadeOutClear;
            const bool rightWithFadeOut = fadeInCrosses || fadeOutClear;

            if (clipIsRightPiece)
            {
                cutClipToRange (*clip, end, e, fades, true, rightWithFadeOut);
                if (auto piece = createClipSegment (state, s, start))
                {
                    piece->setClipGainEnvelope (envelope.trimmedCopy (s, start));
                    fades.applyTo (*piece, leftWithFadeIn, leftWithFadeOut);
                    clips.insert (clips.begin() + (std::ptrdiff_t) i, std::move (piece));
                    ++i;
                }
                ++i;
            }
            else
            {
                cutClipToRange (*clip, s, start, fades, leftWithFadeIn, leftWithFadeOut);
                ++i;
                if (auto piece = createClipSegment (state, end, e))
                {
                    piece->setClipGainEnvelope (envelope.trimmedCopy (end, e));
                    fades.applyTo (*piece, true, rightWithFadeOut);
                    clips.insert (clips.begin() + (std::ptrdiff_t) i, std::move (piece));
                    ++i;
                }
            }
        }

        //==============================================================================
        // Crossfade pass: every crossfade stays between the surviving pieces of its clips or
        // turns into fades on what remains.
        if (! context.crossfades.empty())
        {
            std::vector<TrackCrossfade> kept;
            kept.reserve (context.crossfades.size());

            for (const auto& crossfade : context.crossfades)
            {
                const auto leftState = context.states.find (crossfade.getLeftClipId());
                const auto rightState = context.states.find (crossfade.getRightClipId());
                if (leftState == context.states.end() || rightState == context.states.end())
                    continue;

                const auto leftFragments = findClipFragmentsForState (clips, leftState->second);
                const auto rightFragments = findClipFragmentsForState (clips, rightState->second);
                const auto left = leftFragments.empty() ? nullptr : draft.writable (leftFragments.back());
                const auto right = rightFragments.empty() ? nullptr : draft.writable (rightFragments.front());

                const auto cut = crossfade.getCutSample();
                const bool cutInside = start <= cut && cut <= end;

                if (start < crossfade.getEndSample() && cutInside)
                {
                    collapseCrossfadeCoveredByDeletion (left.get(), right.get(), crossfade, start, end);
                    continue;
                }

                if (start < crossfade.getEndSample() && crossfade.getStartSample() < end)
                {
                    if (end < cut)
                    {
                        // The range took a bite out of the crossfade's left half: the right
                        // clip takes over from the range's end and fades in.
                        if (right == nullptr)
                            continue;

                        if (left != nullptr)
                            removeClip (clips, left);

                        clearFadeIn (*right);

                        if (right->getSessionStartSample() > end)
                        {
                            if (end >= right->getSessionEndSample() ||
                                right->getFileStartSample() + (end - right->getSessionStartSample()) < 0)
                                continue;
                            right->trimHead (end, false);
                        }

                        if (left != nullptr)
                            clearFadeOut (*left);

                        applyCrossfadeDerivedFadeIn (*right, crossfade.getEndSample(), crossfade);
                    }
                    else
                    {
                        // The range lies in the right half: the left clip plays on up to the
                        // range's start and fades out.
                        if (left == nullptr)
                            continue;

                        if (right != nullptr)
                            removeClip (clips, right);

                        clearFadeOut (*left);

                        if (left->getSessionEndSample() < start)
                        {
                            if (! canSetClipEndSampleExactly (*left, start))
                                continue;
                            left->trimTail (start, false);
                        }

                        if (right != nullptr)
                            clearFadeIn (*right);

                        applyCrossfadeDerivedFadeOut (*left, crossfade.getStartSample(), crossfade);
                    }
                    continue;
                }

                // The crossfade lies wholly before or after the range: it stays between the
                // pieces that now meet at its cut.
                if (left == nullptr || right == nullptr || left->getId().isEmpty() || right->getId().isEmpty())
                    continue;

                TrackCrossfade rebuilt (left->getId(), right->getId(), cut, crossfade.getHalfLengthSamples(),
                                        crossfade.getCurveType(), crossfade.getCurveExponent());
                rebuilt.setIdForRestore (crossfade.getId());

                if (realizeGeometryInDraft (draft, rebuilt))
                    kept.push_back (std::move (rebuilt));
                else
                    collapseCrossfadeCoveredByDeletion (left.get(), right.get(), crossfade, cut, cut);
            }

            draft.crossfades.set (std::move (kept));
        }
    }
}

/** An empty range deletes nothing (and must not split the clips around it). */
bool isDeletableRange (int64_t start, int64_t end) noexcept
{
    return start < end && start >= 0;
}
} // namespace

void AudioTrack::deleteClipsInRange (int64_t start, int64_t end)
{
    if (! isDeletableRange (start, end))
        return;

    auto draft = beginEdit();
    deleteRangeInDraft (draft, start, end);
    commitEdit (draft);
}

void AudioTrack::ClipWriter::deleteClipsInRange (int64_t start, int64_t end)
{
    if (! isDeletableRange (start, end))
        return;

    deleteRangeInDraft (draft, start, end);
    pruneInvalidCrossfadesInDraft (draft);
}

void AudioTrack::deleteClipsByIds (const std::vector<juce::String>& clipIds)
{
    const auto ids = audiotrack::nonEmptyIds (clipIds);

    if (ids.empty())
        return;

    auto draft = beginEdit();
    std::unordered_set<juce::String> deleted;
    if (ids.size() <= 16 && draft.hasIndexedUniqueIds())
    {
        // Each id lies at one position at most: a few clips are erased where the index puts
        // them, and the commit patches the list instead of installing it whole (many
        // scattered erasures are cheaper as one pass over the list).
        for (const auto& id : ids)
            if (const auto position = positionOfClip (id))
            {
                draft.erase (*position);
                deleted.insert (id);
            }
    }
    else
    {
        std::erase_if (draft.list(),
                       [&] (const std::shared_ptr<AudioClip>& clip)
                       {
                           if (clip == nullptr || ids.count (clip->getId()) == 0)
                               return false;
                           deleted.insert (clip->getId());
                           return true;
                       });
    }

    // The crossfades of the deleted clips, found through the track's index.
    std::vector<size_t> doomed;
    for (const auto& id : deleted)
    {
        const auto found = draft.crossfades.findByClip (id);
        doomed.insert (doomed.end(), found.begin(), found.end());
    }
    std::sort (doomed.begin(), doomed.end());
    doomed.erase (std::unique (doomed.begin(), doomed.end()), doomed.end());

    for (const auto index : doomed)
    {
        const auto& crossfade = draft.crossfades[index];
        const bool leftDeleted = deleted.count (crossfade.getLeftClipId()) > 0;
        const bool rightDeleted = deleted.count (crossfade.getRightClipId()) > 0;

        // The survivor of a crossfaded pair keeps its side of the crossfade as a fade.
        if (leftDeleted != rightDeleted)
        {
            const auto& survivorId = leftDeleted ? crossfade.getRightClipId() : crossfade.getLeftClipId();
            if (const auto survivor = draft.findWritable (survivorId))
            {
                const auto length = std::min (survivor->getClipLength(), crossfade.getHalfLengthSamples());
                if (length > 0)
                {
                    if (leftDeleted)
                        survivor->setFadeInLength (length, crossfade.getCurveType(), crossfade.getCurveExponent());
                    else
                        survivor->setFadeOutLength (length, crossfade.getCurveType(), crossfade.getCurveExponent());
                }
            }
        }
    }
    draft.crossfades.eraseAt (doomed);

    commitEdit (draft);
}
