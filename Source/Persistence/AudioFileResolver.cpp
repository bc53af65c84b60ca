/*
 * Opens an audio file through AudioFile::get and turns a missing file, a null result or an
 * exception from the load into a status and message. The file asked for is returned in each case.
 */
#include "Persistence/AudioFileResolver.h"

#include "Model/AudioFile.h"

ResolveAudioFileResult DefaultAudioFileResolver::resolve (const juce::File& file,
                                                          const std::optional<juce::String>& audioFileId) const
{
    if (! file.existsAsFile())
        return {nullptr, 1, "Referenced audio file not found on disk", file};

    std::shared_ptr<AudioFile> audioFile;
    try
    {
        audioFile = AudioFile::get (file, audioFileId);
    }
    catch (...)
    {
        return {nullptr, 2, "Audio load threw an exception", file};
    }
    if (audioFile == nullptr)
        return {nullptr, 2, "Audio load returned null", file};
    return {std::move (audioFile), 0, {}, file};
}
