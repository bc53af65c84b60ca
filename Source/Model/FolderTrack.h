#pragma once

#include "Model/Track.h"

#include <juce_core/juce_core.h>

/** A track that contains other tracks. Its children are recorded in the track
    hierarchy, not here; its signal is the sum of what is routed to it.

    Message thread only.
*/
class FolderTrack : public Track
{
public:
    /** A folder of type Folder inside the given parent folder (null at the root). */
    FolderTrack (FolderTrack* parentFolder, const juce::String& name);
    ~FolderTrack() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FolderTrack)
};
