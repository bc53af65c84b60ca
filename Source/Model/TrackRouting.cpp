#include "Model/TrackRouting.h"

#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/Track.h"
#include "Model/TrackHierarchy.h"

#include <unordered_map>
#include <vector>

namespace trackRouting
{
bool wouldOutputCreateCycle (const Track& track, const Track* newOutput)
{
    // A group folder's output is never followed: it feeds the master.
    if (track.getType() == TrackType::GroupFolder)
        return false;

    std::unordered_set<const Track*> visited;
    std::vector<std::shared_ptr<Track>> keptAlive; // the pointers in visited must stay valid
    const Track* current = newOutput;

    while (current != nullptr)
    {
        if (current == &track || ! visited.insert (current).second)
            return true;

        if (current->getType() == TrackType::GroupFolder)
            return false;

        if (auto output = current->getOutput().lock())
        {
            keptAlive.push_back (output);
            current = output.get();
        }
        else
        {
            current = current->getParent();
        }
    }

    return false;
}

bool wouldAttachedTrackCreateCycle (const Track& track, const Track* parentFolder)
{
    if (const auto output = track.getOutput().lock())
        return wouldOutputCreateCycle (track, output.get());

    return wouldOutputCreateCycle (track, parentFolder);
}

bool hierarchyHasRoutingCycle (const Edit& edit, const TrackHierarchy& hierarchy,
                               const std::unordered_set<juce::String>& removedTrackIds,
                               const std::shared_ptr<Track>& addedTrack)
{
    // The edit's tracks less the removed ones, plus the added one, looked up in place: a copy
    // of the edit's map would cost a hash of every id on each check.
    const auto& trackMap = edit.getTrackMap();
    const auto isRemoved = [&removedTrackIds] (const juce::String& id)
    { return ! removedTrackIds.empty() && removedTrackIds.contains (id); };
    const auto* added = addedTrack != nullptr && addedTrack->getId().isNotEmpty() &&
                                (! trackMap.contains (addedTrack->getId()) || isRemoved (addedTrack->getId()))
                            ? addedTrack.get()
                            : nullptr;

    const auto find = [&] (const juce::String& id) -> const Track*
    {
        if (added != nullptr && id == added->getId())
            return added;
        if (isRemoved (id))
            return nullptr;
        const auto it = trackMap.find (id);
        return it != trackMap.end() ? it->second.get() : nullptr;
    };

    std::vector<const Track*> candidates;
    candidates.reserve (trackMap.size() + 1);
    for (const auto& [id, track] : trackMap)
        if (track != nullptr && ! isRemoved (id))
            candidates.push_back (track.get());
    if (added != nullptr)
        candidates.push_back (added);

    // Every folder that lists a track is a possible parent: which one the projection keeps
    // for a track listed twice depends on map iteration order, so all of them are checked.
    std::unordered_map<const Track*, std::vector<const Track*>> parentsByTrack;

    for (const auto& [folderId, children] : hierarchy.getChildrenOrderByFolderId())
    {
        const auto* folder = dynamic_cast<const FolderTrack*> (find (folderId));
        if (folder == nullptr)
            continue;

        for (const auto& childId : children)
            if (const auto* child = find (childId))
                parentsByTrack[child].push_back (folder);
    }

    std::vector<std::shared_ptr<Track>> keptAlive; // outputs locked during the walk
    const auto nextSteps = [&] (const Track* track, std::vector<const Track*>& steps)
    {
        steps.clear();

        if (track->getType() == TrackType::GroupFolder)
            return;

        if (auto output = track->getOutput().lock(); output != nullptr && ! removedTrackIds.contains (output->getId()))
        {
            steps.push_back (output.get());
            keptAlive.push_back (std::move (output));
            return;
        }

        if (const auto it = parentsByTrack.find (track); it != parentsByTrack.end())
            steps = it->second;
    };

    enum class Mark
    {
        onPath,
        done
    };
    std::unordered_map<const Track*, Mark> marks;

    struct Frame
    {
        const Track* track;
        std::vector<const Track*> steps;
        size_t next = 0;
    };
    std::vector<Frame> stack;

    // Depth-first walk with an explicit stack; meeting a track that is still on the path
    // closes a loop.
    for (const auto* start : candidates)
    {
        if (marks.contains (start))
            continue;

        marks[start] = Mark::onPath;
        stack.push_back ({start, {}, 0});
        nextSteps (start, stack.back().steps);

        while (! stack.empty())
        {
            auto& frame = stack.back();

            if (frame.next >= frame.steps.size())
            {
                marks[frame.track] = Mark::done;
                stack.pop_back();
                continue;
            }

            const auto* step = frame.steps[frame.next++];
            const auto mark = marks.find (step);

            if (mark != marks.end())
            {
                if (mark->second == Mark::onPath)
                    return true;
                continue;
            }

            marks[step] = Mark::onPath;
            stack.push_back ({step, {}, 0});
            nextSteps (step, stack.back().steps); // frame may dangle after push_back: not used below
        }
    }

    return false;
}
} // namespace trackRouting
