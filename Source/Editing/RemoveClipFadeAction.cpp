/*
 * Turns a list of fade removals into the edit function that the base action is given for the
 * listed tracks. The whole list goes to the function, which looks up each clip through the track's
 * writer and passes over ids it does not find.
 */
#include "Editing/RemoveClipFadeAction.h"

#include "Editing/ClipRangeActions.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"

#include <memory>

namespace
{
bool removeTrackFades (AudioTrack& track, const std::vector<RemoveClipFadeAction::FadeRemoval>& removals)
{
    if (removals.empty())
        return false;

    return track.writeClips (
        [&] (AudioTrack::ClipWriter& writer)
        {
            for (const auto& removal : removals)
            {
                if (removal.clipId.isEmpty())
                    continue;
                auto* clip = writer.findForWrite (removal.clipId);
                if (clip == nullptr)
                    continue;
                // The current curve goes back in with the zero length, because the setter takes
                // all three together.
                if (removal.side == 1)
                    clip->setFadeOutLength (0, clip->getFadeOut().curveType, clip->getFadeOut().curveExponent);
                else if (removal.side == 0)
                    clip->setFadeInLength (0, clip->getFadeIn().curveType, clip->getFadeIn().curveExponent);
            }
        });
}
} // namespace

// The shared pointer lets copies of the function use one unchanging list.
RemoveClipFadeAction::RemoveClipFadeAction (Edit& e, std::vector<juce::String> ids, std::vector<FadeRemoval> removals)
    : TracksUndoableAction (
          e, std::move (ids),
          BoolEditFunction ([list = std::make_shared<const std::vector<FadeRemoval>> (std::move (removals))] (
                                AudioTrack& track) { return removeTrackFades (track, *list); }))
{
}
