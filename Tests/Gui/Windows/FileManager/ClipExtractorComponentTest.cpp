/*
 * Exercises the clip extractor from file selection to sound: a selected WAV is prepared in the
 * background, boundary keys turn into an import draft, and Space plays the preview through the
 * clip player. The fixture records the latest draft from the change callback and pumps messages
 * until preparation ends, which has to happen before keys or playback mean anything. Playback is
 * checked in three ways: by calling the device callback directly, by a thread that holds the
 * device manager's callback lock, and by a real JACK device whose output is captured. The
 * remaining tests cover refused files, what previewing leaves on disk, and playback of files whose
 * rate differs from the device's.
 */
#include "Gui/Windows/FileManager/ClipExtractorComponent.h"
#include "Audio/JackTestSupport.h"
#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/FileManagerTestMedia.h"
#include "Model/AudioClip.h"
#include "Model/Edit.h"
#include "Model/PeakFile.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace std::chrono_literals;

/** Drives the player's device callback without a device. */
class ClipPreviewPlayerTestAccess
{
public:
    // Runs one device block with no inputs and a default context, and returns what the player
    // wrote. The playhead moves on as it would on a device, so calls in a row continue the same
    // audition.
    static juce::AudioBuffer<float> process (ClipPreviewPlayer& player, int numOutputs, int numSamples)
    {
        juce::AudioBuffer<float> out (numOutputs, numSamples);
        // Filled with a value that no test expects, so a channel the player leaves unwritten shows
        // up as 9 and cannot pass for silence.
        for (int c = 0; c < numOutputs; ++c)
            juce::FloatVectorOperations::fill (out.getWritePointer (c), 9.0f, numSamples);
        static_cast<juce::AudioIODeviceCallback&> (player).audioDeviceIOCallbackWithContext (
            nullptr, 0, out.getArrayOfWritePointers(), numOutputs, numSamples, {});
        return out;
    }
};

namespace
{
using PlayerAccess = ClipPreviewPlayerTestAccess;

// With every sample equal, the output level depends on the gain alone and not on the position
// being read.
constexpr float sourceValue = 0.5f;

// Holds the latest draft the extractor reported, so tests can look at it after any key or
// selection. A device manager passed in must outlive the fixture; without one, tests call the
// player's callback themselves.
struct ExtractorFixture
{
    explicit ExtractorFixture (juce::AudioDeviceManager* manager = nullptr) : extractor (edit, manager)
    {
        extractor.setSize (1242, 150);
        extractor.setOnImportClipDraftChanged ([this] (const ImportClipDraft& d) { draft = d; });
    }

    /** A mono float WAV of constant samples. */
    juce::File constantWav (const juce::String& name, int length = 48000, int channels = 1)
    {
        const auto file = folder.getChildFile (name);
        test::writeFloatWavFile (file, channels, length, 48000.0, [] (int, juce::int64) { return sourceValue; });
        return file;
    }

    /** Selects the file and waits until it is previewed or refused. */
    bool select (const juce::File& file)
    {
        extractor.setSelectedAudioFile (file);
        // A refusal also ends the preparation, so true means finished and not previewed; callers
        // check the clip or the message as well. False means that a minute passed without an end.
        return test::pumpMessagesUntil ([this] { return ! extractor.isPreparingPreview(); }, 60s);
    }

    // Goes through the window's shortcut entry instead of the overlay, because Alt+X, M and Space
    // are not boundary keys. The result tells whether the key was consumed.
    bool key (const juce::KeyPress& k) { return extractor.handleWindowShortcut (k); }

    test::TemporaryFolder folder;
    Edit edit;
    ClipExtractorComponent extractor;
    ImportClipDraft draft;
};

const juce::KeyPress keyI ('i', {}, 'i'), keyO ('o', {}, 'o'), keyM ('m', {}, 'm'), space (juce::KeyPress::spaceKey),
    altX ('x', juce::ModifierKeys::altModifier, 0);

//==============================================================================
TEST (ClipExtractor, TheDraftRunsFromTheInBoundaryToTheOutBoundaryOrTheFileEnds)
{
    ExtractorFixture f;
    const auto wav = f.constantWav ("take.wav");
    EXPECT_EQ (f.draft.sampleRate, 0.0) << "nothing previewed: a draft the window clears";

    ASSERT_TRUE (f.select (wav));
    ASSERT_NE (f.extractor.getPreviewClip(), nullptr);
    auto& overlay = f.extractor.getSelectionOverlay();

    struct Case
    {
        const char* what;
        std::vector<std::pair<int64_t, juce::KeyPress>> steps; ///< cursor, then the key
        int64_t in, out;
    };
    const std::vector<Case> cases {
        {"neither: the whole file", {}, 0, 48000},
        {"in only: to the end", {{1000, keyI}}, 1000, 48000},
        {"out only: from the start", {{2000, keyO}}, 0, 2000},
        {"both", {{1000, keyI}, {2000, keyO}}, 1000, 2000},
        {"in after out clears out", {{2000, keyO}, {3000, keyI}}, 3000, 48000},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the case before left behind. The result is not checked, because in the first
        // round there is nothing to clear.
        f.key (altX);
        for (const auto& [cursor, k] : c.steps)
        {
            overlay.setCursorSample (cursor);
            EXPECT_TRUE (f.key (k));
        }
        EXPECT_EQ (f.draft.sourceFile, wav);
        EXPECT_EQ (f.draft.sampleIn, c.in);
        EXPECT_EQ (f.draft.sampleOut, c.out);
        EXPECT_EQ (f.draft.sampleRate, 48000.0);
    }

    // Selecting the same file again keeps cursor, boundaries and markers.
    EXPECT_TRUE (f.key (keyM));
    // The state is still that of the last case, an in boundary at 3000, plus the marker just set.
    // A reload would lose both.
    f.extractor.setSelectedAudioFile (wav);
    EXPECT_EQ (overlay.getInBoundarySample(), 3000);
    EXPECT_EQ (f.extractor.getMarkerController().getCurrentMarkers().size(), 1u);

    // Alt+I and Alt+O are consumed even with nothing to clear.
    f.key (altX);
    EXPECT_TRUE (f.key (juce::KeyPress ('i', juce::ModifierKeys::altModifier, 0)));
    EXPECT_TRUE (f.key (juce::KeyPress ('o', juce::ModifierKeys::altModifier, 0)));
}

TEST (ClipExtractor, TheGainLawLabelAndDimReachThePlayerAndAMonoFileSoundsOnTheFirstOutputOnly)
{
    struct Case
    {
        double position, db;
    };
    // The points pin a law that is steeper towards the bottom: the first fifth of the travel
    // covers 30 dB, the last three tenths 12 dB. Position 0.1 lies halfway between the -60 and -30
    // dB points and gives -45 dB. Both directions are checked, so the two conversions must stay
    // inverses of each other.
    for (const auto& c : {Case {0.0, -60.0}, Case {0.1, -45.0}, Case {0.2, -30.0}, Case {0.4, -12.0}, Case {0.7, 0.0},
                          Case {1.0, 12.0}})
    {
        EXPECT_NEAR (ClipExtractorComponent::sliderPositionToDb (c.position), c.db, 1e-9) << c.position;
        EXPECT_NEAR (ClipExtractorComponent::dbToSliderPosition (c.db), c.position, 1e-9) << c.db;
    }

    ExtractorFixture f;
    auto& slider = f.extractor.getGainSlider();
    // Set by position through the slider's own mapping, which shows that the slider uses the law
    // tested above.
    slider.setValue (slider.proportionOfLengthToValue (0.7), juce::sendNotificationSync);
    EXPECT_EQ (f.extractor.getGainLabelText(), "+0.0 dB");
    slider.setValue (slider.proportionOfLengthToValue (0.0), juce::sendNotificationSync);
    EXPECT_EQ (f.extractor.getGainLabelText(), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB")));
    slider.setValue (-6.53, juce::sendNotificationSync);
    EXPECT_EQ (f.extractor.getGainLabelText(), "-6.5 dB") << "snapped to a tenth";

    ASSERT_TRUE (f.select (f.constantWav ("mono.wav")));
    // Dim takes 20 dB off, so -45 becomes -65 dB, below the slider's lowest value of -60. The
    // label then shows the same text as at the bottom of the travel, yet the player still gets the
    // real gain and is not muted.
    slider.setValue (-45.0, juce::sendNotificationSync);
    f.extractor.getDimToggle().mouseDown (
        guitest::mouseEvent (f.extractor.getDimToggle(), {5.0f, 5.0f}, guitest::left));
    ASSERT_TRUE (f.extractor.getDimToggle().isToggled());
    EXPECT_EQ (f.extractor.getGainLabelText(), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB")));
    EXPECT_DOUBLE_EQ (f.extractor.getEffectivePreviewGainDb(), -65.0);

    EXPECT_TRUE (f.key (space));
    const auto out = PlayerAccess::process (f.extractor.getPreviewPlayer(), 2, 256);
    // 10 to the power of -3.25 is about 0.000562, times 0.5 gives about 0.000281, so the tolerance
    // of 1e-9 is far below the expected level.
    const auto expected = sourceValue * std::pow (10.0f, -65.0f / 20.0f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_NEAR (out.getSample (0, i), expected, 1e-9f) << i;
        // Exactly zero shows that the unused output was cleared, since the buffer started out
        // filled with 9.
        ASSERT_EQ (out.getSample (1, i), 0.0f) << i;
    }
}

TEST (ClipExtractor, SpaceAuditionsFromTheCursorAndMMarksThePlayhead)
{
    ExtractorFixture f;
    ASSERT_TRUE (f.select (f.constantWav ("take.wav", 48000)));
    auto& overlay = f.extractor.getSelectionOverlay();
    auto& player = f.extractor.getPreviewPlayer();

    // The file has 48000 samples, so this cursor stands behind the last one and leaves nothing to
    // play. Space is consumed all the same.
    overlay.setCursorSample (48000);
    EXPECT_TRUE (f.key (space));
    EXPECT_FALSE (player.isPlaying()) << "the very end starts nothing";

    overlay.setCursorSample (1000);
    EXPECT_TRUE (f.key (space));
    ASSERT_TRUE (player.isPlaying());
    // The playhead starts at the cursor and moves one file sample per output sample here: 1000 +
    // 4096 = 5096.
    PlayerAccess::process (player, 2, 4096);
    EXPECT_EQ (player.getPlayheadSample(), 5096);
    EXPECT_TRUE (f.key (keyM));
    ASSERT_EQ (f.extractor.getMarkerController().getCurrentMarkers().size(), 1u);
    EXPECT_EQ (f.extractor.getMarkerController().getCurrentMarkers()[0].samplePosition, 5096)
        << "the playhead, not the cursor";
    EXPECT_TRUE (f.extractor.getDeleteMarkerButton().getState() == RoundedButton::State::normal);

    EXPECT_TRUE (f.key (space));
    EXPECT_FALSE (player.isPlaying()) << "Space again stops";
}

TEST (ClipExtractor, AFileChangeStopsTheAuditionAndReleasesTheClipOnlyAfterARunningDeviceCallback)
{
    juce::AudioDeviceManager manager; // no device: the test thread plays the device thread
    ExtractorFixture f (&manager);
    const auto first = f.constantWav ("first.wav", 96000);
    const auto second = f.constantWav ("second.wav", 96000);
    ASSERT_TRUE (f.select (first));
    f.extractor.getSelectionOverlay().setCursorSample (24000);
    ASSERT_TRUE (f.key (space));
    // A weak pointer, so that the test can watch the clip without keeping it alive.
    std::weak_ptr<AudioClip> oldClip = f.extractor.getPreviewClip();

    // A device callback in progress holds the manager's callback lock, as the manager does
    // around every callback; the old clip must outlive it.
    std::atomic<bool> inCallback {false}, clipAliveAtCallbackEnd {false};
    std::atomic<juce::int64> callbackEnd {0};
    std::thread device (
        [&]
        {
            const juce::ScopedLock sl (manager.getAudioCallbackLock());
            // Raised after the lock is taken, so once the main thread sees it, a file switch is
            // bound to meet a held lock.
            inCallback = true;
            // A callback that lasts: a switch that did not wait for it would free the clip
            // meanwhile. Only shows that nothing frees it within the time, so a fixed one.
            std::this_thread::sleep_for (300ms);
            // Both results are stored while the lock is still held, as it is released when the
            // lambda returns. A switch that waited for the lock can therefore not have an earlier
            // time stamp than callbackEnd.
            clipAliveAtCallbackEnd = ! oldClip.expired();
            callbackEnd = juce::Time::getHighResolutionTicks();
        });
    // Waits without running the message loop, so nothing else happens on this thread before the
    // switch.
    if (! test::waitWithoutMessages ([&] { return inCallback.load(); }))
    {
        // Joined before the test gives up, because destroying a thread that is still joinable ends
        // the whole process.
        device.join();
        FAIL() << "the device thread never took the callback lock";
    }

    // Has to block until the device thread lets go of the lock. The time stamp is taken straight
    // after it, before the join, which would otherwise hide a switch that returned early.
    f.extractor.setSelectedAudioFile (second);
    const auto switched = juce::Time::getHighResolutionTicks();
    device.join();

    EXPECT_TRUE (clipAliveAtCallbackEnd) << "the clip was freed while the callback could read it";
    EXPECT_GE (switched, callbackEnd.load()) << "the switch did not wait for the running callback";
    EXPECT_TRUE (oldClip.expired());
    auto& player = f.extractor.getPreviewPlayer();
    EXPECT_FALSE (player.isPlaying()) << "a file change stops the audition";

    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return f.extractor.getPreviewClip() != nullptr; }));
    // The second file is ready but nobody pressed Space, so the block must be silent and the
    // playhead must stay at 0, not at the 24000 of the first file.
    const auto out = PlayerAccess::process (player, 1, 512);
    EXPECT_EQ (out.getMagnitude (0, 0, 512), 0.0f) << "the new file does not go on from the old position";
    EXPECT_EQ (player.getPlayheadSample(), 0);
}

TEST (ClipExtractor, SwitchingFilesDuringAuditionOnTheJackDeviceIsSafe)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";
    juce::AudioDeviceManager manager;
    // An empty string means that the device opened; otherwise the text is the error.
    ASSERT_EQ (test::openJackOutputDevice (manager, 2), juce::String());
    {
        // The inner scope destroys the extractor and its player before the device is closed and
        // the manager goes away.
        ExtractorFixture f (&manager);
        // Many channels: each callback reads for longer, widening the window a freed clip
        // would be read in.
        const juce::File files[] = {f.constantWav ("a.wav", 480000, 16), f.constantWav ("b.wav", 480000, 16)};
        // The files last ten seconds at 48 kHz, longer than the five-second wait below, so an
        // audition does not run out while its round is still waiting for the playhead.
        auto& player = f.extractor.getPreviewPlayer();
        int advanced = 0;
        for (int round = 0; round < 40; ++round)
        {
            // Alternating files make each round a real change while the previous one is still
            // playing. The change stops that audition, which is why the Space below starts
            // playback instead of stopping it.
            ASSERT_TRUE (f.select (files[round % 2]));
            ASSERT_NE (f.extractor.getPreviewClip(), nullptr);
            ASSERT_TRUE (f.key (space));
            const auto start = player.getPlayheadSample();
            // Rounds are counted instead of asserted one by one, so a device that stalls once does
            // not end the switching early.
            if (test::pumpMessagesUntil ([&] { return player.getPlayheadSample() > start; }, 5s))
                ++advanced;
        }
        EXPECT_EQ (advanced, 40) << "the device played every file it was given";
    }
    manager.closeAudioDevice();
}

TEST (ClipExtractor, RefusedFilesLeaveItEmptyWithTheReasonAndNoneIsWaitedOn)
{
    ExtractorFixture f;
    // The inputs fail for different reasons: a format that is not WAV, a chunk size larger than
    // the file, a folder and a text file with WAV names, a FIFO and a path that does not exist.
    const auto flac = f.folder.getChildFile ("tone.flac");
    ASSERT_TRUE (filemanagertest::writeTone (flac, 1, 1.0));
    const auto claims = f.folder.getChildFile ("claims.wav");
    ASSERT_TRUE (filemanagertest::writeWavClaimingFourGigabytes (claims));
    const auto folderNamedWav = f.folder.getChildFile ("x.wav");
    ASSERT_TRUE (folderNamedWav.createDirectory());
    const auto textNamedWav = f.folder.getChildFile ("notes.wav");
    ASSERT_TRUE (textNamedWav.replaceWithText ("not audio at all"));
    // Opening a FIFO for reading normally blocks until a writer appears, so the file type must be
    // checked before the file is opened. The trap reports a reader that got stuck.
    test::FifoTrap fifo (f.folder.getChildFile ("y.wav"), 20s);
    ASSERT_TRUE (fifo.isReady());
    const auto good = f.constantWav ("good.wav");

    struct Case
    {
        juce::File file;
        const char* message;
    };
    const Case cases[] = {
        {f.folder.getChildFile ("y.wav"),
         "Cannot preview y.wav: it is not a regular file (a FIFO, a device or a socket)"},
        {claims, "Cannot preview claims.wav: chunk 'data' claims 4294967232 bytes but only 1024 remain in the file"},
        {folderNamedWav, "Cannot preview x.wav: it is a folder"},
        {flac, "Cannot preview tone.flac: only WAV files can be read"},
        {textNamedWav, "Cannot preview notes.wav: it is not a WAV file (no RIFF/WAVE header)"},
        {f.folder.getChildFile ("gone.wav"), "Cannot preview gone.wav: the file does not exist"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        // A good file comes first in each round, so the refusal has a clip and a draft to clear
        // and the checks below cannot pass on a state that was empty anyway.
        ASSERT_TRUE (f.select (good));
        ASSERT_EQ (f.draft.sampleOut, 48000);
        ASSERT_TRUE (f.select (c.file));
        EXPECT_EQ (f.extractor.getPreviewClip(), nullptr);
        EXPECT_EQ (f.extractor.getPreviewMessage(), c.message);
        EXPECT_EQ (f.draft.sampleRate, 0.0) << "the stored draft is cleared";
        EXPECT_EQ (f.draft.sampleOut, 0);
    }
    EXPECT_FALSE (fifo.blockedAReader()) << "the FIFO was opened and waited on";
}

TEST (ClipExtractor, PreviewingWritesOnlyThePeakFileInTheLocalCache)
{
    // The cache lives in a folder apart from the audio, so anything written next to the WAV shows
    // up in the count taken below.
    test::TemporaryFolder project;
    PeakPersistenceRepository peaks;
    // The peak file is expected under the second of these roots, in its peak subfolder.
    ASSERT_TRUE (peaks.setDerivedRootDirectories (project.getChildFile ("cache"), project.getChildFile (".bm")));

    ExtractorFixture f;
    const auto wav = f.constantWav ("take.wav", 200000, 2);
    // Counts folders as well as files, so a cache folder created beside the audio would be noticed
    // too.
    const auto before = f.folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
    const auto modified = wav.getLastModificationTime();

    f.extractor.setSelectedAudioFile (wav);
    // No messages have been pumped since the selection, so the result cannot have been delivered
    // yet even if the work is already done.
    EXPECT_EQ (f.extractor.getPreviewClip(), nullptr) << "made ready on the worker first";
    EXPECT_TRUE (f.extractor.isPreparingPreview());
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! f.extractor.isPreparingPreview(); }, 60s));
    ASSERT_NE (f.extractor.getPreviewClip(), nullptr);
    ASSERT_NE (f.extractor.getPreviewClip()->getAudioFile()->getPeakFile(), nullptr);

    const auto peakFiles = project.getChildFile (".bm/peak").findChildFiles (juce::File::findFiles, false, "*.peak");
    ASSERT_EQ (peakFiles.size(), 1);
    EXPECT_EQ (f.extractor.getPreviewClip()->getAudioFile()->getPeakFile()->getFile(), peakFiles[0]);
    // Comparing the counts finds added or removed entries, and the modification time covers the
    // WAV being rewritten in place.
    EXPECT_EQ (f.folder.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), before.size());
    EXPECT_EQ (wav.getLastModificationTime(), modified);
}

//==============================================================================
/** A 1 kHz tone, another level and phase on each channel; its first sample is not 0, so
    that the capture finds where the preview starts. */
struct Tone
{
    static constexpr double hertz = 1000.0;

    // Different levels and a quarter turn of phase between the channels make swapped or mixed
    // channels fail the comparison with the expected tone.
    static double level (int channel) { return channel == 0 ? 0.5 : 0.25; }
    static double phase (int channel) { return channel == 0 ? 0.3 : 0.3 + juce::MathConstants<double>::halfPi; }

    /** The tone at a position in the file's samples (fractional between them). */
    static double at (int channel, double fileSample, double fileRate)
    {
        // Being a formula and not a table, it also gives the exact value between two file samples,
        // which is what a resampled output has to match.
        return level (channel) *
               std::sin (juce::MathConstants<double>::twoPi * hertz * fileSample / fileRate + phase (channel));
    }
};

/** Mean distance between the upward zero crossings of one channel over [from, to), with the
    crossings placed between samples by linear interpolation; 0 without two crossings. */
double meanPeriodInSamples (const juce::AudioBuffer<float>& recording, int channel, int from, int to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = from; i + 1 < to; ++i)
    {
        const auto a = recording.getSample (channel, i), b = recording.getSample (channel, i + 1);
        // A sample of exactly 0 counts as the end of a crossing and not as the start of the next,
        // so no crossing is counted twice.
        if (a < 0.0f && b >= 0.0f)
        {
            // For samples of -1 and 3 this gives i + (-1 / -4), a quarter of the way from the
            // first to the second.
            const auto at = i + (double) a / (double) (a - b);
            if (crossings++ == 0)
                first = at;
            last = at;
        }
    }
    // N crossings enclose N - 1 periods. Just the first and last positions enter the mean, so
    // their interpolation error is spread over the whole recording.
    return crossings < 2 ? 0.0 : (last - first) / (crossings - 1);
}

TEST (ClipExtractorJack, AFileAtAnotherRateThanTheDevicePlaysAtItsOwnSpeed)
{
    if (! test::jackServerAvailable())
        GTEST_SKIP() << "No JACK test server: run the tests through scripts/test, which starts one";

    // Below the device's rate, and above it (where the file is band-limited first).
    for (const auto fileRate : {44100, 96000})
    {
        SCOPED_TRACE (testing::Message() << fileRate << " Hz on 48000 Hz");
        // Room for ten seconds at 48 kHz, to hold the silence around the preview as well; the
        // overflow check below confirms that it was enough.
        test::JackCaptureClient capture (2, 48000 * 10);
        ASSERT_TRUE (capture.getError().isEmpty()) << capture.getError();
        juce::AudioDeviceManager manager;
        ASSERT_EQ (test::openJackOutputDevice (manager, 2, 48000.0, 512), juce::String());
        // Connected before playback starts, because the comparison needs the very first sample of
        // the preview.
        ASSERT_EQ (capture.connectToOutputsOf (test::juceJackClientName), juce::String());

        // One second of the file, from a tenth of it: 0.9 s at 48 kHz.
        const int fileLength = fileRate;
        // A tenth of a second is exactly 100 periods of the tone, so playback starts at the same
        // phase as the file and its first sample is not 0 on either channel.
        const int cursor = fileRate / 10;
        // The same for both rates: 39690 samples at 44100 Hz and 86400 samples at 96000 Hz each
        // last 0.9 s, which is 43200 samples at 48 kHz.
        constexpr int expectedLength = 43200;
        // File samples per device sample: 0.91875 for 44100 Hz and 2 for 96000 Hz.
        const auto ratio = fileRate / 48000.0;
        // The lambda returns the recording, so it cannot use the ASSERT macros, which return
        // without a value; the failures are collected and checked right after it. The extractor is
        // gone before the analysis begins.
        const auto recording = [&]
        {
            ExtractorFixture f (&manager);
            const auto wav = f.folder.getChildFile ("tone.wav");
            EXPECT_TRUE (test::writeFloatWavFile (wav, 2, fileLength, (double) fileRate,
                                                  [&] (int c, juce::int64 i)
                                                  { return (float) Tone::at (c, (double) i, fileRate); }));
            EXPECT_TRUE (f.select (wav));
            EXPECT_NE (f.extractor.getPreviewClip(), nullptr);
            auto& player = f.extractor.getPreviewPlayer();
            f.extractor.getSelectionOverlay().setCursorSample (cursor);
            EXPECT_TRUE (f.key (space));
            EXPECT_TRUE (player.isPlaying());
            EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! player.isPlaying(); }, 20s))
                << "the preview never ended";
            EXPECT_EQ (player.getPlayheadSample(), fileLength) << "the playhead counts the file's samples";
            // The end of playback may be noticed before its last blocks reach the capture. Four
            // more blocks of 512 samples bring those in, along with the silence checked at the
            // end.
            EXPECT_TRUE (capture.waitForRecordedSamples (capture.getNumRecordedSamples() + 4 * 512, 10s));
            manager.closeAudioDevice();
            capture.stop();
            return capture.getRecording();
        }();
        ASSERT_FALSE (HasFailure());
        ASSERT_FALSE (capture.hasOverflowed());

        int start = -1;
        // The recording begins with silence from before Space was pressed. The first sample that
        // is not 0 on either channel marks the cursor position of the file.
        for (int i = 0; i < recording.getNumSamples() && start < 0; ++i)
            if (recording.getSample (0, i) != 0.0f || recording.getSample (1, i) != 0.0f)
                start = i;
        ASSERT_GE (start, 0) << "the capture heard nothing";
        // Keeps the reads below inside the recording, including the 512 samples of silence after
        // the tone.
        ASSERT_LE (start + expectedLength + 512, recording.getNumSamples());

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (testing::Message() << "channel " << c << ", xruns " << capture.getXrunCount());
            // 1000 Hz at 48000 Hz gives a period of 48 samples. Played without resampling, the
            // period would be 44.1 samples for the 44100 Hz file and 96 for the other.
            EXPECT_NEAR (meanPeriodInSamples (recording, c, start, start + expectedLength), 48.0, 0.001);

            // Every device sample is the tone where the file's clock puts it: the cursor plus
            // the file's rate / 48000 of a file sample per device sample, up to the last ones,
            // whose resampling reaches the silence after the file's end.
            int mismatches = 0;
            for (int k = 0; k < expectedLength - 200; ++k)
            {
                // For the 44100 Hz file, device sample 100 falls on file sample 4410 + 91.875 =
                // 4501.875. The position is computed from k anew and not summed up, so the
                // expectation itself does not drift.
                const auto expected = Tone::at (c, cursor + k * ratio, fileRate);
                // Reports the first mismatch in full and just counts the others, as a wrong rate
                // would otherwise print tens of thousands of failures.
                if (std::abs (recording.getSample (c, start + k) - expected) > 1.0e-4 && mismatches++ == 0)
                    ADD_FAILURE() << "sample " << k << ": " << recording.getSample (c, start + k) << ", not "
                                  << expected;
            }
            EXPECT_EQ (mismatches, 0);
            EXPECT_EQ (recording.getMagnitude (c, start + expectedLength, 512), 0.0f) << "silence after the file's end";
        }
    }
}
} // namespace
