#include "Model/AudioTrack.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrackEditSupport.h"
#include "Model/ClipLockScope.h"

#include <algorithm>

#include <atomic>
#include <chrono>

AudioTrack::Listener::~Listener() = default;

namespace
{
std::atomic<AudioTrack::LockHoldProbe*> installedLockHoldProbe {nullptr};

int64_t steadyNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void AudioTrack::setLockHoldProbe (LockHoldProbe* probe) noexcept
{
    installedLockHoldProbe.store (probe, std::memory_order_relaxed);
}

AudioTrack::LockHoldTimer::LockHoldTimer() noexcept
    : probe (installedLockHoldProbe.load (std::memory_order_relaxed))
{
    if (probe != nullptr)
        startNanoseconds = steadyNanoseconds();
}

AudioTrack::LockHoldTimer::~LockHoldTimer()
{
    if (probe != nullptr)
        probe->clipLockHeld (steadyNanoseconds() - startNanoseconds);
}

AudioTrack::AudioTrack (const juce::String& trackName) : Track (trackName)
{
    setType (TrackType::Audio);
    setAudioTrack (true);
}

// The members go in reverse order: listeners, the index (which points into the
// crossfades), crossfades, clips; then the Track part.
AudioTrack::~AudioTrack() = default;

void AudioTrack::notifyClipsChanged()
{
    // Listeners read the track freely, so they run with the lock released.
    listeners.call ([this] (Listener& listener) { listener.clipsChanged (*this); });
}

//==============================================================================
audiotrack::TrackContentDraft AudioTrack::beginEdit() const
{
    audiotrack::TrackContentDraft draft;
    draft.clips = clips;
    draft.crossfades = crossfades;
    draft.trackClips = &clips;
    if (! clipIndexStale && clipIdsUnique)
        draft.positionHint = &clipPositionById;
    return draft;
}

audiotrack::TrackContentDraft AudioTrack::beginEditFrom (std::vector<std::shared_ptr<AudioClip>> proposedClips,
                                                         std::vector<TrackCrossfade> proposedCrossfades) const
{
    audiotrack::TrackContentDraft draft;
    draft.clips = std::move (proposedClips);
    draft.crossfades = std::move (proposedCrossfades);

    // One duplicate per distinct clip of the track's list, whichever positions hold it.
    std::vector<const AudioClip*> live;
    live.reserve (clips.size());
    for (const auto& clip : clips)
        if (clip != nullptr)
            live.push_back (clip.get());
    std::sort (live.begin(), live.end());

    // (clip, position in the draft) for every draft entry that is one of the track's clips,
    // grouped by clip: each group gets one duplicate.
    std::vector<std::pair<const AudioClip*, size_t>> positions;
    positions.reserve (draft.clips.size());
    for (size_t i = 0; i < draft.clips.size(); ++i)
        if (const auto* clip = draft.clips[i].get(); clip != nullptr && std::binary_search (live.begin(), live.end(), clip))
            positions.emplace_back (clip, i);
    std::sort (positions.begin(), positions.end());

    draft.originals.reserve (positions.size());
    for (size_t run = 0; run < positions.size();)
    {
        const auto original = draft.clips[positions[run].second];
        const auto duplicate = original->duplicateForEdit();
        draft.originals.emplace_back (duplicate, original);

        for (; run < positions.size() && positions[run].first == original.get(); ++run)
            draft.clips[positions[run].second] = duplicate;
    }

    std::sort (draft.originals.begin(), draft.originals.end(),
               [] (const auto& a, const auto& b) { return a.first.get() < b.first.get(); });
    return draft;
}

bool AudioTrack::commitEdit (audiotrack::TrackContentDraft& draft, Notify notify)
{
    bool refused = false;
    return commitEdit (draft, notify, refused);
}

bool AudioTrack::commitSucceeded (audiotrack::TrackContentDraft& draft, Notify notify)
{
    bool refused = false;
    commitEdit (draft, notify, refused);
    return ! refused;
}

bool AudioTrack::commitEdit (audiotrack::TrackContentDraft& draft, Notify notify, bool& refused)
{
    refused = false;
    audiotrack::pruneInvalidCrossfadesInDraft (draft);

    // The list to install holds the track's own clips where the draft holds duplicates;
    // the duplicates that differ hand their content over under the lock. A draft that
    // keeps the track's layout needs no new list: one pass over the pointers tells.
    std::vector<std::shared_ptr<AudioClip>> newClips;
    std::vector<std::pair<AudioClip*, AudioClip*>> contentSwaps; // (track's clip, duplicate)

    bool sameList = draft.clips.size() == clips.size();
    for (size_t i = 0; sameList && i < clips.size(); ++i)
    {
        auto* const clip = draft.clips[i].get();
        if (clip == clips[i].get())
            continue;

        const auto original = clip != nullptr ? draft.originalOf (clip) : nullptr;
        sameList = original == clips[i];
        if (sameList && ! audiotrack::sameClipContent (*original, *clip))
            contentSwaps.emplace_back (original.get(), clip);
    }

    if (! sameList)
    {
        contentSwaps.clear();
        newClips.reserve (draft.clips.size());
        for (const auto& clip : draft.clips)
        {
            auto original = clip != nullptr ? draft.originalOf (clip.get()) : nullptr;
            if (original == nullptr)
            {
                newClips.push_back (clip);
                continue;
            }

            if (! audiotrack::sameClipContent (*original, *clip))
                contentSwaps.emplace_back (original.get(), clip.get());
            newClips.push_back (std::move (original));
        }
        sameList = newClips == clips;
    }

    // A duplicate listed twice must hand its content over once.
    std::sort (contentSwaps.begin(), contentSwaps.end());
    contentSwaps.erase (std::unique (contentSwaps.begin(), contentSwaps.end()), contentSwaps.end());

    const bool sameCrossfades = std::equal (crossfades.begin(), crossfades.end(), draft.crossfades.begin(),
                                            draft.crossfades.end(), audiotrack::sameCrossfade);
    const bool changed = ! contentSwaps.empty() || ! sameList || ! sameCrossfades;

    if (changed)
    {
        // An edit that keeps the list's layout and ids changes the per-position tables only
        // where a clip changed or a crossfade came or went: those positions are found
        // through the id index instead of a pass over every clip.
        std::optional<std::vector<size_t>> touched;
        if (sameList)
            refreshClipIndex();
        if (sameList && clipIdsUnique)
        {
            touched.emplace();
            for (const auto& [original, duplicate] : contentSwaps)
            {
                const auto position = positionOfClip (original->getId());
                if (! position || clips[*position].get() != original || original->getId() != duplicate->getId())
                {
                    touched.reset();
                    break;
                }
                touched->push_back (*position);
            }

            if (touched && ! sameCrossfades)
                for (const auto* list : {&crossfades, &draft.crossfades})
                    for (const auto& crossfade : *list)
                        for (const auto* id : {&crossfade.getLeftClipId(), &crossfade.getRightClipId()})
                            if (const auto position = positionOfClip (*id))
                                touched->push_back (*position);
        }

        if (touched)
        {
            std::sort (touched->begin(), touched->end());
            touched->erase (std::unique (touched->begin(), touched->end()), touched->end());

            // New crossfades give new contexts: every position starts without any and those
            // the crossfades name are filled in (the last one on each side wins).
            std::vector<ClipCrossfadeContext> contexts;
            std::unordered_map<juce::String, TrackCrossfade*> index;
            if (! sameCrossfades)
            {
                contexts.resize (clips.size());
                for (auto& crossfade : draft.crossfades)
                {
                    index[crossfade.getLeftClipId()] = &crossfade;
                    index[crossfade.getRightClipId()] = &crossfade;
                    if (const auto position = positionOfClip (crossfade.getRightClipId()))
                        contexts[*position].incoming = &crossfade;
                    if (const auto position = positionOfClip (crossfade.getLeftClipId()))
                        contexts[*position].outgoing = &crossfade;
                }
            }

            const auto& newContexts = sameCrossfades ? crossfadesByClipPosition : contexts;
            std::vector<std::pair<size_t, std::pair<int64_t, int64_t>>> ranges;
            ranges.reserve (touched->size());
            for (const auto position : *touched)
                ranges.emplace_back (position, draft.clips[position] != nullptr
                                                   ? soundingRangeOf (*draft.clips[position], newContexts[position])
                                                   : std::pair<int64_t, int64_t> {0, 0});

            const ClipLockScope lock (*this);
            if (! lock.entered())
            {
                refused = true;
                return false;
            }
            const LockHoldTimer timer;
            if (! sameCrossfades)
            {
                crossfades.swap (draft.crossfades);
                crossfadeByClipId.swap (index);
                crossfadesByClipPosition.swap (contexts);
            }
            for (const auto& [position, range] : ranges)
                soundingRangeByClipPosition[position] = range;
            for (const auto& [original, duplicate] : contentSwaps)
                original->swapContent (*duplicate);
        }
        else
        {
            std::unordered_map<juce::String, TrackCrossfade*> index;
            for (auto& crossfade : draft.crossfades)
            {
                index[crossfade.getLeftClipId()] = &crossfade;
                index[crossfade.getRightClipId()] = &crossfade;
            }

            // Each position's crossfades, by the id the clip there will carry once installed.
            std::vector<ClipCrossfadeContext> contexts;
            contexts.reserve (draft.clips.size());
            {
                // The last crossfade on each side wins, as in ClipCrossfadeContext::find.
                std::unordered_map<juce::String, const TrackCrossfade*> incoming, outgoing;
                for (const auto& crossfade : draft.crossfades)
                {
                    incoming[crossfade.getRightClipId()] = &crossfade;
                    outgoing[crossfade.getLeftClipId()] = &crossfade;
                }
                for (const auto& clip : draft.clips)
                {
                    ClipCrossfadeContext context;
                    if (clip != nullptr && ! draft.crossfades.empty())
                    {
                        if (const auto in = incoming.find (clip->getId()); in != incoming.end())
                            context.incoming = in->second;
                        if (const auto out = outgoing.find (clip->getId()); out != outgoing.end())
                            context.outgoing = out->second;
                    }
                    contexts.push_back (context);
                }
            }
            std::vector<std::pair<int64_t, int64_t>> soundingRanges;
            soundingRanges.reserve (draft.clips.size());
            for (size_t i = 0; i < draft.clips.size(); ++i)
                soundingRanges.push_back (draft.clips[i] != nullptr ? soundingRangeOf (*draft.clips[i], contexts[i])
                                                                    : std::pair<int64_t, int64_t> {0, 0});

            if (sameList)
                newClips = clips;

            // Swapping vectors and maps moves their buffers, so the index still points into
            // the installed crossfades.
            {
                const ClipLockScope lock (*this);
                if (! lock.entered())
                {
                    refused = true;
                    return false;
                }
                const LockHoldTimer timer;
                clips.swap (newClips);
                crossfades.swap (draft.crossfades);
                crossfadeByClipId.swap (index);
                crossfadesByClipPosition.swap (contexts);
                soundingRangeByClipPosition.swap (soundingRanges);
                for (const auto& [original, duplicate] : contentSwaps)
                    original->swapContent (*duplicate);
            }

            // Only the message thread reads the id index: it needs no lock.
            clipIndexStale = true;
        }
    }

    // The replaced list, crossfades, index and clip contents are freed by the caller's
    // draft and the locals here, with the lock released.
    if (notify == Notify::always || (changed && notify == Notify::whenChanged))
        notifyClipsChanged();

    return changed;
}

void AudioTrack::refreshClipIndex() const
{
    if (! clipIndexStale)
        return;

    audiotrack::indexClipPositions (clips, clipPositionById, clipIdsUnique, clipListHasNullEntries);
    clipIndexStale = false;
}

std::optional<size_t> AudioTrack::positionOfClip (const juce::String& clipId) const
{
    refreshClipIndex();
    const auto found = clipPositionById.find (clipId);
    if (found == clipPositionById.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<AudioClip> AudioTrack::findClip (const juce::String& clipId) const
{
    const auto position = positionOfClip (clipId);
    return position ? clips[*position] : nullptr;
}

//==============================================================================
AudioClip* AudioTrack::ClipWriter::forWrite (const AudioClip& clip)
{
    // The stand-ins are sorted by address.
    const auto standIn = std::lower_bound (draft.originals.begin(), draft.originals.end(), &clip,
                                           [] (const auto& entry, const AudioClip* c) { return entry.first.get() < c; });
    if (standIn != draft.originals.end() && standIn->first.get() == &clip)
        return standIn->first.get();

    // With every id held once the track holds the clip only where its index puts the id.
    if (draft.positionHint != nullptr)
    {
        const auto hint = draft.positionHint->find (clip.getId());
        const bool held = hint != draft.positionHint->end() && hint->second < trackClips.size()
                          && trackClips[hint->second].get() == &clip;
        return held ? draft.writable (trackClips[hint->second]).get() : nullptr;
    }

    const auto held = std::find_if (trackClips.begin(), trackClips.end(),
                                    [&clip] (const auto& c) { return c.get() == &clip; });
    return held != trackClips.end() ? draft.writable (*held).get() : nullptr;
}

AudioClip* AudioTrack::ClipWriter::findForWrite (const juce::String& clipId)
{
    return draft.findWritable (clipId).get();
}

const std::vector<std::shared_ptr<AudioClip>>& AudioTrack::ClipWriter::getEditedClips() const noexcept
{
    return draft.clips;
}

bool AudioTrack::writeClips (const std::function<void (ClipWriter&)>& write, bool notifyListeners)
{
    if (! write)
        return false;

    // The write finds its clips through the id index: brought up to date once here.
    refreshClipIndex();
    auto draft = beginEdit();
    {
        // Marks the track as written while the write runs: a track operation it calls is
        // refused instead of committing under it.
        const ClipLockScope writing (*this, ClipLockScope::Mode::markWriting);
        if (! writing.entered())
            return false;

        ClipWriter writer (clips, draft);
        write (writer);
        if (writer.abandoned)
            return false;
    }
    return commitEdit (draft, notifyListeners ? Notify::whenChanged : Notify::never);
}

bool AudioTrack::replaceContent (std::vector<std::shared_ptr<AudioClip>> newClips,
                                 std::vector<TrackCrossfade> newCrossfades)
{
    // Taken over as they are, like replaceClips: they are the caller's, not the track's.
    auto draft = beginEdit();
    draft.clips = std::move (newClips);
    draft.crossfades = std::move (newCrossfades);
    return commitEdit (draft, Notify::always);
}
