#pragma once

#include <juce_core/juce_core.h>

// Audio files for the file manager's tests: the formats the explorer lists, written by the
// framework (WAV, BWF, AIFF, FLAC, Ogg) or through FFmpeg's libraries (MP3, M4A, AAC, CAF),
// and damaged ones. Test thread.

namespace filemanagertest
{
/** A 440 Hz tone of the seconds in the format its extension names (wav, bwf, aif, aiff,
    flac, ogg, mp3, m4a, aac, caf); false when it could not be written. */
bool writeTone (const juce::File& file, int channels, double seconds, int sampleRate = 48000);

/** A 16-bit stereo WAV of 1,068 bytes (1,024 bytes of samples) whose data chunk claims
    4,294,967,232 bytes: 1,073,741,808 frames, 6.21 hours at 48 kHz. */
bool writeWavClaimingFourGigabytes (const juce::File& file);

/** A well-formed 16-bit mono WAV of 100 samples whose header states a sample rate of 0. */
bool writeWavWithRateZero (const juce::File& file);
} // namespace filemanagertest
