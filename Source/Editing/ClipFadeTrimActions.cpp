/*
 * Shortens fades and trims clip edges, one track at a time, inside functions that the two action
 * constructors hand to their base class. A cursor trim first gathers the clips in the timeline
 * view, then tries a fade edit if asked to, and otherwise trims a single clip by id. A handle trim
 * walks its list and sets fade lengths on the clips the track holds. Fade edits go through a
 * ClipWriter, while edge trims are track calls wrapped in change detection.
 */
#include "Editing/ClipFadeTrimActions.h"

#include "Editing/ClipRangeActions.h"
#include "Editing/TrackActionImpact.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/SamplePositions.h"

#include <memory>

namespace
{
// Both ranges are half-open, so touching is not overlap: with a view of 1000 to 2000, a clip from
// 500 to 1000 is out and one from 500 to 1001 is in. An empty view or a clip of no length never
// counts as visible.
bool isClipVisibleInView (const AudioClip& clip, int64_t viewStart, int64_t viewEnd)
{
    const auto s = clip.getSessionStartSample();
    const auto e = clip.getSessionEndSample();
    return viewEnd > viewStart && e > s && e > viewStart && s < viewEnd;
}

bool trimTrackToCursor (AudioTrack& track, const EditState& state, int64_t c, TrimToCursorAction::TrimSide side,
                        bool fadeAware)
{
    // The clip arithmetic below adds and subtracts the cursor: beyond the bounds it refuses.
    if (! samplePositions::isWithinBounds (c))
        return false;

    const bool head = side == TrimToCursorAction::TrimSide::Head;
    const auto viewStart = state.getViewStartSample();
    const auto viewEnd = state.getViewEndSample();

    std::vector<AudioClip*> visible;
    for (const auto& clip : track.getClips())
        if (clip != nullptr && isClipVisibleInView (*clip, viewStart, viewEnd))
            visible.push_back (clip.get());

    if (fadeAware)
    {
        for (auto* clip : visible)
        {
            const auto s = clip->getSessionStartSample();
            const auto e = clip->getSessionEndSample();
            const auto fadeIn = clip->getFadeIn();
            const auto fadeOut = clip->getFadeOut();
            // Both ends of the fade count as inside. The length test matters at the clip edge:
            // without it, a clip with no fade-out would match when the cursor sits exactly on its
            // end.
            const bool inFadeOut = fadeOut.lengthSamples >= 1 && e - fadeOut.lengthSamples <= c && c <= e;
            const bool inFadeIn = fadeIn.lengthSamples >= 1 && s <= c && c <= s + fadeIn.lengthSamples;
            if (head ? ! inFadeOut : ! inFadeIn)
                continue;

            // The first match in clip order ends the whole function, so a fade edit is never
            // followed by an edge trim.
            return track.writeClips (
                [&] (AudioTrack::ClipWriter& writer)
                {
                    auto* written = writer.forWrite (*clip);
                    if (written == nullptr)
                        return;
                    // For a clip of 1000 to 5000 with a fade-out of 800, a cursor at 4500 leaves a
                    // fade-out of 500. The range tests above mean the fade can only shrink or stay
                    // equal, and it keeps its curve.
                    if (head)
                        written->setFadeOutLength (e - c, fadeOut.curveType, fadeOut.curveExponent);
                    else
                        written->setFadeInLength (c - s, fadeIn.curveType, fadeIn.curveExponent);
                });
        }
    }

    AudioClip* chosen = nullptr;
    for (auto* clip : visible)
    {
        const auto s = clip->getSessionStartSample();
        const auto e = clip->getSessionEndSample();
        // The edge being trimmed may touch the cursor, the opposite one may not. With clips at 0
        // to 1000 and 1000 to 2000 and the cursor at 1000, a head trim picks the second clip and a
        // tail trim the first.
        if (head ? (s <= c && c < e) : (s < c && c <= e))
        {
            chosen = clip;
            break;
        }
    }
    if (chosen == nullptr)
    {
        // The nearest clip on the trimmed side; the earlier one in the list wins a tie.
        for (auto* clip : visible)
        {
            if (head && clip->getSessionStartSample() >= c
                && (chosen == nullptr || clip->getSessionStartSample() < chosen->getSessionStartSample()))
                chosen = clip;
            if (! head && clip->getSessionEndSample() <= c
                && (chosen == nullptr || clip->getSessionEndSample() > chosen->getSessionEndSample()))
                chosen = clip;
        }
    }
    if (chosen == nullptr)
        return false;

    const auto clipId = chosen->getId();
    const auto clipStart = chosen->getSessionStartSample();
    return TrackActionImpact::applyAndDetectTrackChange (track,
                                                         [&]
                                                         {
                                                             if (head)
                                                                 track.trimClipHead (clipId, c, true);
                                                             else if (c >= clipStart)
                                                                 track.trimClipTail (clipId, c, true);
                                                         });
}

void applyFadeTrim (AudioClip& clip, const TrimClipFadeAction::FadeTrim& trim)
{
    const auto s = clip.getSessionStartSample();
    const auto e = clip.getSessionEndSample();
    const auto length = e - s;
    const auto t = trim.targetSample;
    if (length < 1 || t < s || t > e)
        return;

    const auto fadeIn = clip.getFadeIn();
    const auto fadeOut = clip.getFadeOut();
    if (trim.side != 0)
    {
        // A target on the clip end drops the fade and resets its curve. Otherwise the fades may
        // meet but not overlap: in a clip of 0 to 1000 with a fade-in of 300, a target of 300
        // gives a fade-out of 700, while 299 would need 701 and is ignored.
        if (t == e)
            clip.setFadeOutLength (0, FadeCurveType::Linear, 2.0f);
        else if (! (fadeIn.lengthSamples >= 1 && fadeIn.lengthSamples + (e - t) > length))
            clip.setFadeOutLength (e - t, fadeOut.curveType, fadeOut.curveExponent);
    }
    else
    {
        if (t == s)
            clip.setFadeInLength (0, FadeCurveType::Linear, 2.0f);
        else if (! (fadeOut.lengthSamples >= 1 && fadeOut.lengthSamples + (t - s) > length))
            clip.setFadeInLength (t - s, fadeIn.curveType, fadeIn.curveExponent);
    }
}
} // namespace

// Cursor, side and fade flag are fixed here, but the view range is read from the edit state when
// the function runs. The state is captured by reference, so it must outlive the action.
TrimToCursorAction::TrimToCursorAction (Edit& e, std::vector<juce::String> ids, int64_t cursorSample, TrimSide side,
                                        bool fadeAware)
    : TracksUndoableAction (e, std::move (ids),
                            BoolEditFunction ([&state = e.getEditState(), cursorSample, side, fadeAware] (AudioTrack& track)
                                              { return trimTrackToCursor (track, state, cursorSample, side, fadeAware); }))
{
}

TrimClipFadeAction::TrimClipFadeAction (Edit& e, std::vector<juce::String> ids, std::vector<FadeTrim> trims)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction (
              [trims = std::make_shared<const std::vector<FadeTrim>> (std::move (trims))] (AudioTrack& track)
              {
                  if (trims->empty() || track.getClips().empty())
                      return false;
                  return track.writeClips (
                      [&] (AudioTrack::ClipWriter& writer)
                      {
                          // List order matters: each trim is checked against the fade lengths that
                          // earlier trims left on the same clip. Ids the writer does not find are
                          // skipped, so one list can serve several tracks.
                          for (const auto& trim : *trims)
                              if (auto* clip = writer.findForWrite (trim.clipId))
                                  applyFadeTrim (*clip, trim);
                      });
              }))
{
}
