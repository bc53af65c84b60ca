#pragma once

#include "Model/FolderTrack.h"
#include "Model/GroupFolder.h"

#include <memory>

/** A standard group folder of the edit: the folder track that stands for one stem of
    the film mix. It is named after its record's code and takes the default colour of
    the record's stem.

    Message thread only.
*/
class TrackGroupFolder : public FolderTrack
{
public:
    /** A new group folder track for the record, active, inside the parent (callers pass
        null: group folders sit at the root). */
    static std::shared_ptr<TrackGroupFolder> create (const GroupFolder& record, FolderTrack* parentFolder);

    ~TrackGroupFolder() override;

    /** The standard record the folder was made from. */
    const GroupFolder& getGroupFolder() const noexcept { return groupFolder; }

    /** Whether the folder takes part in the edit; a new folder is active. */
    bool isActive() const noexcept { return active; }
    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }

private:
    //==============================================================================
    TrackGroupFolder (const GroupFolder& record, FolderTrack* parentFolder);

    GroupFolder groupFolder;
    bool active = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackGroupFolder)
};
