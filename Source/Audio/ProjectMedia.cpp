/*
 * Derives a folder path from the edit's working directory; nothing is created on disk, and a
 * relative directory gives an empty juce::File.
 */
#include "Audio/ProjectMedia.h"

#include "Model/Edit.h"

namespace projectMedia
{
juce::File getAudioFilesFolder (const Edit& edit)
{
    const auto& directory = edit.getWorkingDirectory();
    if (directory.isEmpty() || ! juce::File::isAbsolutePath (directory))
        return {};
    return juce::File (directory).getChildFile ("exports/Media/Audio Files");
}
} // namespace projectMedia
