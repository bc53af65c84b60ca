#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** One audio file of the project: its stable id, the identity it was registered under and
    what was known of it then. A plain value; any thread. */
struct AudioFileRecord
{
    juce::String audioFileId; ///< a uuid text
    juce::String identityKey; ///< the file's absolute path, or "unresolved:" + audioFileId
    juce::String filePath;    ///< as given at promotion; may be relative to the root when read from a project
    juce::String displayName; ///< file name with extension
    int64_t lengthSamples = 0;
    int32_t channelCount = 0;
    int32_t sampleRate = 0; ///< whole hertz

    bool operator== (const AudioFileRecord& other) const
    {
        return audioFileId == other.audioFileId && identityKey == other.identityKey && filePath == other.filePath
               && displayName == other.displayName && lengthSamples == other.lengthSamples
               && channelCount == other.channelCount && sampleRate == other.sampleRate;
    }
};

using AudioRepositorySnapshot = std::vector<AudioFileRecord>;
