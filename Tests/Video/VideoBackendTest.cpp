#include "TestSupport.h"
#include "Video/TestMedia.h"
#include "Video/VideoBackend_FFmpeg.h"

#include <gtest/gtest.h>

namespace videobackendtest
{
using namespace std::chrono_literals;

juce::File video (const juce::String& name, int numerator, int denominator, int frames = 300, int rotation = 0)
{
    testmedia::Spec spec;
    spec.rateNumerator = numerator;
    spec.rateDenominator = denominator;
    spec.frames = frames;
    spec.rotationDegrees = rotation;
    return testmedia::cachedVideo (name, spec);
}

/** The frame number shown for the playhead once the reader has decoded it. */
std::optional<int> shownFrame (VideoBackend_FFmpeg& backend, int rotation = 0)
{
    std::optional<int> shown;
    test::waitWithoutMessages ([&] {
        shown = testmedia::readFrameNumber (backend.getCurrentFrameImage(), rotation);
        return shown.has_value();
    });
    return shown;
}

bool bufferHolds (VideoBackend_FFmpeg& backend, int64_t first, int64_t last)
{
    juce::StringArray expected;
    for (auto i = first; i <= last; ++i)
        expected.add (juce::String (i));
    return test::waitWithoutMessages ([&] { return backend.getBufferedIndexList() == expected.joinIntoString (","); }, 10s);
}

TEST (VideoBackendTest, ReaderFillsTwentyFramesFromThePlayheadAndRestartsOnlyBeyondTwoFrames)
{
    VideoBackend_FFmpeg backend;
    backend.loadFile (video ("reader-25.mp4", 25, 1));
    ASSERT_TRUE (backend.isReady());
    EXPECT_DOUBLE_EQ (backend.getNominalFrameRate(), 25.0);
    backend.setFrameRate (25.0);
    backend.setPlayheadFrame (100);
    // After the load the reader readies the decoder on the file's opening frames, and shows
    // and keeps none of them.
    ASSERT_TRUE (test::waitWithoutMessages ([&] { return backend.isPrimed(); }, 20s));
    EXPECT_FALSE (backend.getCurrentFrameImage().isValid()) << "nothing decodes while stopped";
    EXPECT_EQ (backend.getBufferedIndexList(), "");
    EXPECT_EQ (backend.getRestartCount(), 0);
    backend.play();
    ASSERT_TRUE (bufferHolds (backend, 100, 119));
    EXPECT_EQ (testmedia::readFrameNumber (backend.getCurrentFrameImage()), 100);
    const int restarts = backend.getRestartCount();

    // Within the window, and up to two frames past its end: no restart; the reader tops up
    // until it is ten frames ahead.
    backend.setPlayheadFrame (121);
    ASSERT_TRUE (bufferHolds (backend, 112, 131));
    EXPECT_EQ (backend.getRestartCount(), restarts);
    EXPECT_EQ (testmedia::readFrameNumber (backend.getCurrentFrameImage()), 121);

    // Three frames before the oldest: the reader restarts there, once. Filling the buffer
    // after a restart decided while it was full overran it by four frames, dropped the
    // playhead's own frame and restarted the reader at it over and over.
    backend.setPlayheadFrame (109);
    ASSERT_TRUE (bufferHolds (backend, 109, 128));
    EXPECT_EQ (testmedia::readFrameNumber (backend.getCurrentFrameImage()), 109);
    EXPECT_FALSE (test::waitWithoutMessages ([&] { return backend.getRestartCount() > restarts + 1; }, 1s))
        << "restarted " << backend.getRestartCount() - restarts << " times";
    EXPECT_EQ (backend.getBufferedIndexList(), "109,110,111,112,113,114,115,116,117,118,119,120,121,122,123,124,125,126,127,128");

    backend.stop();
    EXPECT_FALSE (backend.isPlaying());
}

// Time stamps in a time base land a hair below the frame's exact time; numbering by floor
// with the rate held as a float put such frames one low.
TEST (VideoBackendTest, EveryPlayheadFrameShowsItsOwnFrameAtEachRate)
{
    struct Case
    {
        int numerator, denominator;
        float projectRate;
    };
    for (const auto c : {Case {24, 1, 24.0f}, Case {25, 1, 25.0f}, Case {30, 1, 30.0f}, Case {24000, 1001, 23.976f},
                         Case {30000, 1001, 29.97f}})
    {
        SCOPED_TRACE (c.projectRate);
        VideoBackend_FFmpeg backend;
        backend.loadFile (video ("rate-" + juce::String (c.numerator) + ".mp4", c.numerator, c.denominator, 120));
        backend.setFrameRate (c.projectRate);
        backend.setPlayheadFrame (0);
        backend.play();
        for (int frame = 0; frame < 110; ++frame)
        {
            backend.setPlayheadFrame (frame);
            ASSERT_TRUE (test::waitWithoutMessages ([&] { return testmedia::readFrameNumber (backend.getCurrentFrameImage()) == frame; }, 10s))
                << "frame " << frame << ", buffered " << backend.getBufferedIndexList();
        }
        backend.stop();
    }
}

TEST (VideoBackendTest, TwiceTheRateKeepsTheFirstOfEachPairAndRateZeroKeepsOneFrame)
{
    VideoBackend_FFmpeg backend;
    backend.loadFile (video ("double-50.mp4", 50, 1, 100));
    backend.setFrameRate (25.0);
    backend.setPlayheadFrame (10);
    backend.play();
    EXPECT_EQ (shownFrame (backend), 20);
    ASSERT_TRUE (bufferHolds (backend, 10, 29));
    backend.setPlayheadFrame (13);
    EXPECT_EQ (testmedia::readFrameNumber (backend.getCurrentFrameImage()), 26);
    backend.stop();

    VideoBackend_FFmpeg unrated;
    unrated.loadFile (video ("double-50.mp4", 50, 1, 100));
    unrated.setFrameRate (0.0);
    unrated.play();
    EXPECT_EQ (shownFrame (unrated), 0);
    ASSERT_TRUE (bufferHolds (unrated, 0, 0));
    unrated.setPlayheadFrame (40);
    EXPECT_EQ (testmedia::readFrameNumber (unrated.getCurrentFrameImage()), 0);
}

// A frame that is not decoded (yet, or ever: a file at a lower rate than the project) shows
// the newest decoded frame before it. Repeating the picture last handed out instead left it
// several frames behind whenever frames arrived just after their own ticks, as while the
// reader catches up after play starts.
TEST (VideoBackendTest, AFrameWithoutItsOwnPictureShowsTheNewestDecodedFrameBeforeIt)
{
    VideoBackend_FFmpeg backend;
    backend.loadFile (video ("reader-25.mp4", 25, 1));
    backend.setFrameRate (50.0); // the file's frames are the project's even frames
    backend.setPlayheadFrame (100);
    backend.play();
    ASSERT_TRUE (test::waitWithoutMessages ([&] { return backend.getLastFrameIndex() >= 138; }, 10s));
    ASSERT_TRUE (backend.getBufferedIndexList().startsWith ("100,102,104,106,108,110,"))
        << backend.getBufferedIndexList();

    struct Tick
    {
        int64_t playheadFrame;
        int shownFileFrame;
    };
    for (const auto tick : {Tick {100, 50}, Tick {105, 52}, Tick {103, 51}, Tick {104, 52}, Tick {111, 55}})
    {
        backend.setPlayheadFrame (tick.playheadFrame);
        EXPECT_EQ (testmedia::readFrameNumber (backend.getCurrentFrameImage()), tick.shownFileFrame)
            << "playhead frame " << tick.playheadFrame;
    }

    // Moved while stopped: the frames of the last play are not shown for a frame of their own.
    backend.stop();
    backend.setPlayheadFrame (113);
    EXPECT_FALSE (backend.getCurrentFrameImage().isValid());
}

TEST (VideoBackendTest, ReaderFramesAreTurnedByTheDisplayMatrixLikeStills)
{
    VideoBackend_FFmpeg backend;
    backend.loadFile (video ("turned-90.mp4", 25, 1, 30, 90));
    backend.setFrameRate (25.0);
    backend.setPlayheadFrame (7);
    backend.play();
    EXPECT_EQ (shownFrame (backend, 90), 7);
    const auto image = backend.getCurrentFrameImage();
    EXPECT_EQ (image.getWidth(), 36);
    EXPECT_EQ (image.getHeight(), 64);
}

TEST (VideoBackendTest, FilesWithoutAPictureLeaveTheBackendNotReady)
{
    const auto folder = juce::File::createTempFile ("backend");
    folder.createDirectory();
    const auto audio = folder.getChildFile ("audio.m4a");
    ASSERT_TRUE (testmedia::writeAudioOnly (audio, 2.0));
    VideoBackend_FFmpeg backend;
    for (const auto& file : {audio, folder.getChildFile ("missing.mp4"), juce::File()})
    {
        backend.loadFile (file);
        EXPECT_FALSE (backend.isReady());
        backend.play();
        EXPECT_FALSE (backend.isPlaying());
        EXPECT_FALSE (backend.getCurrentFrameImage().isValid());
        EXPECT_EQ (backend.getLastFrameIndex(), -1);
    }
    folder.deleteRecursively();
}

// Stopping ends the reader by itself, never by killing it, even mid-decode of a large frame.
TEST (VideoBackendTest, StopEndsTheReaderCooperatively)
{
    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { text << message << "\n"; }
        juce::String text;
    } logger;
    juce::Logger::setCurrentLogger (&logger);

    const auto file = testmedia::cachedVideo ("stop-1080.mp4", testmedia::h264 (1920, 1080, 25, 25, 50));
    {
        // Readying the decoder after a load is cut short by another load and by the end.
        VideoBackend_FFmpeg loaded;
        loaded.loadFile (file);
        loaded.loadFile (file);
    }
    VideoBackend_FFmpeg backend;
    backend.loadFile (file);
    backend.setFrameRate (25.0);
    for (int round = 0; round < 5; ++round)
    {
        backend.setPlayheadFrame (round * 7);
        backend.play();
        juce::Thread::sleep (round * 3); // not a wait: each stop meets the reader at another point
        backend.stop();
        EXPECT_FALSE (backend.isPlaying());
    }
    juce::Logger::setCurrentLogger (nullptr);
    EXPECT_FALSE (logger.text.contains ("killing thread by force"));
}
} // namespace videobackendtest
