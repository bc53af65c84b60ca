/*
 * Turns a requested sample into a fade boundary that fits one clip and keeps it as a preview. The
 * update looks the clip up by clip and track id, hands it to a fitting helper that reads its range
 * and both fades, and stores the result only when a boundary comes back. A failed update leaves
 * the earlier preview standing until it is replaced or cleared.
 */
#include "Gui/Components/Track/FadeTrimController.h"

#include "Automation/ClipGainActions.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"

#include <algorithm>
#include <utility>

namespace
{
/** The fade boundary the clip can take for a requested sample, or none when its other
    fade leaves no room. A request past the clip's own edge always fits: it removes the
    fade. */
std::optional<int64_t> fitFadeBoundary (const AudioClip& clip, FadeTrimController::FadeSide side, int64_t requested)
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();
    const auto length = clip.getClipLength();
    const auto fadeIn = clip.getFadeIn().lengthSamples;
    const auto fadeOut = clip.getFadeOut().lengthSamples;

    if (side == FadeTrimController::FadeSide::FadeIn)
    {
        if (requested <= start)
            return start;
        if (fadeOut < 1)
            return std::min (requested, end);

        // With a clip from 0 to 1000 and a fade-out of 300, a request for 800 is pulled back to
        // 700, so the two fades meet without overlapping.
        const auto fadeOutStart = end - fadeOut;
        const auto target = std::min (requested, fadeOutStart);
        if (fadeOutStart < start || (target - start) + fadeOut > length)
            return std::nullopt;
        return target;
    }

    if (requested >= end)
        return end;
    if (fadeIn < 1)
        return std::max (requested, start);

    // The mirror case: on the same clip a fade-in of 300 raises a request for 200 to 300.
    const auto fadeInEnd = start + fadeIn;
    const auto target = std::max (requested, fadeInEnd);
    if (fadeInEnd > end || fadeIn + (end - target) > length)
        return std::nullopt;
    return target;
}
} // namespace

FadeTrimController::FadeTrimController (Edit& e) : edit (e) {}

bool FadeTrimController::updatePreview (const juce::String& trackId, const juce::String& clipId, FadeSide side,
                                        int64_t sample)
{
    const auto* clip = ClipGainActions::findClipByTarget (std::as_const (edit), ClipGainTarget {clipId, trackId});
    if (clip == nullptr || clip->getSessionEndSample() <= clip->getSessionStartSample())
        return false;

    const auto target = fitFadeBoundary (*clip, side, sample);
    if (! target.has_value())
        return false;

    preview = FadeTrimPreview {clipId, trackId, side, *target};
    return true;
}
