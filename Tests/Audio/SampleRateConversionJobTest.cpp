#include "Audio/SampleRateConversionJob.h"
#include "Audio/RateConvertedCopy.h"
#include "OfflineRenderTestSupport.h"
#include "TestSupport.h"
#include "ToneTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
using Outcome = SampleRateConversionJob::Outcome;

using tonefit::toneAmplitude;
using tonefit::tonePhase;

juce::AudioBuffer<float> readWhole (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** Every file under the folder, at any depth: what a conversion left. */
juce::StringArray leftIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true))
        names.add (f.getRelativePathFrom (folder));
    return names;
}

class SampleRateConversionJobTest : public ::testing::Test
{
protected:
    juce::File source (const juce::String& name) const { return folder.getChildFile ("Sources/" + name); }
    juce::File media() const { return folder.getChildFile ("Project/exports/Media/Audio Files"); }

    test::TemporaryFolder folder;
};

// Each copy has the project's rate, the source's channels and bit depth and its duration at
// the new rate; every channel still holds its 1 kHz tone, at its amplitude and in time with the
// source, with everything else far below it; the source is not touched.
TEST_F (SampleRateConversionJobTest, ACopyHoldsTheSameToneOnEveryChannelAtTheNewRate)
{
    const struct
    {
        double from, to;
        int channels, bits;
    } cases[] = {
        {44100.0, 48000.0, 1, 24}, {44100.0, 48000.0, 2, 16}, {48000.0, 44100.0, 2, 24},
        {96000.0, 48000.0, 2, 32}, {96000.0, 44100.0, 1, 24}, {44100.0, 48000.0, 6, 24},
    };
    constexpr double seconds = 0.5;

    for (const auto& c : cases)
    {
        const auto what = juce::String (c.from) + " Hz to " + juce::String (c.to) + " Hz, " +
                          juce::String (c.channels) + " channels of " + juce::String (c.bits) + " bits";
        SCOPED_TRACE (what);
        const auto original = source (what.replaceCharacter (' ', '_').replaceCharacter (',', '_') + ".wav");
        ASSERT_TRUE (original.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (tonefit::writeToneFile (original, c.from, c.channels, seconds, c.bits));
        const auto before = bytesOf (original);
        const auto copy = rateConvertedCopy::getCopyFile (original, media(), c.to);

        std::vector<double> reported;
        const auto outcome = SampleRateConversionJob::convert (original, copy, c.to,
                                                               [&] (double done)
                                                               {
                                                                   reported.push_back (done);
                                                                   return true;
                                                               });
        ASSERT_EQ (outcome.kind, Outcome::Kind::written) << outcome.message;
        EXPECT_EQ (bytesOf (original), before);
        ASSERT_FALSE (reported.empty());
        EXPECT_TRUE (std::is_sorted (reported.begin(), reported.end()));
        EXPECT_EQ (reported.back(), 1.0);

        const auto format = rateConvertedCopy::readWavFormat (copy);
        ASSERT_TRUE (format.has_value());
        EXPECT_EQ (format->sampleRate, c.to);
        EXPECT_EQ (format->numChannels, c.channels);
        EXPECT_EQ (format->bitsPerSample, c.bits);
        EXPECT_NEAR ((double) format->lengthInSamples, seconds * c.to, 1.0);
        EXPECT_TRUE (rateConvertedCopy::isCompleteCopy (copy, original, c.to));
        EXPECT_EQ (leftIn (media()), juce::StringArray (copy.getFileName()));

        // The filter's run-in and run-out at the file's ends are left out of the measure.
        const auto audio = readWhole (copy);
        const auto sourceAudio = readWhole (original);
        const auto edge = (int64_t) (0.05 * c.to);
        for (int ch = 0; ch < c.channels; ++ch)
        {
            SCOPED_TRACE ("channel " + juce::String (ch));
            const auto tone = tonefit::fit (audio.getReadPointer (ch), edge, audio.getNumSamples() - edge,
                                            tonefit::toneFrequency, c.to);
            const auto sourceTone =
                tonefit::fit (sourceAudio.getReadPointer (ch), (int64_t) (0.05 * c.from),
                              sourceAudio.getNumSamples() - (int64_t) (0.05 * c.from), tonefit::toneFrequency, c.from);
            // A 16-bit file's own steps lie some 90 dB below this tone: its copy adds a second
            // rounding to the nearest step, and no more (an offset of half a step, or a cut
            // towards minus infinity, would add 5 dB).
            EXPECT_LT (tone.residualDb, c.bits >= 24 ? -90.0 : sourceTone.residualDb + 1.5)
                << "the source's own: " << sourceTone.residualDb << " dB";
            EXPECT_NEAR (tone.amplitude, toneAmplitude (ch), 1.0e-3);
            // A hundredth of a radian is 1.6 microseconds at 1 kHz: far less than a sample.
            EXPECT_NEAR (tonefit::phaseDifference (tone.phase, tonePhase (ch)), 0.0, 0.01);
        }
        media().deleteRecursively();
    }
}

// Cancelled at its first block or after its last, a conversion leaves nothing behind: no
// copy, no temporary file.
TEST_F (SampleRateConversionJobTest, ACancelledConversionLeavesNothing)
{
    const auto original = source ("take.wav");
    ASSERT_TRUE (original.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (tonefit::writeToneFile (original, 44100.0, 2, 1.0, 24));
    const auto copy = rateConvertedCopy::getCopyFile (original, media(), 48000.0);

    for (const auto cancelAt : {0.0, 1.0})
    {
        SCOPED_TRACE ("cancelled at " + juce::String (cancelAt));
        const auto outcome = SampleRateConversionJob::convert (original, copy, 48000.0,
                                                               [cancelAt] (double done) { return done < cancelAt; });
        EXPECT_EQ (outcome.kind, Outcome::Kind::cancelled);
        EXPECT_FALSE (copy.exists());
        EXPECT_TRUE (leftIn (media()).isEmpty()) << leftIn (media()).joinIntoString (", ");
    }
}

// A conversion that cannot be done says why, in words naming the file or the folder, and
// leaves nothing behind.
TEST_F (SampleRateConversionJobTest, AFailedConversionSaysWhyAndLeavesNothing)
{
    const auto good = source ("good.wav");
    ASSERT_TRUE (good.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (tonefit::writeToneFile (good, 44100.0, 2, 0.2, 24));
    const auto notWav = source ("notes.wav");
    ASSERT_TRUE (notWav.replaceWithText ("these are notes, not audio"));
    const auto blockedRoot = folder.getChildFile ("Blocked");
    ASSERT_TRUE (blockedRoot.createDirectory().wasOk());
    ASSERT_TRUE (blockedRoot.getChildFile ("exports").replaceWithText ("a file where the folder would go"));
    const auto readOnlyFolder = folder.getChildFile ("ReadOnly");
    ASSERT_TRUE (readOnlyFolder.createDirectory().wasOk());

    const struct
    {
        const char* what;
        juce::File source, copyFolder;
        juce::String says;
    } cases[] = {
        {"a file that is not WAV", notWav, media(), "Could not read \"notes.wav\": it is not a WAV file"},
        {"a file that is gone", source ("gone.wav"), media(), "Could not read \"gone.wav\""},
        {"a folder that cannot be made", good, blockedRoot.getChildFile ("exports/Media/Audio Files"),
         "Could not make the folder " + blockedRoot.getChildFile ("exports/Media/Audio Files").getFullPathName()},
        {"a folder that cannot be written", good, readOnlyFolder,
         "Could not write the converted copy of \"good.wav\" into " + readOnlyFolder.getFullPathName()},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const test::ScopedReadOnlyFolder readOnly (readOnlyFolder);
        if (c.copyFolder == readOnlyFolder && ! readOnly.isReadOnly())
            continue; // a file system that neither mode nor flag protects

        const auto copy = rateConvertedCopy::getCopyFile (c.source, c.copyFolder, 48000.0);
        const auto outcome = SampleRateConversionJob::convert (c.source, copy, 48000.0);
        EXPECT_EQ (outcome.kind, Outcome::Kind::failed);
        EXPECT_TRUE (outcome.message.startsWith (c.says)) << outcome.message;
        EXPECT_FALSE (copy.exists());
        EXPECT_TRUE (leftIn (c.copyFolder).isEmpty()) << leftIn (c.copyFolder).joinIntoString (", ");
    }
}

// On its own thread the job reports progress and then its end; cancelled, even after it
// completed but before its report was delivered, it leaves no copy and reports nothing more.
TEST_F (SampleRateConversionJobTest, TheJobReportsItsEndAndACancelTakesEverythingBack)
{
    const auto original = source ("take.wav");
    ASSERT_TRUE (original.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (tonefit::writeToneFile (original, 96000.0, 2, 1.0, 24));
    const auto copy = rateConvertedCopy::getCopyFile (original, media(), 48000.0);

    {
        auto log = std::make_shared<offlinetest::ListenerLog>();
        offlinetest::RecordingListener listener (log);
        SampleRateConversionJob job (original, copy, 48000.0, &listener);
        job.startThread();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return log->ended(); }, std::chrono::seconds (60)));
        EXPECT_EQ (log->finished, 1);
        EXPECT_TRUE (log->errors.empty());
        ASSERT_FALSE (log->progress.empty());
        EXPECT_EQ (log->progress.back(), 1.0f);
        EXPECT_TRUE (job.getPreparedCopy().result.wasOk());
        EXPECT_TRUE (rateConvertedCopy::isCompleteCopy (copy, original, 48000.0));
    }
    EXPECT_TRUE (copy.existsAsFile()) << "a finished copy outlives its job";
    ASSERT_TRUE (copy.deleteFile());

    for (const bool letItFinish : {false, true})
    {
        SCOPED_TRACE (letItFinish ? "cancelled after it completed" : "cancelled at once");
        auto log = std::make_shared<offlinetest::ListenerLog>();
        offlinetest::RecordingListener listener (log);
        SampleRateConversionJob job (original, copy, 48000.0, &listener);
        job.startThread();
        if (letItFinish)
        {
            ASSERT_TRUE (
                test::waitWithoutMessages ([&] { return ! job.isThreadRunning(); }, std::chrono::seconds (60)));
        }
        job.cancel();
        test::runPostedMessages();
        EXPECT_EQ (log->finished, 0);
        EXPECT_TRUE (log->errors.empty());
        EXPECT_FALSE (copy.exists());
        EXPECT_TRUE (leftIn (media()).isEmpty()) << leftIn (media()).joinIntoString (", ");
    }
}

// A copy is found again for the same file and rate, and only then: another rate, or the file
// changed since, names another copy; a link to the file names the same. A copy whose header
// is not that of the whole conversion is not taken.
TEST_F (SampleRateConversionJobTest, ACopyIsNamedForItsFileAndRateAndTakenOnlyWhenWhole)
{
    const auto original = source ("take.wav");
    ASSERT_TRUE (original.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (tonefit::writeToneFile (original, 44100.0, 2, 0.2, 24));
    const auto copy = rateConvertedCopy::getCopyFile (original, media(), 48000.0);
    EXPECT_TRUE (copy.getFileName().startsWith ("take 48000Hz ")) << copy.getFileName();
    EXPECT_EQ (copy.getParentDirectory(), media());

    const auto link = folder.getChildFile ("link.wav");
    ASSERT_TRUE (original.createSymbolicLink (link, true));
    EXPECT_EQ (
        rateConvertedCopy::getCopyFile (link, media(), 48000.0).getFileName().fromFirstOccurrenceOf (" ", false, false),
        copy.getFileName().fromFirstOccurrenceOf (" ", false, false));
    EXPECT_NE (rateConvertedCopy::getCopyFile (original, media(), 44100.0), copy);

    EXPECT_FALSE (rateConvertedCopy::isCompleteCopy (copy, original, 48000.0)) << "none yet";
    ASSERT_EQ (SampleRateConversionJob::convert (original, copy, 48000.0).kind, Outcome::Kind::written);
    EXPECT_TRUE (rateConvertedCopy::isCompleteCopy (copy, original, 48000.0));
    EXPECT_FALSE (rateConvertedCopy::isCompleteCopy (copy, original, 44100.0));

    // A copy cut short (a crash in the middle of an older program's write, say).
    const auto whole = bytesOf (copy);
    ASSERT_TRUE (copy.replaceWithData (whole.getData(), whole.getSize() - 600));
    EXPECT_FALSE (rateConvertedCopy::isCompleteCopy (copy, original, 48000.0));

    // The file written again with another length is another file.
    ASSERT_TRUE (tonefit::writeToneFile (original, 44100.0, 2, 0.3, 24));
    EXPECT_NE (rateConvertedCopy::getCopyFile (original, media(), 48000.0), copy);
}
} // namespace
