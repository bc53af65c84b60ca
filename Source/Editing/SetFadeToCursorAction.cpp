/*
 * Sets a fade on each listed track by choosing one clip under the cursor and handing its id to the
 * track's own fade operation. The constructor only packs cursor and side into a per-track
 * function; the base class receives it together with the track ids.
 */
#include "Editing/SetFadeToCursorAction.h"

#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"

namespace
{
bool setTrackFadeToCursor (AudioTrack& track, int64_t cursor, SetFadeToCursorAction::FadeSide side)
{
    if (cursor < 0)
        return false;

    const AudioClip* chosen = nullptr;
    for (const auto& clip : track.getClips())
    {
        // Both ends count as under the cursor, so two clips can qualify. With clips 0 to 1200 and
        // 1000 to 2000 and the cursor at 1100, a fade-in picks the second (start 1000) and a
        // fade-out the first (end 1200).
        if (clip == nullptr || clip->getSessionStartSample() > cursor || clip->getSessionEndSample() < cursor)
            continue;

        // Strict comparisons: on equal values the first clip in list order stays chosen.
        if (chosen == nullptr || (side == SetFadeToCursorAction::FadeSide::In
                                      ? clip->getSessionStartSample() > chosen->getSessionStartSample()
                                      : clip->getSessionEndSample() < chosen->getSessionEndSample()))
            chosen = clip.get();
    }

    if (chosen == nullptr)
        return false;

    // Copied: the track operation may replace the clip the pointer refers to.
    const auto clipId = chosen->getId();
    const auto mode = AudioTrack::FadeApplicationMode::TrimCrossfade;
    return side == SetFadeToCursorAction::FadeSide::In ? track.applyFadeInFromSelection (clipId, cursor, mode)
                                                       : track.applyFadeOutFromSelection (clipId, cursor, mode);
}
} // namespace

SetFadeToCursorAction::SetFadeToCursorAction (Edit& e, std::vector<juce::String> ids, int64_t cursorSample,
                                              FadeSide side)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([cursorSample, side] (AudioTrack& track)
                                              { return setTrackFadeToCursor (track, cursorSample, side); }))
{
}
