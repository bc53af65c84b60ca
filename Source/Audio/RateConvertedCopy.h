#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class AudioFormatReader;
} // namespace juce

#include <cstdint>
#include <memory>
#include <optional>

/** The copy of an audio file at the project's sample rate that an import places when the
    file has another rate: where it lies, what it is called, how positions of the file map
    onto it, and whether one made earlier can be used again. The copy itself is written by
    SampleRateConversionJob.

    A copy is made once for each file and rate: its name is the file's name, the rate and a
    short hash of the file's canonical path, size and modification time, so that a changed
    file gets a new copy and a second import of the same one finds the first copy.

    Any thread, except where a function says otherwise; the functions that look at files do
    small blocking reads (a header, a file's status).
*/
namespace rateConvertedCopy
{
/** What a WAV file's header says, as far as a copy must match it. */
struct WavFormat
{
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    int64_t lengthInSamples = 0;
};

/** Whether a file at fileRate must be converted to be placed in a project at projectRate:
    the rates differ in whole hertz. */
bool needsConversion (double fileRate, double projectRate) noexcept;

/** A position of a file at fromRate, as a position at toRate: the same time, rounded to the
    nearest sample (halves up). Empty for rates that are not above 0, or a result beyond the
    sample type. The one rule for a copy's length and for the ranges placed on it. */
std::optional<int64_t> convertPosition (int64_t position, double fromRate, double toRate) noexcept;

/** The copy of the source at the rate in the folder: "<name> <rate>Hz <hash>.wav", with at
    most 160 bytes of the source's name. Reads the source's status. */
juce::File getCopyFile (const juce::File& source, const juce::File& folder, double sampleRate);

/** A reader of a WAV file, its header checked before the parser trusts it; null when the file
    is not one that the WAV reader opens (why in whyNot, when given). With readBufferBytes
    above 0 the reader reads through a buffer of that size. */
std::unique_ptr<juce::AudioFormatReader> openWavReader (const juce::File& file, juce::String* whyNot = nullptr,
                                                        int readBufferBytes = 0);

/** The header of a WAV file as openWavReader checks it; empty when it would give no reader. */
std::optional<WavFormat> readWavFormat (const juce::File& file, juce::String* whyNot = nullptr);

/** The header a complete copy of a file with this header has at the rate: the same channels
    and bit depth, the rate, and the length converted. Empty when the length cannot be. */
std::optional<WavFormat> formatOfCopy (const WavFormat& source, double sampleRate) noexcept;

/** Whether the copy exists and its header is that of a complete copy of the source at the
    rate (a copy is renamed to its name only once written whole). */
bool isCompleteCopy (const juce::File& copy, const juce::File& source, double sampleRate);
} // namespace rateConvertedCopy
