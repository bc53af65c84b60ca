/*
 * Exercises a store that keeps the latest metering levels for each pair of track and tap point. A
 * writer registers a key once, keeps the entry pointer it gets and publishes snapshots straight
 * through it; a reader asks by key and receives a copy. The entry's fields are atomics that are
 * written one by one, so a reader on another thread can meet a half-written block, and the tests
 * pin down what it may then see. Channel counts are clamped to 0 to 8 both on registration and on
 * publishing, and peaks beyond the count read as 0.
 */
#include "Audio/TrackMeteringStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Gives each channel its own peak, rising by 1/16: from 0.25, channel 2 gets 0.375. Such values
// are exact in a float, so the tests can compare with ==. Peaks are filled in beyond channelCount
// as well, so zeros found there come from the store and not from the input.
MeteringLevelSnapshot makeSnapshot (int channelCount, float firstPeak)
{
    MeteringLevelSnapshot snapshot;
    snapshot.channelCount = channelCount;
    for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
        snapshot.peak[(size_t) i] = firstPeak + 0.0625f * (float) i;
    return snapshot;
}
} // namespace

TEST (TrackMeteringStore, PublishClampsTheChannelCountAndZeroesPeaksBeyondIt)
{
    struct Case
    {
        int published;
        int stored;
    };

    for (const auto& c : {Case {12, 8}, Case {8, 8}, Case {3, 3}, Case {0, 0}, Case {-1, 0}})
    {
        TrackMeteringStore store;
        // Registered for two channels in each case, yet the count published afterwards replaces
        // that number: publishing 8 raises it to 8, publishing -1 lowers it to 0.
        auto* entry = store.registerEntry ("track", MeteringTapPoint::Post, 2);
        TrackMeteringStore::publish (entry, makeSnapshot (c.published, 0.25f));

        const auto read = store.getTrackSnapshot ("track", MeteringTapPoint::Post);
        ASSERT_EQ (read.channelCount, c.stored) << c.published;
        for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
        {
            const auto expected = i < c.stored ? 0.25f + 0.0625f * (float) i : 0.0f;
            EXPECT_EQ (read.peak[(size_t) i], expected) << c.published << " peak " << i;
            // The entry itself holds 0 beyond the count, not only the copy made for the reader.
            EXPECT_EQ (entry->peak[(size_t) i].load(), expected) << c.published << " entry peak " << i;
        }
    }
}

TEST (TrackMeteringStore, FewerChannelsAfterMoreLeaveTheDroppedPeaksAtZero)
{
    TrackMeteringStore store;
    auto* entry = store.registerEntry ("track", MeteringTapPoint::Pre, 6);

    TrackMeteringStore::publish (entry, makeSnapshot (6, 0.5f));
    // The second snapshot has 0.25 at index 2, and the first left 0.625 there. Neither may remain:
    // publish has to write zeros over the channels that dropped out.
    TrackMeteringStore::publish (entry, makeSnapshot (2, 0.125f));

    EXPECT_EQ (entry->channelCount.load(), 2);
    EXPECT_EQ (entry->peak[0].load(), 0.125f);
    EXPECT_EQ (entry->peak[1].load(), 0.1875f);
    for (size_t i = 2; i < 6; ++i)
        EXPECT_EQ (entry->peak[i].load(), 0.0f) << i;
}

TEST (TrackMeteringStore, RegisteringAKeyAgainGivesTheSameEntryWithItsPeaksAndTheNewCount)
{
    TrackMeteringStore store;
    auto* first = store.registerEntry ("track", MeteringTapPoint::Pre, 2);
    TrackMeteringStore::publish (first, makeSnapshot (2, 0.5f));

    auto* second = store.registerEntry ("track", MeteringTapPoint::Pre, 1);
    // The pointer has to stay the same, since a writer that kept the first one goes on publishing
    // through it after a new registration.
    ASSERT_EQ (first, second);

    const auto read = store.getTrackSnapshot ("track", MeteringTapPoint::Pre);
    EXPECT_EQ (read.channelCount, 1);
    EXPECT_EQ (read.peak[0], 0.5f);
    // The earlier block stored 0.5625 here. With the count now 1, the second channel has to read
    // as 0 although nothing was published since.
    EXPECT_EQ (read.peak[1], 0.0f);
}

TEST (TrackMeteringStore, RegistrationClampsTheChannelCount)
{
    struct Case
    {
        int requested;
        int stored;
    };

    TrackMeteringStore store;
    for (const auto& c : {Case {12, 8}, Case {-3, 0}, Case {0, 0}, Case {5, 5}})
    {
        EXPECT_EQ (TrackMeteringStore::sanitizeChannelCount (c.requested), c.stored);
        // The requested number is part of the key, so each case makes a new entry ("t12", "t-3")
        // and none inherits an earlier count.
        auto* entry = store.registerEntry ("t" + juce::String (c.requested), MeteringTapPoint::Pre, c.requested);
        EXPECT_EQ (entry->channelCount.load(), c.stored) << c.requested;
    }
}

TEST (TrackMeteringStore, UnknownTracksAndTapsReadAsSilence)
{
    TrackMeteringStore store;
    auto* pre = store.registerEntry ("track", MeteringTapPoint::Pre, 2);
    TrackMeteringStore::publish (pre, makeSnapshot (2, 0.5f));

    // Read through the interface that the store implements, as a reader that knows nothing of
    // registration would.
    const MeteringProvider& provider = store;
    // An unknown track, an empty id, and a known track whose other tap was not registered: a
    // missing key gives an empty snapshot, not an error.
    for (const auto& read : {provider.getTrackSnapshot ("other", MeteringTapPoint::Pre),
                             provider.getTrackSnapshot ("", MeteringTapPoint::Post),
                             provider.getTrackSnapshot ("track", MeteringTapPoint::Post)})
    {
        EXPECT_EQ (read.channelCount, 0);
        for (auto peak : read.peak)
            EXPECT_EQ (peak, 0.0f);
    }

    // A registered tap that never rendered is silent too.
    store.registerEntry ("fresh", MeteringTapPoint::Post, 2);
    const auto fresh = provider.getTrackSnapshot ("fresh", MeteringTapPoint::Post);
    // The count tells this case from an unknown key: a registered entry reports its two channels,
    // an unknown one reports 0.
    EXPECT_EQ (fresh.channelCount, 2);
    EXPECT_EQ (fresh.peak[0], 0.0f);
    EXPECT_EQ (fresh.peak[1], 0.0f);
}

TEST (TrackMeteringStore, KeysThatDifferOnlyInTheTapAreDistinctEntries)
{
    TrackMeteringStore store;
    auto* pre = store.registerEntry ("track", MeteringTapPoint::Pre, 1);
    auto* post = store.registerEntry ("track", MeteringTapPoint::Post, 2);
    ASSERT_NE (pre, post);

    TrackMeteringStore::publish (pre, makeSnapshot (1, 0.75f));
    TrackMeteringStore::publish (post, makeSnapshot (2, 0.25f));

    // The post tap was published last, so a key that left out the tap would give 0.25 here.
    EXPECT_EQ (store.getTrackSnapshot ("track", MeteringTapPoint::Pre).peak[0], 0.75f);
    EXPECT_EQ (store.getTrackSnapshot ("track", MeteringTapPoint::Post).peak[0], 0.25f);
    EXPECT_EQ (store.getTrackSnapshot ("track", MeteringTapPoint::Post).channelCount, 2);
}

TEST (TrackMeteringStore, ClearTrackRemovesBothTapsOfThatTrackOnly)
{
    TrackMeteringStore store;
    TrackMeteringStore::publish (store.registerEntry ("gone", MeteringTapPoint::Pre, 1), makeSnapshot (1, 0.5f));
    TrackMeteringStore::publish (store.registerEntry ("gone", MeteringTapPoint::Post, 2), makeSnapshot (2, 0.5f));
    TrackMeteringStore::publish (store.registerEntry ("kept", MeteringTapPoint::Pre, 1), makeSnapshot (1, 0.5f));

    // The entry pointers from before this call are not kept. Everything after it goes by key, and
    // a writer for "gone" has to register again to get an entry.
    store.clearTrack ("gone");

    EXPECT_EQ (store.getTrackSnapshot ("gone", MeteringTapPoint::Pre).channelCount, 0);
    EXPECT_EQ (store.getTrackSnapshot ("gone", MeteringTapPoint::Post).channelCount, 0);
    EXPECT_EQ (store.getTrackSnapshot ("kept", MeteringTapPoint::Pre).peak[0], 0.5f);

    // Registering again starts from silence.
    store.registerEntry ("gone", MeteringTapPoint::Pre, 1);
    EXPECT_EQ (store.getTrackSnapshot ("gone", MeteringTapPoint::Pre).peak[0], 0.0f);
}

TEST (TrackMeteringStore, PublishingIsIgnoredForANullEntry)
{
    // There is nothing to compare: the test passes if the call returns without touching the null
    // pointer.
    TrackMeteringStore::publish (nullptr, makeSnapshot (2, 0.5f));
}

// The render thread publishes two alternating blocks while the message thread reads. A read
// may pair the count of one block with peaks of the other, but never yields a value that
// was not published or a count outside [0, 8].
TEST (TrackMeteringStore, ReadsDuringPublishingSeeOnlyPublishedValues)
{
    // Declared before the thread that publishes into it, so it is destroyed only after that thread
    // has been joined.
    TrackMeteringStore store;
    auto* entry = store.registerEntry ("track", MeteringTapPoint::Post, 2);

    MeteringLevelSnapshot narrow;
    narrow.channelCount = 2;
    narrow.peak[0] = 0.5f;
    narrow.peak[1] = 0.25f;

    MeteringLevelSnapshot wide;
    wide.channelCount = 8;
    wide.peak.fill (1.0f);

    std::atomic<bool> stop {false};
    std::atomic<int> published {0};
    std::thread renderThread (
        [&]
        {
            while (! stop.load())
            {
                // Only this thread changes published, so its parity switches with each pass and
                // the two blocks alternate strictly.
                TrackMeteringStore::publish (entry, (published.load() % 2) == 0 ? narrow : wide);
                published.fetch_add (1);
            }
        });

    // Joins also when an assertion below ends the test early.
    struct Joiner
    {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~Joiner()
        {
            // The flag has to be set before the join, or the loop in the thread would not end.
            // Joining is needed on every way out, because destroying a std::thread that is still
            // joinable terminates the process.
            stop = true;
            thread.join();
        }
    } joiner {stop, renderThread};

    int reads = 0;
    // Both limits must be reached, so a reader that runs ahead of the writer cannot finish before
    // many blocks were published.
    while (reads < 20000 || published.load() < 20000)
    {
        const auto read = store.getTrackSnapshot ("track", MeteringTapPoint::Post);
        // Holds before the first publish too, as the entry was registered with two channels.
        ASSERT_TRUE (read.channelCount == 2 || read.channelCount == 8) << read.channelCount;
        for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
        {
            const auto peak = read.peak[(size_t) i];
            // The count may come from narrow while the entry already holds the 1.0 peaks of wide.
            // The reader's copy must still show 0 from index 2 on.
            if (i >= read.channelCount)
                ASSERT_EQ (peak, 0.0f);
            else
                ASSERT_TRUE (peak == 0.0f || peak == 0.25f || peak == 0.5f || peak == 1.0f) << peak;
        }
        ++reads;
    }
}

TEST (TrackMeteringStore, RegisteringATrackGivesTheEntriesRegisteringEachTapWould)
{
    TrackMeteringStore store;
    auto* pre = store.registerEntry ("track", MeteringTapPoint::Pre, 2);
    TrackMeteringStore::publish (pre, makeSnapshot (2, 0.5f));

    // Again, as each rebuild registers it: the same entries, the peaks kept, the new counts.
    const auto both = store.registerTrack ("track", 1, 12);
    EXPECT_EQ (both.pre, pre);
    EXPECT_EQ (both.post, store.registerEntry ("track", MeteringTapPoint::Post, 12));
    ASSERT_NE (both.pre, both.post);
    EXPECT_EQ (both.post->channelCount.load(), 8);

    const auto read = store.getTrackSnapshot ("track", MeteringTapPoint::Pre);
    EXPECT_EQ (read.channelCount, 1);
    EXPECT_EQ (read.peak[0], 0.5f);

    const auto other = store.registerTrack ("other", 2, 2);
    EXPECT_NE (other.pre, both.pre);
    EXPECT_NE (other.post, both.post);
    TrackMeteringStore::publish (other.post, makeSnapshot (2, 0.25f));
    EXPECT_EQ (store.getTrackSnapshot ("other", MeteringTapPoint::Post).peak[0], 0.25f);
    // Both tracks have a post entry, and publishing to one must leave the other silent.
    EXPECT_EQ (store.getTrackSnapshot ("track", MeteringTapPoint::Post).peak[0], 0.0f);
}
