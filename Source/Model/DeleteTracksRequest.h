#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** What TrackLifecycleService::deleteTracks deletes. A plain value; any thread. */
struct DeleteTracksRequest
{
    /** What happens to the children of deleted folders. */
    enum class FolderChildrenPolicy : int32_t
    {
        KeepChildren =
            0, ///< the children take the folder's place in its container ("Keep Tracks"); refused for group folders
        DeleteChildren = 1 ///< every descendant of a deleted folder goes too ("Delete All")
    };

    /** The tracks to delete; empty ids are ignored. */
    std::vector<juce::String> trackIds;
    FolderChildrenPolicy folderChildrenPolicy = FolderChildrenPolicy::KeepChildren;
};
