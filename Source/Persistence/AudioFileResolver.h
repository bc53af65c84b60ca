#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

class AudioFile;

/** An audio file opened for the project, or why not. */
struct ResolveAudioFileResult
{
    std::shared_ptr<AudioFile> audioFile; ///< empty unless resolved
    int status = 0;                       ///< 0 resolved; the meanings of others depend on the caller
    juce::String message;
    juce::File file; ///< the file that was to be opened; empty when there was none to try
};

/** Opens audio files through the shared audio file cache. Message thread only. */
class AudioFileResolver
{
public:
    virtual ~AudioFileResolver() = default;
    /** 0 resolved; 1 "Referenced audio file not found on disk"; 2 "Audio load returned
        null" or "Audio load threw an exception". A file opened for a project audio id is
        opened with that id, so that its peak file is looked for in the project's place
        (AudioFile::get). */
    virtual ResolveAudioFileResult resolve (const juce::File& file,
                                            const std::optional<juce::String>& audioFileId) const = 0;
};

class DefaultAudioFileResolver : public AudioFileResolver
{
public:
    ResolveAudioFileResult resolve (const juce::File& file,
                                    const std::optional<juce::String>& audioFileId) const override;
};
