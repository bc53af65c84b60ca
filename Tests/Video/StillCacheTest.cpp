/*
 * Checks how stills are decoded in the background, shared, cached, cancelled and evicted, and how
 * a file's metadata is probed. A request is queued for a worker and its answer comes back through
 * the message queue, so the tests pump messages until the expected number has arrived. Test clips
 * carry their frame number in the picture, which lets a test tell that the right frame came back.
 * Where an answer must not come, the posted messages are run once more before counting.
 */
#include "Model/VideoFile.h"
#include "TestSupport.h"
#include "Video/ShotThumbnailStore.h"
#include "Video/StillCache.h"
#include "Video/TestMedia.h"
#include "Video/VideoEngineCache.h"
#include "Video/VideoFileMetadataReader.h"

#include <gtest/gtest.h>

namespace stillcachetest
{
// The frame count is part of the file name, so clips of different lengths are different files and
// never share a cached one.
juce::File clip (int frames = 100)
{
    testmedia::Spec spec;
    spec.frames = frames;
    return testmedia::cachedVideo ("still-" + juce::String (frames) + ".mp4", spec);
}

VideoFile videoFile (const juce::File& file)
{
    return VideoFile (file.getFullPathName(), file, file.getFileNameWithoutExtension());
}

// Collects answers in the order they arrive, each with the tag of its request. The callbacks hold
// a pointer to this object, so it must not move or go away while an answer can still come.
struct Answers
{
    std::vector<std::pair<int, juce::Image>> received;

    StillCache<int64_t>::Callback callback (int tag)
    {
        return [this, tag] (const juce::Image& image) { received.emplace_back (tag, image); };
    }
};

TEST (StillCacheTest, TwoRequestsForOneKeyRunOneJobAndAnswerBothInOrder)
{
    VideoEngineCache cache;
    cache.setVideoFile (videoFile (clip()));
    Answers answers;
    cache.requestFrameIndex (42, 25.0, answers.callback (1));
    // The same frame and rate as the request before: it joins the job already waiting, so the job
    // count stays at one.
    cache.requestFrameIndex (42, 25.0, answers.callback (2));
    EXPECT_EQ (cache.getJobCount(), 1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return answers.received.size() == 2; }));
    EXPECT_EQ (answers.received[0].first, 1);
    EXPECT_EQ (answers.received[1].first, 2);
    EXPECT_EQ (testmedia::readFrameNumber (answers.received[0].second), 42);
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // the pixels look alike, so a second decode of the frame would fail here.
    EXPECT_TRUE (answers.received[0].second == answers.received[1].second) << "one still, shared";

    // Cached: answered later through the message queue, never inside the request.
    cache.requestFrameIndex (42, 25.0, answers.callback (3));
    EXPECT_EQ (answers.received.size(), 2u);
    EXPECT_EQ (cache.getJobCount(), 1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return answers.received.size() == 3; }));
    EXPECT_TRUE (answers.received[2].second == answers.received[0].second);
}

TEST (StillCacheTest, CancelAndAFileChangeDropPendingAnswers)
{
    VideoEngineCache cache;
    cache.setVideoFile (videoFile (clip()));
    Answers answers;
    for (int frame = 0; frame < 10; ++frame)
        cache.requestFrameIndex (frame, 25.0, answers.callback (frame));
    // Drops the answers still owed for frames 0 to 9. The later request for frame 50 shows that
    // the cache goes on working after a cancel.
    cache.cancelPending();
    cache.requestFrameIndex (50, 25.0, answers.callback (50));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! answers.received.empty(); }));
    // The worker had nothing else queued: whatever else could come is a posted answer.
    test::runPostedMessages();
    ASSERT_EQ (answers.received.size(), 1u) << "only the request after the cancel is answered";
    EXPECT_EQ (answers.received[0].first, 50);

    // Another file: queued work is dropped and the stills of the old file are gone.
    for (int frame = 60; frame < 70; ++frame)
        cache.requestFrameIndex (frame, 25.0, answers.callback (frame));
    cache.setVideoFile (videoFile (clip (30)));
    // Checked before messages run: the old stills must be gone as soon as the file is set, or
    // frame 50 of the old clip could be shown for the new one.
    EXPECT_FALSE (cache.isCached (50));
    cache.requestFrameIndex (5, 25.0, answers.callback (5));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return answers.received.size() == 2; }));
    test::runPostedMessages();
    ASSERT_EQ (answers.received.size(), 2u);
    EXPECT_EQ (answers.received[1].first, 5);
}

TEST (StillCacheTest, KeptStillsStayWithinTheByteBudgetDroppingTheLeastRecentlyUsed)
{
    // 64 x 36 pixels at 4 bytes each are 9216 bytes, so the budget of three stills is 27648 and a
    // fourth must push one out.
    const size_t still = 64 * 36 * 4;
    StillCache<int64_t> cache ("test", 3 * still);
    Answers answers;
    const auto file = clip();
    int expected = 0;
    // Waits for each answer before the next request, so the order of use, on which eviction
    // depends, is the order of the calls.
    auto ask = [&] (int64_t frame) {
        cache.request (frame, file, (double) frame / 25.0, answers.callback ((int) frame));
        ++expected;
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (int) answers.received.size() == expected; }));
    };
    for (int64_t frame : {1, 2, 3})
        ask (frame);
    // The order of use was 1, 2, 3 and becomes 2, 3, 1, so frame 4 pushes out 2. Without this
    // request 1 would go.
    ask (1); // used again: now the most recent
    ask (4);
    EXPECT_EQ (cache.getCachedCount(), 3u);
    EXPECT_LE (cache.getCachedBytes(), 3 * still);
    EXPECT_TRUE (cache.isCached (1));
    EXPECT_FALSE (cache.isCached (2)) << "the least recently used goes first";
    EXPECT_TRUE (cache.isCached (4));

    // A failed still (past the end) is answered null and not kept.
    ask (500);
    EXPECT_TRUE (answers.received.back().second.isNull());
    EXPECT_FALSE (cache.isCached (500));
}

TEST (StillCacheTest, ShotStoreRejectsBadRequestsAndKeepsSmallStillsOfAnyFile)
{
    ShotThumbnailStore store;
    const auto a = videoFile (clip());
    testmedia::Spec big;
    big.width = 1280;
    big.height = 720;
    big.frames = 10;
    const auto b = videoFile (testmedia::cachedVideo ("store-720.mp4", big));
    std::vector<juce::Image> received;
    auto keep = [&] (const juce::Image& image) { received.push_back (image); };
    // A negative frame, a zero rate and an empty callback are dropped without an answer, not even
    // a null image; the count of three below covers only the valid requests.
    store.requestFrame (a, -1, 25.0, keep);
    store.requestFrame (a, 3, 0.0, keep);
    store.requestFrame (a, 3, 25.0, nullptr);
    store.requestFrame (a, 3, 25.0, keep);
    store.requestFrame (b, 4, 25.0, keep);
    store.requestFrame (a, 5, 25.0, keep);
    // One worker, in the order asked: the last answer comes after every other.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return received.size() == 3; }));
    test::runPostedMessages();
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (testmedia::readFrameNumber (received[0]), 3);
    EXPECT_EQ (testmedia::readFrameNumber (received[1]), 4) << "the worker switched files";
    EXPECT_EQ (testmedia::readFrameNumber (received[2]), 5) << "and back";
    EXPECT_EQ (received[1].getWidth(), 200) << "twice the 100-pixel box";
    // 1280 x 720 scaled to 200 wide gives a height of 112.5, rounded up to 113.
    EXPECT_EQ (received[1].getHeight(), 113);
}

TEST (StillCacheTest, KeyHashMixesPathFrameAndRate)
{
    ShotThumbnailStore::RequestKeyHash hash;
    const ShotThumbnailStore::RequestKey key {"/a.mp4", 10, 25000};
    // Equal keys must hash alike for a lookup to find them. The unequal pairs below need not
    // differ for a hash map to work, but each shows that one part of the key enters the hash; a
    // new mixing formula could make such a pair collide by chance.
    EXPECT_EQ (hash (key), hash ({"/a.mp4", 10, 25000}));
    EXPECT_NE (hash (key), hash ({"/a.mp4", 11, 25000}));
    EXPECT_NE (hash (key), hash ({"/a.mp4", 10, 24000}));
    EXPECT_NE (hash (key), hash ({"/b.mp4", 10, 25000}));
}

TEST (VideoFileMetadataReaderTest, ProbeGivesNameAndFramesOrNothing)
{
    testmedia::Spec ten;
    ten.frames = 250;
    const auto file = testmedia::cachedVideo ("Ten Seconds.take2.mp4", ten);
    const auto metadata = VideoFileMetadataReader::probe (file, 25.0);
    ASSERT_TRUE (metadata.has_value());
    // Only the last extension is taken off, so a dot inside the name stays.
    EXPECT_EQ (metadata->name, "Ten Seconds.take2");
    EXPECT_EQ (metadata->durationFrames, 250);
    // The length is counted at the rate passed in: the same 10 seconds are 250 frames at 25 fps
    // and 500 at 50.
    EXPECT_EQ (VideoFileMetadataReader::probe (file, 50.0)->durationFrames, 500);

    // The files below each fail in their own way: sound alone, sound with a cover picture, a
    // claimed side of 100000 pixels, a file cut short, and plain text under a video's extension.
    const auto folder = file.getParentDirectory();
    const auto audio = folder.getChildFile ("audio-only.m4a");
    ASSERT_TRUE (testmedia::writeAudioOnly (audio, 2.0));
    const auto cover = folder.getChildFile ("cover-art.mkv");
    ASSERT_TRUE (testmedia::writeAudioWithCoverArt (cover));
    testmedia::Spec huge;
    huge.format = "matroska";
    huge.claimedSide = 100000;
    const auto claimed = testmedia::cachedVideo ("claims-100000.mkv", huge);
    const auto truncated = folder.getChildFile ("truncated.mp4");
    ASSERT_TRUE (testmedia::writeTruncatedCopy (file, truncated));
    const auto text = folder.getChildFile ("notes.mp4");
    ASSERT_TRUE (text.replaceWithText ("not a video"));

    // The first pair is the good file with a zero rate, so there the rate alone causes the
    // rejection. The last two are an empty path and a file that does not exist.
    for (const auto& [rejected, fps] : {std::pair {file, 0.0}, std::pair {audio, 25.0}, std::pair {cover, 25.0},
                                        std::pair {claimed, 25.0}, std::pair {truncated, 25.0}, std::pair {text, 25.0},
                                        std::pair {juce::File(), 25.0}, std::pair {folder.getChildFile ("none.mp4"), 25.0}})
        EXPECT_FALSE (VideoFileMetadataReader::probe (rejected, fps).has_value()) << rejected.getFileName() << " at " << fps;
}
} // namespace stillcachetest
