#include "Model/RenameTracksAction.h"

#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackNameAllocator.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace
{
struct RenameEntry
{
    std::shared_ptr<Track> track;
    juce::String baseName;
};
} // namespace

void RenameTracksAction::run (Edit& edit, const std::vector<RenameTrackParams>& params)
{
    if (params.empty())
        return;

    std::unordered_set<juce::String> targetIds;
    for (const auto& param : params)
        targetIds.insert (param.trackId);

    // Names of the tracks not being renamed stay as they are and must not be handed out.
    TrackNameAllocator allocator;
    for (const auto& track : edit.getTracks())
    {
        if (track == nullptr || targetIds.count (track->getId()) > 0)
            continue;

        allocator.markNameUsed (track->getName());
        allocator.registerExistingName (track->getName());
    }

    std::vector<RenameEntry> entries;
    std::unordered_map<juce::String, int> requestCountByBase;

    for (const auto& param : params)
    {
        if (param.trackId.isEmpty())
            continue;

        auto track = TrackLookup::findTrackById (edit, param.trackId);
        if (track == nullptr)
            continue;

        auto baseName = param.newName.trim();
        if (baseName.isEmpty())
            baseName = track->getName();
        if (baseName.isEmpty())
            continue;

        ++requestCountByBase[baseName];
        entries.push_back ({std::move (track), baseName});
    }

    // A base asked for by several tracks is given to none of them bare, so that no track
    // looks like the "original" of the others. Marking the name used is enough: a used
    // name is never handed out bare. Registering it would also move the counters of a
    // base such as "Take" for "Take 1".
    for (const auto& [baseName, count] : requestCountByBase)
    {
        if (count >= 2)
            allocator.markNameUsed (baseName);
    }

    for (const auto& entry : entries)
        entry.track->setName (allocator.allocateUniqueName (entry.baseName));
}
