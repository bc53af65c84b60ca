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

    /** Replaces the edit's mounted videos by the bucket's, with no persistence root: records
        with a relative path are skipped. */
    bool deserialize (const juce::var& value, Edit& edit, juce::String* error = nullptr) const override;

    /** Replaces the edit's mounted videos by the bucket's. The bucket must pass the video
        preflight first (videoBucketPreflight: unique ids, bounds, no overlap, shots that
        cover each mount), failing with its message and leaving the edit as it was. A
        relative "filePath" is taken within the persistence root; records without id, file
        id or a path that resolves are skipped; a mount out of bounds, an empty shot id, a
        refused shot list or overlapping mounts fail with their message. */
    bool deserialize (const juce::var& value, Edit& edit, const juce::File& persistenceRoot,
                      juce::String* error = nullptr) const;
};
