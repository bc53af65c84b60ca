#pragma once

#include "Audio/OfflineJobNotifier.h"
#include "Model/AudioFile.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

class IOfflineProcessorListener;

/** Writes the copy of a WAV file at another sample rate, with the same channels and bit
    depth, on a thread of its own named "SampleRateConversionJob". The conversion streams: the
    file is read, converted (platform::SampleRateConverter) and written a block at a time, so
    a file of any length takes the memory of a few blocks. The copy is written under a
    temporary name and renamed to its own once whole; a cancelled or failed conversion leaves
    neither. After writing, the job prepares the copy's waveform peaks (AudioFile::prepare),
    so that opening it on the message thread does not build them there.

    Reports go to the listener on the message thread, as an offline render's do: progress
    from 0 to 1 (in steps of about a hundredth), then exactly one of onRenderFinished (the copy
    is complete at its place) or onRenderError (why, in words for the user). After cancel the
    listener receives nothing more.

    Threads: construct, startThread, cancel and destroy on the message thread; convert on any
    thread.
*/
class SampleRateConversionJob final : public juce::Thread
{
public:
    /** How a conversion ended. */
    struct Outcome
    {
        enum class Kind
        {
            written,  ///< the copy is complete at its place
            failed,   ///< nothing was left; message says why
            cancelled ///< nothing was left
        };
        Kind kind = Kind::failed;
        juce::String message;
    };

    /** Told the fraction done (0 to 1) after each block; returns false to cancel. */
    using Progress = std::function<bool (double fractionDone)>;
    /** Told each file the conversion is about to make (the temporary and the copy), on the
        converting thread. */
    using BeforeMakingFile = std::function<void (const juce::File&)>;

    /** Frames read, converted and written at a time. */
    static constexpr int blockFrames = 16384;

    /** Converts the WAV source into a new WAV file at copyFile with the sample rate: the same
        channels and bit depth (a 32-bit file is written as floats), and the source's
        duration at the new rate (rateConvertedCopy::formatOfCopy). Creates the copy's
        folder. Fails, leaving nothing, when the source cannot be read, the folder cannot be
        made or written, the disk has no room for the copy, or a write fails. Blocking I/O;
        any thread. */
    static Outcome convert (const juce::File& source, const juce::File& copyFile, double sampleRate,
                            const Progress& progress = {}, const BeforeMakingFile& beforeMakingFile = {});

    /** A job that converts the source into copyFile at the rate. The listener may be null. */
    SampleRateConversionJob (const juce::File& source, const juce::File& copyFile, double sampleRate,
                             IOfflineProcessorListener* listener, BeforeMakingFile beforeMakingFile = {});

    /** Waits for the thread; a copy it completed stays. */
    ~SampleRateConversionJob() override;

    /** Asks the thread to stop and waits until it has (it stops between two blocks): from the
        call on the listener receives nothing from this job, and no copy is left, not even one
        the job completed before it was asked. Message thread. */
    void cancel();

    const juce::File& getCopyFile() const noexcept { return copyFile; }

    /** The copy's prepared peaks, to be kept until the copy has been opened with
        AudioFile::get; read after onRenderFinished. */
    const AudioFile::Preparation& getPreparedCopy() const noexcept { return preparedCopy; }

    void run() override;

private:
    juce::File source;
    juce::File copyFile;
    double sampleRate = 0.0;
    BeforeMakingFile beforeMakingFile;
    OfflineJobNotifier notifier;
    AudioFile::Preparation preparedCopy;
    std::atomic<bool> copyCompleted {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleRateConversionJob)
};
