#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/MappedSamples.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace juce
{
class MemoryMappedAudioFormatReader;
}
class PeakFile;

/** The media layer's handle on one audio file: opened, memory-mapped and given its
    waveform peak file once, and shared by every clip, import, render and preview that
    refers to the same path.

    `get` and `bindAudioFileId`: message thread only. `read`, `readInto` and the
    getters: any thread (the object is read-only after loading and the mapped file is
    never replaced).
*/
class AudioFile
{
public:
    /** The shared object for the file's full path, created and loaded on first use.
        Empty (and an error line in the log) when the file does not exist. A file the
        WAV reader cannot read (AIFF, FLAC and other formats included) gives an object of
        length 0 that reads as silence; so does a damaged or crafted one (a chunk larger
        than the file, more than 64 channels, a sample rate outside 1 Hz to 1 MHz, a length
        the file cannot hold). Either writes one error line "[AudioFile] unreadable
        file=<path> format=<kind> reason=<why>".

        An audio file id given with the first open is bound (bindAudioFileId) before the
        peak file is asked for, so the peak is found where the project keeps it; an object
        already open is returned as it is. */
    static std::shared_ptr<AudioFile> get (const juce::File& file,
                                           const std::optional<juce::String>& audioFileId = std::nullopt);

    /** What get() would check and build for a file, done on any thread: the file's checks,
        and its peak file found or built where the peak-file places put it. A caller that
        keeps `peaks` until it has called get() for the file gets an object that only maps
        the file and takes the peaks already open, so a long file's first open does not
        build its peaks on the message thread. */
    struct Preparation
    {
        juce::Result result = juce::Result::ok(); ///< failed: why the file cannot be read
        std::shared_ptr<PeakFile> peaks;          ///< empty without a peak-file place
    };

    /** See Preparation. Any thread. A file whose shared object is open already needs nothing:
        the result is ok without peaks. */
    static Preparation prepare (const juce::File& file);

    /** Use get(); public only so that get() can construct it in shared ownership. */
    explicit AudioFile (const juce::String& path);
    ~AudioFile();

    /** The loading step: checks the file, maps it and asks for its peak file. Run once by
        get(). */
    void readWholeFileInCache();

    const juce::String& getId() const noexcept { return id; }
    const juce::String& getFilePath() const noexcept { return filePath; }
    juce::String getFileName() const;
    ChannelsFormat getFormat() const noexcept { return channelFormat; }
    int64_t getLengthInSamples() const noexcept { return lengthInSamples; }
    uint32_t getChannelCount() const noexcept { return channelCount; }
    uint32_t getFileSampleRate() const noexcept { return fileSampleRate; }
    std::shared_ptr<PeakFile> getPeakFile() const { return peakFile; }
    std::optional<juce::String> getBoundAudioFileId() const { return boundAudioFileId; }

    /** Why the file reads as silence (the reason of its log line); empty when it was read. */
    const juce::String& getUnreadableReason() const noexcept { return unreadableReason; }

    /** Binds the project's audio-file id, replacing an earlier one. Refused, keeping the
        earlier id, unless the text is a well-formed stored id (storedIds::isWellFormed;
        empty texts included). Returns whether the id was bound. */
    bool bindAudioFileId (const juce::String& audioFileId);

    /** A new buffer of numSamples samples (numSamples must not be negative) holding the
        file from startSample; samples outside the file are silent. */
    juce::AudioBuffer<float> read (int64_t startSample, int64_t numSamples) const;

    /** Fills the caller's buffer, reusing its memory when large enough. A negative start
        leaves the whole buffer silent. */
    void readInto (juce::AudioBuffer<float>& buffer, int64_t startSample, int64_t numSamples) const;

    /** Samples of the file converted ahead of the reader, read where they lie. */
    struct SampleView
    {
        static constexpr int maxChannels = 64;
        const float* channels[maxChannels]; // the first numChannels are set; left unset, as it is made per block
        int numChannels = 0;
        int numSamples = 0;
    };

    /** On a thread whose SequentialAudioFileReads reads ahead: points the view at the
        converted samples from startSample, all of the file's channels, and sets how many
        follow there (at least 1, at most numSamples); the caller asks again for the rest.
        False when the samples cannot be had this way (no such reads on this thread, a range
        not wholly within the file's mapped samples, a failed read): the caller then reads them
        (readInto), which gives the same values. The view stays valid until the calling thread
        next reads this file. */
    bool viewReadAhead (int64_t startSample, int numSamples, SampleView& view) const;

    /** Where the file's samples lie in its mapping when they are converted without the
        framework's reader (uncompressed 16-, 24-, 32-bit integer and 32-bit float WAV);
        null otherwise. */
    const MappedSamples* getMappedSamples() const noexcept { return mappedSamples ? &*mappedSamples : nullptr; }

private:
    int getReadChannelCount() const noexcept;
    void logUnreadable (const juce::String& reason);
    void fillFromFile (juce::AudioBuffer<float>& buffer, int64_t startSample, int numSamples) const;

    juce::String id;
    juce::String filePath;
    std::unique_ptr<juce::MemoryMappedAudioFormatReader> reader;
    std::optional<MappedSamples> mappedSamples;
    ChannelsFormat channelFormat = ChannelsFormat::Mono;
    int64_t lengthInSamples = 0;
    uint32_t channelCount = 0;
    uint32_t fileSampleRate = 0;
    std::shared_ptr<PeakFile> peakFile;
    std::optional<juce::String> boundAudioFileId;
    juce::String unreadableReason;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFile)
};
