/*
 * Converts a WAV file to another sample rate on a background thread, keeping its bit depth and
 * channel count. The work is one pass: blocks are read, resampled, rounded where the file has 8 or
 * 16 bits, and written until the copy has exactly the length worked out beforehand. The thread's
 * run wraps that pass with throttled progress, then prepares the finished copy for use and posts
 * one error or a finish, or nothing when cancelled. The exit flag is polled through the progress
 * callback, and copyCompleted tells cancel whether a whole copy is left to delete.
 */
#include "Audio/SampleRateConversionJob.h"

#include "Audio/AudioWriterSession.h"
#include "Audio/RateConvertedCopy.h"
#include "Audio/WavAudioWriter.h"
#include "Debug/DiagnosticLog.h"
#include "Platform/SampleRateConverter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
using Outcome = SampleRateConversionJob::Outcome;

// The WAV reader asks its stream for a few kilobytes at a time.
constexpr int readBufferBytes = 256 * 1024;
// Below this much free space a failed write is taken for a full disk.
constexpr juce::int64 nearlyFullBytes = 16 * 1024 * 1024;
// A fraction of the whole job, so a source of any length posts roughly a hundred updates instead
// of one per block.
constexpr double progressStep = 0.01;

Outcome failedWith (const juce::String& message)
{
    return {Outcome::Kind::failed, message};
}

juce::String quoted (const juce::File& file)
{
    return "\"" + file.getFileName() + "\"";
}

/** Rounds the first n samples of every channel to the nearest step of a file of that many
    bits (8 or 16), placed in the middle of the step. The writer keeps the top bits of the
    32-bit integer it makes of a sample, which cuts towards minus infinity: from the middle of
    a step it keeps that step, so the file holds the nearest value, with no offset of half a
    step. The middle of a 16-bit step is exact in a float. */
void roundToFileSteps (juce::AudioBuffer<float>& buffer, int n, int bits) noexcept
{
    // Steps on each side of zero: 128 for 8 bits, 32768 for 16. The shift is only meant for these
    // two depths; at 32 bits it would run into the sign bit of an int.
    const auto steps = (float) (1 << (bits - 1));
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
        {
            // Adding a half before the floor rounds to nearest. At 16 bits a sample of 0.3 becomes
            // 9830.4, so step 9830, stored as 9830.5 / 32768. The range has one step fewer above
            // zero: 1.0 gives 32768 and is held at 32767, while -1.0 keeps step -32768.
            const auto step = juce::jlimit (-steps, steps - 1.0f, std::floor (samples[i] * steps + 0.5f));
            samples[i] = (step + 0.5f) / steps;
        }
    }
}

juce::String writeFailure (const juce::File& source, const juce::File& folder)
{
    const auto text = "Could not write the converted copy of " + quoted (source) + " into " + folder.getFullPathName();
    // The cause is inferred from the space left after the failure, not from an error code, so the
    // message names the disk only when the volume is nearly full.
    return folder.getBytesFreeOnVolume() < nearlyFullBytes ? text + ": the disk is full" : text;
}
} // namespace

//==============================================================================
SampleRateConversionJob::Outcome SampleRateConversionJob::convert (const juce::File& source, const juce::File& copyFile,
                                                                   double sampleRate, const Progress& progress,
                                                                   const BeforeMakingFile& beforeMakingFile)
{
    juce::String whyNot;
    const auto reader = rateConvertedCopy::openWavReader (source, &whyNot, readBufferBytes);
    if (reader == nullptr)
        return failedWith ("Could not read " + quoted (source) + ": " + whyNot);

    const rateConvertedCopy::WavFormat sourceFormat {reader->sampleRate, (int) reader->numChannels,
                                                     (int) reader->bitsPerSample, reader->lengthInSamples};
    const auto bits = sourceFormat.bitsPerSample;
    // The copy is written with the source's own depth, so a depth the writer is not used for is
    // refused here, before any folder or file is made.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return failedWith ("Could not convert " + quoted (source) + ": its samples have " + juce::String (bits) +
                           " bits (8, 16, 24 or 32 can be written)");

    const auto copyFormat = rateConvertedCopy::formatOfCopy (sourceFormat, sampleRate);
    if (! copyFormat.has_value())
        return failedWith ("Could not convert " + quoted (source) + ": it is too long");

    const auto channels = sourceFormat.numChannels;
    // The converter is given whole rates, so a rate of 44099.6 is passed as 44100.
    auto converter = platform::SampleRateConverter::create ((int) std::llround (sourceFormat.sampleRate),
                                                            (int) std::llround (sampleRate), channels, whyNot);
    if (converter == nullptr)
        return failedWith ("Could not convert " + quoted (source) + ": " + whyNot);

    const auto folder = copyFile.getParentDirectory();
    if (const auto made = folder.createDirectory(); made.failed())
        return failedWith ("Could not make the folder " + folder.getFullPathName() + " for the converted copy of " +
                           quoted (source) + ": " + made.getErrorMessage());

    // Sample data plus 64 KB on top for what is not samples. Ten million stereo frames at 24 bits
    // need 60,000,000 + 65,536 bytes; the message divides by 1 MB and adds one, giving 58 MB, so
    // that it does not understate the need.
    const auto bytesNeeded = copyFormat->lengthInSamples * channels * (bits / 8) + 65536;
    if (const auto free = folder.getBytesFreeOnVolume(); free < bytesNeeded)
        return failedWith ("There is not enough free disk space in " + folder.getFullPathName() +
                           " for the converted copy of " + quoted (source) + ": it needs " +
                           juce::String (bytesNeeded / (1024 * 1024) + 1) + " MB, " +
                           juce::String (free / (1024 * 1024)) + " MB are free");

    WavAudioWriter writer (bits, beforeMakingFile);
    AudioWriterSession file (writer, copyFile, sampleRate, channels);
    if (! file.isOpen())
        return failedWith (writeFailure (source, folder));

    juce::AudioBuffer<float> input (channels, blockFrames);
    juce::AudioBuffer<float> output (channels, converter->getMaxOutputFrames (blockFrames));

    const auto target = copyFormat->lengthInSamples;
    // Frames, not samples or bytes, counted over all channels together; it never passes target,
    // because keep cuts each piece to what is left.
    int64_t written = 0;
    // The converter's last frames may round past the copy's length; silence fills a shortfall.
    const auto keep = [&] (int frames)
    {
        // With 1000 frames left and 1024 offered, 1000 are written and 24 dropped. Once the target
        // is reached n is 0 and the call succeeds without writing, so the loops below can go on
        // handing over frames.
        const auto n = (int) std::min<int64_t> (frames, target - written);
        if (n > 0 && bits <= 16)
            roundToFileSteps (output, n, bits);
        if (n > 0 && ! file.write (output, n))
            return false;
        written += std::max (n, 0);
        return true;
    };

    const auto total = sourceFormat.lengthInSamples;
    for (int64_t position = 0; position < total;)
    {
        // The last block is shorter when the length is no multiple of blockFrames. An empty source
        // skips this loop altogether, which also keeps the division by total below from meeting
        // zero.
        const auto n = (int) std::min<int64_t> (blockFrames, total - position);
        if (! reader->read (input.getArrayOfWritePointers(), channels, position, n))
            return failedWith ("Could not read " + quoted (source) + " at sample " + juce::String (position));

        // The bound is asked for again before each call and the buffer only grows, so its size can
        // be passed as the capacity. Old contents need not be kept: keep has already written them.
        if (const auto needed = converter->getMaxOutputFrames (n); needed > output.getNumSamples())
            output.setSize (channels, needed, false, false, true);
        const auto converted = converter->process (input.getArrayOfReadPointers(), n, output.getArrayOfWritePointers(),
                                                   output.getNumSamples());
        if (converted < 0)
            return failedWith ("Could not convert " + quoted (source) + ": the resampler failed");
        if (! keep (converted))
            return failedWith (writeFailure (source, folder));

        position += n;
        // The only place inside the loop where a cancel is noticed, so a request waits for at most
        // the block in progress.
        if (progress != nullptr && ! progress ((double) position / (double) total))
            return {Outcome::Kind::cancelled, {}};
    }

    // With all input fed, the converter still holds frames of its own; they are taken out in
    // pieces until it returns 0. A negative count is a failure, as in process.
    for (;;)
    {
        if (const auto needed = converter->getMaxOutputFrames (0); needed > output.getNumSamples())
            output.setSize (channels, needed, false, false, true);
        const auto drained = converter->drain (output.getArrayOfWritePointers(), output.getNumSamples());
        if (drained < 0)
            return failedWith ("Could not convert " + quoted (source) + ": the resampler failed");
        if (drained == 0)
            break;
        if (! keep (drained))
            return failedWith (writeFailure (source, folder));
    }

    output.clear();
    while (written < target)
        if (! keep (output.getNumSamples()))
            return failedWith (writeFailure (source, folder));

    // Last chance to cancel before the file is finished, and the only progress call for an empty
    // source.
    if (progress != nullptr && ! progress (1.0))
        return {Outcome::Kind::cancelled, {}};

    if (! file.finish() || ! copyFile.existsAsFile())
        return failedWith (writeFailure (source, folder));
    return {Outcome::Kind::written, {}};
}

//==============================================================================
SampleRateConversionJob::SampleRateConversionJob (const juce::File& s, const juce::File& copy, double rate,
                                                  IOfflineProcessorListener* listener, BeforeMakingFile beforeMaking)
    : juce::Thread ("SampleRateConversionJob"), source (s), copyFile (copy), sampleRate (rate),
      beforeMakingFile (std::move (beforeMaking)), notifier (listener)
{
}

SampleRateConversionJob::~SampleRateConversionJob()
{
    // The notifier is cancelled before the wait, and the thread must have ended before the members
    // it uses are destroyed. Unlike cancel, this leaves a completed copy on disk.
    notifier.cancel();
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void SampleRateConversionJob::cancel()
{
    notifier.cancel();
    signalThreadShouldExit();
    // Waits without a time limit; copyCompleted is looked at only afterwards, when run can no
    // longer change it. The exchange makes a second cancel leave the file alone.
    waitForThreadToExit (-1);
    // Completed before the request reached it: the user asked for nothing to be left.
    if (copyCompleted.exchange (false))
        copyFile.deleteFile();
}

void SampleRateConversionJob::run()
{
    // Starts below zero so that the first call is posted, however small its fraction.
    double reported = -1.0;
    const auto outcome = convert (
        source, copyFile, sampleRate,
        [this, &reported] (double done)
        {
            if (threadShouldExit())
                return false;
            // The second condition lets the end through even when it is less than a step away, as
            // from 0.995 to 1.0, and only once, since convert can report 1.0 twice.
            if (done - reported >= progressStep || (done >= 1.0 && reported < 1.0))
            {
                notifier.postProgress ((float) done);
                reported = done;
            }
            return true;
        },
        beforeMakingFile);

    if (outcome.kind == Outcome::Kind::cancelled)
        return;
    if (outcome.kind == Outcome::Kind::failed)
    {
        notifier.postError (outcome.message);
        return;
    }
    // Catches a request that came after convert's last progress call; the copy is whole by then
    // but copyCompleted is not yet set, so it is deleted here.
    if (threadShouldExit())
    {
        copyFile.deleteFile();
        return;
    }

    preparedCopy = AudioFile::prepare (copyFile);
    if (preparedCopy.result.failed())
    {
        copyFile.deleteFile();
        notifier.postError ("The converted copy of " + quoted (source) +
                            " cannot be read: " + preparedCopy.result.getErrorMessage());
        return;
    }

    // Set after the last early return and before the finish is posted: from here on, deleting the
    // copy is up to cancel, and preparedCopy is already filled in.
    copyCompleted = true;
    debug::writeDiagnostic ("SampleRateConversionJob::run wrote " + copyFile.getFullPathName());
    notifier.postFinished();
}
