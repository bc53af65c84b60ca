#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// The file range that the file manager hands to the import command. Plain
// value; message thread (isValid touches the file system).

struct ImportClipDraft
{
    juce::File sourceFile;    ///< the audio file to import from
    int64_t sampleIn = 0;     ///< first sample of the range, in the file's own rate
    int64_t sampleOut = 0;    ///< end of the range (exclusive), in the file's own rate
    double sampleRate = 0.0;  ///< the file's sample rate
    juce::String audioFileId; ///< resolved later by the import command; not kept in the edit state
    bool unresolved = false;  ///< set by the import command; not kept in the edit state

    /** The file exists as a file, the rate is above 0 and the range is not empty. */
    bool isValid() const { return sourceFile.existsAsFile() && sampleRate > 0.0 && sampleIn < sampleOut; }
};
