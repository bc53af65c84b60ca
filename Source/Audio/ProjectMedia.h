#pragma once

#include <juce_core/juce_core.h>

class Edit;

namespace projectMedia
{
/** Where the project's own audio files go (offline renders, converted copies of imported
    files): "exports/Media/Audio Files" below the edit's working directory; none when the edit
    has no working directory. Message thread (reads the edit). */
juce::File getAudioFilesFolder (const Edit& edit);
} // namespace projectMedia
