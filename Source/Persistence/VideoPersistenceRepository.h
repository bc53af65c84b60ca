#pragma once

#include "Persistence/VideoRepository.h"

/** The video bucket "video.bmjson" (schema 5): the mounted videos of the edit's video track
    with their shots. Display names and the shots' track lists are not stored: a loaded
    video is named after its file. Stateless; message thread only.
*/
class VideoPersistenceRepository : public VideoRepository
{
public:
    static constexpr int schemaVersion = 5;

    /** Every video with a file, in the track state's order. Never fails. */
    juce::var serialize (const Edit& edit, juce::String* error = nullptr) const override;

    /** Replaces the edit's mounted videos by the bucket's. Records without id, file id or
        an absolute path are skipped; a mount out of bounds, an empty shot id, a refused shot
        list or overlapping mounts fail with their message. */
    bool deserialize (const juce::var& value, Edit& edit, juce::String* error = nullptr) const override;
};
