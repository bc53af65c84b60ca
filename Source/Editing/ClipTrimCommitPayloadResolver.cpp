/*
 * Works out which clip edges a finished trim gesture moves, and where to. resolve either takes the
 * dragged clip alone or measures how far its edge moved and applies that distance to the clips
 * with the matching fade selected. PayloadBuilder gathers the trims, dropping duplicates and
 * clamping targets, and is emptied once by take.
 */
#include "Editing/ClipTrimCommitPayloadResolver.h"

#include "Editing/TracksUndoableAction.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace ClipTrimCommitPayloadResolver
{
namespace
{
    // Gives no value when the track or the clip cannot be found, so callers can tell that from an
    // edge at sample 0.
    std::optional<int64_t> findClipEdge (const Edit& edit, const juce::String& trackId, const juce::String& clipId,
                                         bool head)
    {
        const auto* track = findAudioTrack (edit, trackId);
        const auto* clip = track != nullptr ? findFirstClipById (*track, clipId) : nullptr;
        if (clip == nullptr)
            return std::nullopt;
        return head ? clip->getSessionStartSample() : clip->getSessionEndSample();
    }

    // Keeps a reference to the request, so it must not outlive it.
    class PayloadBuilder
    {
    public:
        explicit PayloadBuilder (const Request& r) : request (r) {}

        void add (const juce::String& trackId, const juce::String& clipId, int64_t target)
        {
            // The empty checks come first, so such ids never enter the set; insert reports false
            // for a pair seen before.
            if (trackId.isEmpty() || clipId.isEmpty() || ! added.insert (trackId + "::" + clipId).second)
                return;
            if (std::find (payload.trackIds.begin(), payload.trackIds.end(), trackId) == payload.trackIds.end())
                payload.trackIds.push_back (trackId);
            // The trim action skips negative targets, so they are clamped to 0 and the clip still
            // moves.
            payload.clipTrims.push_back (
                {clipId, request.head ? 1 : 0, std::max<int64_t> (0, target), request.keepFades});
        }

        void addDraggedClip() { add (request.trackId, request.clipId, request.targetSample); }
        bool isEmpty() const noexcept { return payload.clipTrims.empty(); }
        Payload take() { return std::move (payload); }

    private:
        const Request& request;
        Payload payload;
        std::unordered_set<juce::String> added;
    };
} // namespace

Payload resolve (const Edit& edit, const std::vector<EditState::SelectedClipEntry>& selectedEntries,
                 const Request& request)
{
    PayloadBuilder builder (request);
    if (request.trackId.isEmpty() || request.clipId.isEmpty())
        return builder.take();

    const auto draggedEdge = findClipEdge (edit, request.trackId, request.clipId, request.head);
    if (request.keepFades || ! draggedEdge.has_value() || selectedEntries.empty())
    {
        builder.addDraggedClip();
        return builder.take();
    }

    // Every clip with the matching fade selected moves its edge by the same distance; the
    // dragged clip itself only when its own fade is among them.
    const auto delta = request.targetSample - *draggedEdge;
    // Dragging a head from 2000 to 1000 gives a delta of -1000: another selected head at 5000 goes
    // to 4000, and one at 500 would reach -500 and is stored as 0.
    for (const auto& entry : selectedEntries)
    {
        if (! (request.head ? entry.fadeInSelected : entry.fadeOutSelected))
            continue;
        if (const auto edge = findClipEdge (edit, entry.trackId, entry.clipId, request.head))
            builder.add (entry.trackId, entry.clipId, *edge + delta);
    }

    // No selected entry had the matching fade or could be found, so the gesture falls back to the
    // dragged clip.
    if (builder.isEmpty())
        builder.addDraggedClip();
    return builder.take();
}
} // namespace ClipTrimCommitPayloadResolver
