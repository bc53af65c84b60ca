/*
 * Judges, places, moves and removes the crossfades of an audio track, and turns selections into
 * fades or crossfades. Edits work on a draft from beginEdit: helpers change its clips and
 * crossfades, and a commit puts the result on the track, so a draft that is dropped leaves the
 * track as it was. CrossfadeValidator decides whether a crossfade may exist among the given clips;
 * realizeGeometryInDraft then trims the two clips so that they meet at its cut. When clips have
 * moved or been trimmed, the reconcile helpers impose the geometry again or turn the crossfade
 * into plain fades.
 */
#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/ClipLockScope.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>

using namespace audiotrack;

namespace
{
// Reasons a crossfade is refused, in the order they are checked. Callers only tell 0 from
// the rest; the values stay stable for logs and tests.
enum CrossfadeRefusal : int
{
    crossfadeValid = 0,
    missingId = 1,
    missingLeftClip = 2,
    missingRightClip = 3,
    sameClipOnBothSides = 4,
    notDirectSuccessor = 5,
    rightClipNotAfterLeft = 6,
    // Returned from two places: early for a half length below 1, and at the end of the clip checks
    // when the cut lies outside the bounds the two sources allow. The numeric order of the values
    // is therefore not the order of the checks.
    badGeometry = 7,
    badExponent = 8,
    idUsedByAnotherPair = 9,
    pairUsedByAnotherId = 10
};

/** The session position just after the source's last sample; the clip's end without a source.
    A clip whose audio is missing had a source of unknown length: it bounds nothing, so the
    crossfades stored with it survive the load and are saved again unchanged. */
int64_t sourceReach (const AudioClip& clip)
{
    // Works out where the source would end if it were laid out in full. For a clip starting at
    // 1000 that plays its file from sample 200, a file of 5000 samples reaches 1000 - 200 + 5000 =
    // 5800, wherever the clip itself ends.
    if (const auto& file = clip.getAudioFile())
        return clip.getSessionStartSample() - clip.getFileStartSample() + file->getLengthInSamples();

    // The largest value drops out of the std::min in cutBoundsOfClips, so the other clip's source
    // sets the limit. The subtraction made there cannot overflow, because the lower bound is at
    // least 0.
    if (clip.isUnresolvedAudioReference())
        return std::numeric_limits<int64_t>::max();

    return clip.getSessionEndSample();
}

/** A throw-away clip that trims exactly like the given one: the trims without
    keepFadePositions depend only on the source, the file start, the range and the fade
    lengths. A fade longer than the clip makes every such trim refuse; a stand-in without a
    source refuses them all the same. */
std::shared_ptr<AudioClip> makeTrimStandIn (const AudioClip& clip)
{
    const auto length = clip.getClipLength();
    const auto fadeIn = clip.getFadeIn().lengthSamples;
    const auto fadeOut = clip.getFadeOut().lengthSamples;
    const bool fadesFit = fadeIn <= length && fadeOut <= length;

    auto standIn = AudioClip::create (fadesFit ? clip.getAudioFile() : nullptr, clip.getFileStartSample(),
                                      clip.getSessionStartSample(), clip.getSessionEndSample());
    if (fadesFit)
    {
        // The real fade lengths are carried over because they can make a trim refuse. The curve
        // shape plays no part in that, so a fixed one will do.
        standIn->setFadeInLength (std::max (fadeIn, int64_t {0}), FadeCurveType::Linear, 2.0f);
        standIn->setFadeOutLength (std::max (fadeOut, int64_t {0}), FadeCurveType::Linear, 2.0f);
    }
    return standIn;
}

struct GeometryTrims
{
    // Session positions with start < cut < end, which realizeGeometryInDraft checks before it
    // applies them.
    int64_t start = 0, cut = 0, end = 0;
    bool extendLeftHead = false, extendRightTail = false;

    /** Runs the trims and tells whether the clips now meet at the cut with the crossfade's
        handles inside them. */
    bool apply (AudioClip& left, AudioClip& right) const
    {
        // The outer edges move before the edges at the cut. With a left clip at [1500, 2000),
        // start 1300 and cut 1400, trimming the tail first would ask for an end before the clip's
        // own start; once the head is at 1300, an end at 1400 is a valid range.
        if (extendLeftHead)
            left.trimHead (start, false);
        if (extendRightTail)
            right.trimTail (end, false);

        // These work in both directions: a left clip that ends before the cut is lengthened to it,
        // one that runs past it is shortened. The same goes for the head of the right clip.
        left.trimTail (cut, false);
        right.trimHead (cut, false);

        // The results of the single trims are not looked at; where the clips ended up decides. The
        // inner edges must lie exactly on the cut, while the outer edges may reach beyond the
        // crossfade.
        return left.getSessionStartSample() <= start && left.getSessionEndSample() == cut &&
               right.getSessionStartSample() == cut && right.getSessionEndSample() >= end;
    }
};

bool samePosition (const AudioClip& a, const AudioClip& b) noexcept
{
    // Compares the three values a trim can move, so that realizeGeometryInDraft can tell whether
    // the trims did anything to a clip.
    return a.getSessionStartSample() == b.getSessionStartSample() &&
           a.getSessionEndSample() == b.getSessionEndSample() && a.getFileStartSample() == b.getFileStartSample();
}
} // namespace

//==============================================================================
namespace audiotrack
{
// Finds the range of cuts at which both sources have audio for the whole crossfade. Say the left
// source spans 800 to 6800 on the session line and the right one 4000 to 7000: both have audio
// from 4000 to 6800, so with a half length of 500 the cut may lie from 4500 to 6300, both
// included.
std::optional<std::pair<int64_t, int64_t>> cutBoundsOfClips (const AudioClip* left, const AudioClip* right,
                                                             int64_t half)
{
    if (left == nullptr || right == nullptr || half <= 0)
        return std::nullopt;

    // The later of the two source beginnings counts, since both clips sound from the crossfade's
    // start. The 0 keeps the crossfade from beginning before the session does.
    const auto earliest = std::max ({int64_t {0}, left->getSessionStartSample() - left->getFileStartSample(),
                                     right->getSessionStartSample() - right->getFileStartSample()});
    const auto latest = std::min (sourceReach (*left), sourceReach (*right));

    // Checked before adding so that an absurd half length cannot overflow.
    if (latest <= earliest || half > latest - earliest)
        return std::nullopt;

    const auto lowest = earliest + half;
    const auto highest = latest - half;
    // The check above lets through a half length that fits once but not twice. With earliest 0,
    // latest 150 and half 100, lowest is 100 and highest is 50, so no cut is possible.
    if (highest < lowest)
        return std::nullopt;

    return std::make_pair (lowest, highest);
}

std::optional<std::pair<int64_t, int64_t>> cutBoundsInClips (const ClipList& clips, const TrackCrossfade& crossfade)
{
    // An id that finds no clip arrives as null and gives no bounds. Where several entries share an
    // id, the first in the list supplies the source, as in CrossfadeValidator.
    return cutBoundsOfClips (findFirstClip (clips, crossfade.getLeftClipId()).get(),
                             findFirstClip (clips, crossfade.getRightClipId()).get(),
                             crossfade.getHalfLengthSamples());
}

//==============================================================================
namespace
{
    bool crossfadeLessById (const TrackCrossfade* a, const TrackCrossfade* b)
    {
        // Used both for sorting and for the binary search in reasonFor; the two must use the same
        // order or the search would miss entries.
        return a->getId().compare (b->getId()) < 0;
    }

    int compareCrossfadePairs (const TrackCrossfade& a, const TrackCrossfade& b)
    {
        // Orders by the left id and falls back to the right id when the left ones are equal, so
        // that crossfades of the same pair end up next to each other in byPair.
        if (const auto left = a.getLeftClipId().compare (b.getLeftClipId()); left != 0)
            return left;
        return a.getRightClipId().compare (b.getRightClipId());
    }

    bool crossfadesHaveSamePair (const TrackCrossfade& a, const TrackCrossfade& b)
    {
        return a.getLeftClipId() == b.getLeftClipId() && a.getRightClipId() == b.getRightClipId();
    }
} // namespace

CrossfadeValidator::CrossfadeValidator (const ClipList& clips, const std::vector<TrackCrossfade>& crossfades)
{
    // Time order: by start, then end. A stable sort keeps ties in list order, so the result
    // does not change from one call to the next.
    std::vector<const AudioClip*> ordered;
    // The validator keeps raw pointers to the clips and into the crossfade vector. Both must
    // outlive it, and the vector must not be changed or moved from while reasonFor is still to be
    // called.
    ordered.reserve (clips.size());
    for (const auto& clip : clips)
        if (clip != nullptr)
            ordered.push_back (clip.get());

    std::stable_sort (ordered.begin(), ordered.end(),
                      [] (const AudioClip* a, const AudioClip* b)
                      {
                          if (a->getSessionStartSample() != b->getSessionStartSample())
                              return a->getSessionStartSample() < b->getSessionStartSample();
                          return a->getSessionEndSample() < b->getSessionEndSample();
                      });

    // Assigning through operator[] lets a later entry overwrite an earlier one, so a repeated id
    // ends up with its last place in time order: for A, B, A the index of A is 2.
    lastTimeOrderIndex.reserve (ordered.size());
    for (size_t i = 0; i < ordered.size(); ++i)
        lastTimeOrderIndex[ordered[i]->getId()] = i;

    // In contrast to the map above, emplace keeps the entry that is already there, so a repeated
    // id stays with its first clip in list order. Both maps are filled from the same non-null
    // clips, so an id found in one is found in the other.
    firstInList.reserve (ordered.size());
    for (const auto& clip : clips)
        if (clip != nullptr)
            firstInList.emplace (clip->getId(), clip.get());

    byId.reserve (crossfades.size());
    for (const auto& crossfade : crossfades)
        byId.push_back (&crossfade);
    // Two sorted views of the same pointers let reasonFor find rivals for an id or a pair by
    // binary search instead of reading the whole list for each crossfade it judges.
    byPair = byId;

    std::sort (byId.begin(), byId.end(), crossfadeLessById);
    std::sort (byPair.begin(), byPair.end(),
               [] (const TrackCrossfade* a, const TrackCrossfade* b) { return compareCrossfadePairs (*a, *b) < 0; });
}

// The part of the verdict that needs just the two clips and not the other crossfades. The caller
// looks up the time-order places and the clips beforehand. The crossfade's own fields are checked
// first, then the order of the clips, and last the cut against the sources.
int crossfadeReasonByClips (const TrackCrossfade& crossfade, std::optional<size_t> leftOrder,
                            std::optional<size_t> rightOrder, const AudioClip* firstLeft, const AudioClip* firstRight)
{
    const auto& leftId = crossfade.getLeftClipId();
    const auto& rightId = crossfade.getRightClipId();

    if (crossfade.getId().isEmpty())
        return missingId;
    if (leftId.isEmpty())
        return missingLeftClip;
    if (rightId.isEmpty())
        return missingRightClip;
    if (leftId == rightId)
        return sameClipOnBothSides;
    if (crossfade.getHalfLengthSamples() < 1)
        return badGeometry;
    // Written as a negated comparison so that NaN is refused too: NaN > 0 is false, while a test
    // for <= 0 would let it pass.
    if (! (crossfade.getCurveExponent() > 0.0f))
        return badExponent;

    // The id is not empty at this point, yet no clip carries it. The reason is the same as for an
    // empty id.
    if (! leftOrder)
        return missingLeftClip;
    if (! rightOrder)
        return missingRightClip;
    if (*rightOrder <= *leftOrder)
        return rightClipNotAfterLeft;
    // The clips must be neighbours in time order. Places 3 and 4 pass; places 3 and 5 are refused
    // because another clip is sorted between them.
    if (*rightOrder != *leftOrder + 1)
        return notDirectSuccessor;

    const auto start = crossfade.getStartSample();
    const auto end = crossfade.getEndSample();
    const auto cut = crossfade.getCutSample();
    const auto bounds = cutBoundsOfClips (firstLeft, firstRight, crossfade.getHalfLengthSamples());
    // Bounds may be absent because the sources overlap too little. When present, a cut exactly on
    // either bound is still accepted.
    if (start < 0 || end <= start || ! bounds || cut < bounds->first || cut > bounds->second)
        return badGeometry;

    return crossfadeValid;
}

int CrossfadeValidator::reasonFor (const TrackCrossfade& crossfade) const
{
    // An id without a clip becomes an empty place here, which crossfadeReasonByClips reports as a
    // missing clip.
    const auto orderOf = [this] (const juce::String& id) -> std::optional<size_t>
    {
        const auto found = lastTimeOrderIndex.find (id);
        return found != lastTimeOrderIndex.end() ? std::optional<size_t> (found->second) : std::nullopt;
    };
    const auto firstOf = [this] (const juce::String& id) -> const AudioClip*
    {
        const auto found = firstInList.find (id);
        return found != firstInList.end() ? found->second : nullptr;
    };

    if (const auto reason = crossfadeReasonByClips (crossfade, orderOf (crossfade.getLeftClipId()),
                                                    orderOf (crossfade.getRightClipId()),
                                                    firstOf (crossfade.getLeftClipId()),
                                                    firstOf (crossfade.getRightClipId()));
        reason != crossfadeValid)
        return reason;

    // The crossfade itself may be in the list or not. Its own entry has the same id and the same
    // pair, so it does not count as a rival; another entry with its id but different clips does.
    const auto sameId = std::equal_range (byId.begin(), byId.end(), &crossfade, crossfadeLessById);
    for (auto other = sameId.first; other != sameId.second; ++other)
        if (! crossfadesHaveSamePair (**other, crossfade))
            return idUsedByAnotherPair;

    // The reverse check: an entry for the same two clips under a different id refuses the
    // crossfade. To change an existing crossfade, the new one must therefore carry the old id.
    const auto sameClipPair =
        std::equal_range (byPair.begin(), byPair.end(), &crossfade,
                          [] (const TrackCrossfade* a, const TrackCrossfade* b) { return compareCrossfadePairs (*a, *b) < 0; });
    for (auto other = sameClipPair.first; other != sameClipPair.second; ++other)
        if ((*other)->getId() != crossfade.getId())
            return pairUsedByAnotherId;

    return crossfadeValid;
}

void pruneInvalidCrossfadesInDraft (TrackContentDraft& draft)
{
    if (draft.crossfades.empty())
        return;
    auto& crossfades = draft.crossfades.all();

    // Every crossfade is judged against the list as it was, so two crossfades fighting over
    // one pair or one id both go.
    std::vector<bool> invalid (crossfades.size(), false);
    bool anyInvalid = false;
    {
        // The inner block ends the validator's life before entries are moved out of the vector
        // below, because it holds pointers to them. One validator serves the whole loop, so the
        // sorting is done once.
        const CrossfadeValidator validator (draft.list(), crossfades);
        for (size_t i = 0; i < crossfades.size(); ++i)
        {
            invalid[i] = validator.reasonFor (crossfades[i]) != 0;
            anyInvalid = anyInvalid || invalid[i];
        }
    }

    if (! anyInvalid)
        return;

    // The crossfades that stay keep their relative order. This point is reached only when at least
    // one has to go; otherwise the list is left untouched.
    std::vector<TrackCrossfade> kept;
    kept.reserve (crossfades.size());
    for (size_t i = 0; i < crossfades.size(); ++i)
        if (! invalid[i])
            kept.push_back (std::move (crossfades[i]));

    crossfades = std::move (kept);
}

//==============================================================================
bool realizeGeometryInDraft (TrackContentDraft& draft, const TrackCrossfade& crossfade, bool* clipsChanged)
{
    // Cleared before the first check, so a refusal reports no change. A caller that does not need
    // the answer passes null.
    if (clipsChanged != nullptr)
        *clipsChanged = false;

    GeometryTrims trims;
    trims.start = crossfade.getStartSample();
    trims.cut = crossfade.getCutSample();
    trims.end = crossfade.getEndSample();

    const auto left = draft.find (crossfade.getLeftClipId());
    const auto right = draft.find (crossfade.getRightClipId());
    const auto bounds = cutBoundsOfClips (left.get(), right.get(), crossfade.getHalfLengthSamples());
    if (! bounds || trims.start < 0 || ! (trims.start < trims.cut && trims.cut < trims.end) ||
        trims.cut < bounds->first || trims.cut > bounds->second)
        return false;

    // Two ids that lead to the same clip can pass the bounds check above, but one clip cannot both
    // end and start at the cut.
    if (left == nullptr || right == nullptr || left == right)
        return false;

    // Asked for the far ends of the crossfade although the clips are trimmed to the cut: the left
    // clip sounds on until the crossfade's end and the right one already from its start.
    if (! canSetClipEndSampleExactly (*left, trims.end) || ! canSetClipStartSampleExactly (*right, trims.start))
        return false;

    // An outer edge is moved only when the clip is too short to hold its half of the crossfade.
    // With start 9500, a left clip beginning at 9700 is drawn out to 9500, while one beginning at
    // 2000 keeps its head.
    trims.extendLeftHead = left->getSessionStartSample() > trims.start;
    trims.extendRightTail = right->getSessionEndSample() < trims.end;

    if (trims.extendLeftHead && ! canSetClipStartSampleExactly (*left, trims.start))
        return false;
    if (trims.extendRightTail && ! canSetClipEndSampleExactly (*right, trims.end))
        return false;

    // A trim that the clips' fades refuse would leave the pair half trimmed: try the trims on
    // stand-ins first and touch the real clips only when the whole geometry works out.
    const auto leftStandIn = makeTrimStandIn (*left);
    const auto rightStandIn = makeTrimStandIn (*right);
    if (! trims.apply (*leftStandIn, *rightStandIn))
        return false;

    const bool changes = ! samePosition (*left, *leftStandIn) || ! samePosition (*right, *rightStandIn);

    [[maybe_unused]] const bool realized = trims.apply (*draft.writable (left), *draft.writable (right));
    jassert (realized);

    if (clipsChanged != nullptr)
        *clipsChanged = changes;

    return true;
}
} // namespace audiotrack

std::optional<std::pair<int64_t, int64_t>> resolveCrossfadeCutBounds (const AudioTrack& track,
                                                                      const TrackCrossfade& crossfade)
{
    // Uses the crossfade's clip ids and half length but not its cut, so it can answer for a
    // crossfade that is not on the track or whose cut is still to be chosen.
    return cutBoundsInClips (track.getClips(), crossfade);
}

//==============================================================================
int AudioTrack::validateCrossfade (const TrackCrossfade& crossfade) const
{
    // Builds the validator's sorted tables for this one question. Code that judges several
    // crossfades against the same lists should share one validator, as
    // pruneInvalidCrossfadesInDraft does.
    return CrossfadeValidator (clips, crossfades).reasonFor (crossfade);
}

bool AudioTrack::realizeCrossfadeGeometry (const TrackCrossfade& crossfade)
{
    auto draft = beginEdit();
    const auto realized = realizeGeometryInDraft (draft, crossfade);
    // The commit comes first and runs even when the geometry was refused; the draft is then
    // unchanged by it. The result is true only when the geometry was imposed and the commit
    // succeeded.
    return commitSucceeded (draft) && realized;
}

//==============================================================================
namespace audiotrack
{
bool addOrUpdateCrossfadeInDraft (TrackContentDraft& draft, TrackCrossfade crossfade)
{
    // Judged before a clip is touched. A refusal here or by the geometry below leaves the draft
    // unchanged, so callers that add several can go on with the next one.
    if (CrossfadeValidator (draft.list(), draft.crossfades.all()).reasonFor (crossfade) != 0)
        return false;

    if (! realizeGeometryInDraft (draft, crossfade))
        return false;

    // While the crossfade exists the clips' own fades on that side are not used.
    clearFadeOut (*draft.findWritable (crossfade.getLeftClipId()));
    // Both lookups are dereferenced without a check because realizeGeometryInDraft has just found
    // the two clips by the same ids.
    clearFadeIn (*draft.findWritable (crossfade.getRightClipId()));

    auto& crossfades = draft.crossfades.all();
    // The validator has already refused an id held by another pair and a pair held under another
    // id, so what goes here is the crossfade's own earlier entry. The updated one is appended and
    // may thus change its place in the list.
    std::erase_if (crossfades,
                   [&crossfade] (const TrackCrossfade& other)
                   {
                       return other.getId() == crossfade.getId() ||
                              (other.getLeftClipId() == crossfade.getLeftClipId() &&
                               other.getRightClipId() == crossfade.getRightClipId());
                   });
    crossfades.push_back (std::move (crossfade));
    return true;
}
} // namespace audiotrack

bool AudioTrack::addOrUpdateCrossfade (TrackCrossfade crossfade)
{
    auto draft = beginEdit();
    if (! addOrUpdateCrossfadeInDraft (draft, std::move (crossfade)))
        return false;

    // The same crossfade added again over clips that already fit it changes nothing.
    return commitEdit (draft);
}

bool AudioTrack::addOrUpdateCrossfades (std::vector<TrackCrossfade> toAdd)
{
    auto draft = beginEdit();
    bool added = false;
    // The call stands to the left of || so that it runs for each crossfade, even after one was
    // added. Each is judged against the draft as the earlier ones left it, and a refused one is
    // skipped.
    for (auto& crossfade : toAdd)
        added = addOrUpdateCrossfadeInDraft (draft, std::move (crossfade)) || added;

    return added && commitEdit (draft);
}

void AudioTrack::replaceClipsAddingCrossfades (std::vector<std::shared_ptr<AudioClip>> newClips,
                                               std::vector<TrackCrossfade> toAdd)
{
    // The draft shares the given clips: one of them that the track holds is duplicated only
    // when a crossfade's geometry changes it, not every clip the list keeps.
    auto draft = beginEdit();
    draft.setList (std::move (newClips));

    // The crossfades the new list leaves invalid go before the new ones are judged, as they
    // would after a commit of the clips alone; the commit prunes in any case.
    if (! toAdd.empty())
        pruneInvalidCrossfadesInDraft (draft);
    // The result is ignored on purpose of the flow: a refused crossfade is left out, while the new
    // clips and the other crossfades still go in.
    for (auto& crossfade : toAdd)
        addOrUpdateCrossfadeInDraft (draft, std::move (crossfade));

    commitEdit (draft, Notify::always);
}

bool AudioTrack::moveCrossfadeCut (const juce::String& crossfadeId, int64_t newCutSample)
{
    return moveCrossfadeCuts ({{crossfadeId, newCutSample}});
}

bool AudioTrack::moveCrossfadeCuts (const std::vector<std::pair<juce::String, int64_t>>& moves)
{
    // Opened at the first move with a usable id and position, so a call made up of invalid moves
    // starts no edit. Later moves work on the same draft and see the clips as earlier moves left
    // them.
    std::optional<TrackContentDraft> draft;
    bool moved = false;
    for (const auto& move : moves)
    {
        const auto& crossfadeId = move.first;
        const auto newCutSample = move.second;
        if (newCutSample < 0 || crossfadeId.isEmpty())
            continue;

        if (! draft.has_value())
            draft = beginEdit();
        const auto index = draft->crossfades.findById (crossfadeId);
        if (! index)
            continue;

        const auto& crossfade = draft->crossfades[*index];
        const auto bounds =
            cutBoundsOfClips (draft->find (crossfade.getLeftClipId()).get(),
                              draft->find (crossfade.getRightClipId()).get(), crossfade.getHalfLengthSamples());
        if (! bounds)
            continue;

        // A request beyond the sources is brought to the nearest possible cut rather than refused:
        // with bounds 4500 and 6300, a request for 7000 becomes 6300. If the cut is already there,
        // the move counts as no change.
        const auto cut = std::clamp (newCutSample, bounds->first, bounds->second);
        const auto previousCut = crossfade.getCutSample();
        if (cut == previousCut)
            continue;

        // A geometry that cannot be imposed leaves this crossfade and its clips as they were.
        auto& found = draft->crossfades.writableAt (*index);
        found.setCutSample (cut);
        if (realizeGeometryInDraft (*draft, found))
            moved = true;
        else
            found.setCutSample (previousCut);
    }

    // The order matters: moved can be true only if a draft was opened, so the optional is not
    // dereferenced while empty.
    return moved && commitSucceeded (*draft);
}

bool AudioTrack::trimCrossfade (const juce::String& crossfadeId, int64_t newHalfLengthSamples)
{
    if (newHalfLengthSamples <= 0 || crossfadeId.isEmpty())
        return false;

    const auto* crossfade = findCrossfadeById (crossfadeId);
    if (crossfade == nullptr || crossfade->getHalfLengthSamples() == newHalfLengthSamples)
        return false;

    // findCrossfadeById returns a pointer into the track's own vector, so the difference to its
    // first element is the position. The draft starts out with the same list and can be addressed
    // by that position.
    const auto index = (size_t) (crossfade - crossfades.data());
    auto draft = beginEdit();
    auto& trimmed = draft.crossfades.writableAt (index);
    // Unlike in moveCrossfadeCuts, the old value need not be put back after a refusal, because the
    // whole draft is then dropped.
    trimmed.setHalfLengthSamples (newHalfLengthSamples);

    if (! realizeGeometryInDraft (draft, trimmed))
        return false;

    return commitSucceeded (draft);
}

//==============================================================================
bool AudioTrack::removeCrossfadeById (const juce::String& crossfadeId)
{
    return removeCrossfadesByIds ({crossfadeId});
}

bool AudioTrack::removeCrossfadesByIds (const std::vector<juce::String>& crossfadeIds)
{
    const auto doomed = audiotrack::nonEmptyIds (crossfadeIds);
    if (doomed.empty())
        return false;

    auto draft = beginEdit();
    // When no crossfade matches, the draft is dropped without a commit, so the listeners are not
    // told of an edit that removed nothing.
    if (std::erase_if (draft.crossfades.all(),
                       [&doomed] (const TrackCrossfade& x) { return doomed.count (x.getId()) > 0; }) == 0)
        return false;

    return commitSucceeded (draft, Notify::always);
}

bool AudioTrack::removeCrossfadeForClipPair (const juce::String& leftClipId, const juce::String& rightClipId)
{
    auto draft = beginEdit();
    // The pair is ordered: removing (A, B) does not touch a crossfade whose left clip is B and
    // whose right clip is A.
    if (std::erase_if (draft.crossfades.all(), [&] (const TrackCrossfade& x)
                       { return x.getLeftClipId() == leftClipId && x.getRightClipId() == rightClipId; }) == 0)
        return false;

    return commitSucceeded (draft, Notify::always);
}

void AudioTrack::clearCrossfades()
{
    if (crossfades.empty())
        return;

    auto draft = beginEdit();
    draft.crossfades.set ({});
    commitEdit (draft, Notify::always);
}

void AudioTrack::replaceCrossfades (std::vector<TrackCrossfade> newCrossfades)
{
    auto draft = beginEdit();
    // The given list replaces the old one as it is. No clip is trimmed here to fit the new
    // crossfades, unlike in addOrUpdateCrossfade.
    draft.crossfades.set (std::move (newCrossfades));
    commitEdit (draft, Notify::always);
}

//==============================================================================
void AudioTrack::pruneInvalidCrossfades()
{
    // The draft is committed without any change of its own, because pruning is part of the commit.
    // Listeners are not told.
    auto draft = beginEdit();
    commitEdit (draft, Notify::never);
}

void AudioTrack::rebuildCrossfadeIndex()
{
    // Every edit installs a fresh index with its crossfades; this one is built off the lock
    // all the same and only swapped in under it.
    std::unordered_map<juce::String, TrackCrossfade*> index;
    // The map points into the crossfade vector, so it must be rebuilt whenever that vector is
    // replaced or reallocated. A clip with a crossfade at both edges has one entry, and the later
    // one in the list wins: with A-B then B-C, the entry for B leads to B-C.
    for (auto& crossfade : crossfades)
    {
        index[crossfade.getLeftClipId()] = &crossfade;
        index[crossfade.getRightClipId()] = &crossfade;
    }

    const ClipLockScope lock (*this);
    // If the lock cannot be entered, the new index is discarded and the old one stays in place.
    if (! lock.entered())
        return;
    const LockHoldTimer timer;
    // After the swap the local map holds the old index. It was declared before the lock, so it is
    // destroyed after the lock is released and its memory is not freed while the lock is held.
    crossfadeByClipId.swap (index);
}

//==============================================================================
TrackCrossfade* AudioTrack::findCrossfadeById (const juce::String& crossfadeId)
{
    const auto index = crossfadeIndex.findById (crossfadeId);
    // The pointer leads into the track's vector and is good only until the next edit replaces that
    // list.
    return index ? &crossfades[*index] : nullptr;
}

const TrackCrossfade* AudioTrack::findCrossfadeById (const juce::String& crossfadeId) const
{
    // The cast is sound because the non-const version merely looks the entry up and changes
    // nothing.
    return const_cast<AudioTrack*> (this)->findCrossfadeById (crossfadeId);
}

TrackCrossfade* AudioTrack::findCrossfadeForClipPair (const juce::String& leftClipId, const juce::String& rightClipId)
{
    for (auto& crossfade : crossfades)
        if (crossfade.getLeftClipId() == leftClipId && crossfade.getRightClipId() == rightClipId)
            return &crossfade;

    return nullptr;
}

const TrackCrossfade* AudioTrack::findCrossfadeForClipPair (const juce::String& leftClipId,
                                                            const juce::String& rightClipId) const
{
    return const_cast<AudioTrack*> (this)->findCrossfadeForClipPair (leftClipId, rightClipId);
}

const TrackCrossfade* AudioTrack::findCrossfadeForClip (const juce::String& clipId) const
{
    // The map holds one crossfade per clip id, so a clip with one at each edge gets just one of
    // them here. Where the side matters, use findCrossfadeForClipPair or compare the left and
    // right ids.
    const auto found = crossfadeByClipId.find (clipId);
    return found != crossfadeByClipId.end() ? found->second : nullptr;
}

//==============================================================================
bool AudioTrack::reconcileCrossfadesTouchingClipSet (const std::unordered_set<juce::String>& clipIds)
{
    auto draft = beginEdit();
    const auto involved = reconcileMovedClipsInDraft (draft, clipIds);
    // Commits even when no crossfade was involved, so that other work of the commit still happens.
    // The result is true only if a crossfade touched one of the clips and the commit succeeded.
    return commitSucceeded (draft, Notify::never) && involved;
}

bool AudioTrack::reconcileCrossfadesTouchingClips (const std::vector<juce::String>& clipIds)
{
    const auto idSet = audiotrack::nonEmptyIds (clipIds);

    if (idSet.empty())
        return false;

    auto draft = beginEdit();
    const auto involved = reconcileMovedClipsInDraft (draft, idSet);

    // A crossfade that was involved but already fitted its clips changes nothing.
    if (involved)
        return commitSucceeded (draft);
    return false;
}

namespace audiotrack
{
// Goes through the crossfades after clips were moved and keeps, adapts or dissolves each one. The
// result says whether a crossfade touched one of the given clips, even if it turned out to fit
// already.
bool reconcileMovedClipsInDraft (TrackContentDraft& draft, const std::unordered_set<juce::String>& clipIds)
{
    bool involved = false;
    std::vector<TrackCrossfade> kept;
    kept.reserve (draft.crossfades.size());

    for (auto crossfade : draft.crossfades.all())
    {
        // If just one clip of a pair moved, the cut stays and the geometry is tried at the old
        // place. If both moved, the cut follows the right clip's start: with that clip now
        // starting at 6000, the cut becomes 6000.
        const bool leftMoved = clipIds.count (crossfade.getLeftClipId()) > 0;
        const bool rightMoved = clipIds.count (crossfade.getRightClipId()) > 0;

        if (! leftMoved && ! rightMoved)
        {
            kept.push_back (std::move (crossfade));
            continue;
        }

        involved = true;

        const auto left = draft.find (crossfade.getLeftClipId());
        const auto right = draft.find (crossfade.getRightClipId());
        // With one of its clips gone the crossfade is dropped, and the remaining clip gets no fade
        // in its place.
        if (left == nullptr || right == nullptr)
            continue;

        // A pair moved together keeps its crossfade at the seam where it now lies.
        if (leftMoved && rightMoved)
            crossfade.setCutSample (right->getSessionStartSample());

        // Only a crossfade whose clips could be brought to its geometry is kept. Otherwise it
        // leaves the list and its shape is handed to the two clips as fades at their edges.
        if (realizeGeometryInDraft (draft, crossfade))
            kept.push_back (std::move (crossfade));
        else
            applyCrossfadeAsBoundaryFades (draft.writable (left).get(), draft.writable (right).get(), crossfade);
    }

    // Replaced once after the loop, since the loop reads the draft's own list.
    draft.crossfades.set (std::move (kept));
    return involved;
}

void reconcileTrimmedClipInDraft (TrackContentDraft& draft, const juce::String& clipId, bool headSide)
{
    // The clip's crossfades, found through the track's index, change in place and those that
    // go are erased after: the others are neither read nor copied (a track may hold one at
    // every cut).
    std::vector<size_t> dropped;
    for (const auto i : draft.crossfades.findByClip (clipId))
    {
        auto& crossfade = draft.crossfades.writableAt (i);
        const bool isLeft = crossfade.getLeftClipId() == clipId;
        const bool isRight = crossfade.getRightClipId() == clipId;

        if (! isLeft && ! isRight)
            continue;

        const auto left = draft.find (crossfade.getLeftClipId());
        const auto right = draft.find (crossfade.getRightClipId());
        if (left == nullptr || right == nullptr)
        {
            // Noted rather than erased at once: erasing now would shift the positions that
            // findByClip returned for the rest of the loop.
            dropped.push_back (i);
            continue;
        }

        // A crossfade on the clip's other edge stays as it is unless the trim reached into
        // it: its geometry is not imposed again, which a clip whose media is offline refuses.
        const bool farSide = headSide ? ! isRight : ! isLeft;
        // Say the head was trimmed and this crossfade, starting at 9500, sits at the clip's tail.
        // A new head at 4000 leaves it alone; a head at 9700 cuts into it, so the checks below
        // decide whether it can stay.
        if (farSide && (headSide ? left->getSessionStartSample() <= crossfade.getStartSample()
                                 : right->getSessionEndSample() >= crossfade.getEndSample()))
            continue;

        // The trimmed edge becomes the new seam.
        if (headSide && isRight)
            crossfade.setCutSample (right->getSessionStartSample());
        else if (! headSide && isLeft)
            crossfade.setCutSample (left->getSessionEndSample());

        const auto start = crossfade.getStartSample();
        const auto end = crossfade.getEndSample();
        const auto cut = crossfade.getCutSample();
        const auto bounds = cutBoundsOfClips (left.get(), right.get(), crossfade.getHalfLengthSamples());

        // Besides the source bounds, this catches a crossfade that no longer touches its clips:
        // one that ends before the left clip begins, or starts after the right clip ends.
        const bool cannotStay = ! bounds || start < 0 || cut < bounds->first || cut > bounds->second ||
                                end < left->getSessionStartSample() || right->getSessionEndSample() < start;

        // A crossfade whose geometry cannot be imposed in full would stay between clips that
        // do not meet at its cut: it is turned into fades instead.
        if (! cannotStay && realizeGeometryInDraft (draft, crossfade))
            continue;

        // Uses the crossfade with its cut already moved to the trimmed edge, if that edge was the
        // one it sits on.
        applyCrossfadeAsBoundaryFades (draft.writable (left).get(), draft.writable (right).get(), crossfade);
        dropped.push_back (i);
    }

    draft.crossfades.eraseAt (dropped);
}
} // namespace audiotrack

namespace
{
/** The length of a fade taken from a selection edge at the sample (a fade-in ending there,
    or a fade-out starting there), or nothing when it does not fit beside the clip's other
    fade. */
std::optional<int64_t> selectionFadeLength (const AudioClip& clip, int64_t sessionSample, bool fadeIn)
{
    const auto length = clip.getClipLength();
    if (fadeIn)
    {
        // For a clip at [1000, 5000) with a fade-out of 1000, a selection ending at 3000 gives a
        // fade-in of 2000. One ending at 4500 would need 3500 + 1000 samples of a 4000-sample clip
        // and gives nothing. The present fade-in is not counted because it will be replaced.
        const auto fadeOut = clip.getFadeOut().lengthSamples;
        const auto newLength = sessionSample - clip.getSessionStartSample();
        if (sessionSample > clip.getSessionEndSample() || length < 1 || newLength < 1 ||
            (fadeOut >= 1 && newLength + fadeOut > length))
            return std::nullopt;
        return newLength;
    }

    const auto fadeInLength = clip.getFadeIn().lengthSamples;
    // The mirror case, measured back from the clip's end: for the clip [1000, 5000), a selection
    // starting at 4000 gives a fade-out of 1000, provided the fade-in is no longer than 3000.
    const auto newLength = clip.getSessionEndSample() - sessionSample;
    if (length < 1 || newLength < 1 || sessionSample < clip.getSessionStartSample() ||
        (fadeInLength >= 1 && fadeInLength + newLength > length))
        return std::nullopt;
    return newLength;
}

bool setFadeDroppingCrossfadesInDraft (TrackContentDraft& draft, const juce::String& clipId, bool fadeIn,
                                       int64_t newLength);
} // namespace

//==============================================================================
bool AudioTrack::applyFadeInFromSelection (const juce::String& clipId, int64_t sessionSample, FadeApplicationMode mode)
{
    if (sessionSample < 0 || clipId.isEmpty())
        return false;

    const auto clip = findClip (clipId);
    if (clip == nullptr)
        return false;

    // In this mode a crossfade at the clip's head is resized instead of being replaced by a fade.
    // If there is none, the request falls through to an ordinary fade-in.
    if (mode == FadeApplicationMode::TrimCrossfade)
    {
        for (const auto& crossfade : crossfades)
        {
            if (crossfade.getRightClipId() != clipId)
                continue;

            // The selection edge becomes the crossfade's end: with the cut at 10000 and the edge
            // at 10800, the half length is 800, and the other side changes by the same amount. An
            // edge at or before the cut is refused.
            const auto half = sessionSample - crossfade.getCutSample();
            if (half < 1)
                return false;

            // Copied, not referenced: trimCrossfade commits an edit that replaces the list this
            // crossfade lives in.
            const auto crossfadeId = crossfade.getId();
            return trimCrossfade (crossfadeId, half);
        }
    }

    const auto newLength = selectionFadeLength (*clip, sessionSample, true);
    return newLength.has_value() && setFadeDroppingCrossfades (clipId, true, *newLength);
}

bool AudioTrack::applyFadeOutFromSelection (const juce::String& clipId, int64_t sessionSample, FadeApplicationMode mode)
{
    if (sessionSample < 0 || clipId.isEmpty())
        return false;

    const auto clip = findClip (clipId);
    if (clip == nullptr)
        return false;

    if (mode == FadeApplicationMode::TrimCrossfade)
    {
        for (const auto& crossfade : crossfades)
        {
            if (crossfade.getLeftClipId() != clipId)
                continue;

            // Here the selection edge becomes the crossfade's start, so the distance is taken the
            // other way: cut 10000 and edge 9400 give 600.
            const auto half = crossfade.getCutSample() - sessionSample;
            if (half < 1)
                return false;

            const auto crossfadeId = crossfade.getId();
            return trimCrossfade (crossfadeId, half);
        }
    }

    const auto newLength = selectionFadeLength (*clip, sessionSample, false);
    return newLength.has_value() && setFadeDroppingCrossfades (clipId, false, *newLength);
}

bool AudioTrack::setFadeDroppingCrossfades (const juce::String& clipId, bool fadeIn, int64_t newLength)
{
    auto draft = beginEdit();
    return setFadeDroppingCrossfadesInDraft (draft, clipId, fadeIn, newLength)
           && commitSucceeded (draft, Notify::always);
}

namespace
{
/** AudioTrack::setFadeDroppingCrossfades on a draft: whether anything changed. */
bool setFadeDroppingCrossfadesInDraft (TrackContentDraft& draft, const juce::String& clipId, bool fadeIn,
                                       int64_t newLength)
{
    // The clip must be in the draft, as the lookup is dereferenced at once. The callers have found
    // it by the same id before they get here.
    auto& clip = *draft.findWritable (clipId);
    // Length and shape are read before anything changes: the length to tell afterwards whether the
    // edit did something, the shape so that the new fade keeps the old curve.
    const auto oldLength = fadeIn ? clip.getFadeIn().lengthSamples : clip.getFadeOut().lengthSamples;
    const auto curveType = fadeIn ? clip.getFadeIn().curveType : clip.getFadeOut().curveType;
    const auto curveExponent = fadeIn ? clip.getFadeIn().curveExponent : clip.getFadeOut().curveExponent;

    // The clip's crossfades are found through the track's index: the list is copied only
    // when one of them goes.
    std::vector<size_t> removed;
    for (const auto i : draft.crossfades.findByClip (clipId))
    {
        // The clip's fade-in side is the crossfade's right clip.
        const auto& crossfade = draft.crossfades[i];
        if ((fadeIn ? crossfade.getRightClipId() : crossfade.getLeftClipId()) != clipId)
            continue;
        // The neighbour loses its fade on the side of the crossfade as well, so removing the
        // crossfade does not leave a stray fade on a clip the user did not select.
        if (const auto partner = draft.findWritable (fadeIn ? crossfade.getLeftClipId() : crossfade.getRightClipId()))
        {
            if (fadeIn)
                clearFadeOut (*partner);
            else
                clearFadeIn (*partner);
        }
        removed.push_back (i);
    }
    draft.crossfades.eraseAt (removed);

    if (fadeIn)
        clip.setFadeInLength (newLength, curveType, curveExponent);
    else
        clip.setFadeOutLength (newLength, curveType, curveExponent);

    // The curve is carried over unchanged, so a new length or a dropped crossfade are the only
    // things that count as a change.
    return ! removed.empty() || oldLength != newLength;
}

/** The crossfade drawn from a selection; redrawing the crossfade of a pair (`existing`)
    keeps its identity and its shape. */
TrackCrossfade selectionCrossfade (const juce::String& leftClipId, const juce::String& rightClipId, int64_t cutSample,
                                   int64_t halfLengthSamples, const TrackCrossfade* existing)
{
    TrackCrossfade crossfade (leftClipId, rightClipId, cutSample, halfLengthSamples, FadeCurveType::ConstantPower,
                              2.0f);
    if (existing != nullptr)
    {
        // The old id is required, not just convenient: CrossfadeValidator refuses a second id for
        // a pair that already has a crossfade.
        crossfade.setIdForRestore (existing->getId());
        crossfade.setCurve (existing->getCurveType(), existing->getCurveExponent());
    }
    return crossfade;
}
} // namespace

bool AudioTrack::applyCrossfadeFromSelection (const juce::String& leftClipId, const juce::String& rightClipId,
                                              int64_t cutSample, int64_t halfLengthSamples)
{
    if (leftClipId.isEmpty() || rightClipId.isEmpty() || halfLengthSamples < 1)
        return false;

    // The pointer to the existing crossfade is used up while the new one is built by value, before
    // addOrUpdateCrossfade starts its edit.
    return addOrUpdateCrossfade (selectionCrossfade (leftClipId, rightClipId, cutSample, halfLengthSamples,
                                                     findCrossfadeForClipPair (leftClipId, rightClipId)));
}

//==============================================================================
namespace
{
/** The clip's fade-in (or fade-out) drawn from its edge to the sample, in the draft. */
bool applyFadeFromSelectionInDraft (TrackContentDraft& draft, const juce::String& clipId, int64_t sessionSample,
                                    bool fadeIn)
{
    const auto clip = sessionSample < 0 || clipId.isEmpty() ? nullptr : draft.find (clipId);
    const auto newLength = clip != nullptr ? selectionFadeLength (*clip, sessionSample, fadeIn) : std::nullopt;
    if (! newLength.has_value() || ! setFadeDroppingCrossfadesInDraft (draft, clipId, fadeIn, *newLength))
        return false;

    // Pruned right away because the draft stays open: further edits in it are judged against this
    // list, and a crossfade that is no longer valid could get them refused.
    pruneInvalidCrossfadesInDraft (draft);
    return true;
}
} // namespace

bool AudioTrack::ClipWriter::applyFadeInFromSelection (const juce::String& clipId, int64_t sessionSample)
{
    // Takes no application mode: a crossfade at the clip's head is dropped in favour of the fade,
    // not trimmed. The change stays in the writer's draft; nothing is committed here.
    return applyFadeFromSelectionInDraft (draft, clipId, sessionSample, true);
}

bool AudioTrack::ClipWriter::applyFadeOutFromSelection (const juce::String& clipId, int64_t sessionSample)
{
    return applyFadeFromSelectionInDraft (draft, clipId, sessionSample, false);
}

bool AudioTrack::ClipWriter::applyCrossfadeFromSelection (const juce::String& leftClipId,
                                                          const juce::String& rightClipId, int64_t cutSample,
                                                          int64_t halfLengthSamples)
{
    if (leftClipId.isEmpty() || rightClipId.isEmpty() || halfLengthSamples < 1)
        return false;

    // Looked up in the draft and not on the track, so a crossfade added or changed earlier through
    // the same writer is found. It is held as a copy, independent of the draft's list.
    std::optional<TrackCrossfade> existing;
    for (const auto i : draft.crossfades.findByClip (leftClipId))
        if (const auto& crossfade = draft.crossfades[i];
            crossfade.getLeftClipId() == leftClipId && crossfade.getRightClipId() == rightClipId)
        {
            existing = crossfade;
            break;
        }
    // A refusal leaves the draft as it was, so the writer can carry on with other edits.
    if (! addOrUpdateCrossfadeInDraft (draft, selectionCrossfade (leftClipId, rightClipId, cutSample, halfLengthSamples,
                                                                  existing ? &*existing : nullptr)))
        return false;

    pruneInvalidCrossfadesInDraft (draft);
    return true;
}
