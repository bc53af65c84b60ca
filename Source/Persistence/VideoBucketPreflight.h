#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The check of the video bucket's parsed value that runs before any bucket of a project
    is turned into model objects: mounts well bounded, unique and not overlapping, then each
    mount's shots non-empty, unique, in bounds, ordered, contiguous and covering it. Reads
    only the value; any thread.
*/
namespace videoBucketPreflight
{
/** True when the value passes; else false with the first fault's message in *error. */
bool validateVideoShotPreflight (const juce::var& videoBucket, juce::String* error = nullptr);

/** The frame bounds every mount must keep (the timeline in-frame may be negative): source
    in at least 0, source out above source in, timeline out above timeline in, a source
    duration of at least 1 that the source out does not pass. Shared by the preflight and
    the video bucket reader. */
bool areMountFrameBoundsValid (int64_t sourceIn, int64_t sourceOut, int64_t timelineIn, int64_t timelineOut,
                               int64_t sourceDuration) noexcept;
} // namespace videoBucketPreflight
