/*
 * Checks the playback position and flags that the message thread and the device callback share
 * through atomics. play, playRange and stop set the flags; for each block the callback reads its
 * start with getBlockStartSample and then calls advanceAfterPlayedBlock, which moves the position
 * and ends or wraps a range. A stop, whether asked for or reached at the end of a range, also
 * leaves an edge that consumeStopEdge hands out once, with the sample where playback stopped. The
 * tests run on one thread and write the atomics directly to set up a state.
 */
#include "Audio/Transport.h"

#include <gtest/gtest.h>

namespace
{
/** What the device callback does for one block on the playing path. */
juce::int64 playBlock (Transport& transport, int numSamples)
{
    // Has to be read before the advance, which moves the position. From -100 with 512 samples this
    // gives 0, and the position ends at 412.
    const auto start = transport.getBlockStartSample();
    transport.advanceAfterPlayedBlock (numSamples);
    return start;
}
} // namespace

//==============================================================================
TEST (Transport, StartsStoppedAtZero)
{
    const Transport transport;
    EXPECT_EQ (transport.position.load(), 0);
    EXPECT_EQ (transport.rangeEnd.load(), 0);
    EXPECT_EQ (transport.rangeStart.load(), 0);
    EXPECT_EQ (transport.stopSample.load(), 0);
    EXPECT_FALSE (transport.playing.load());
    // stopped is an edge waiting to be consumed, not the opposite of playing: a new transport has
    // both false.
    EXPECT_FALSE (transport.stopped.load());
    EXPECT_FALSE (transport.draining.load());
    EXPECT_FALSE (transport.looping.load());
    EXPECT_FALSE (transport.ranged.load());
    EXPECT_EQ (transport.playStartMs.load(), 0.0);
    EXPECT_EQ (transport.sampleRate.load(), 48000);
    EXPECT_EQ (transport.blockSize.load(), 512);
    EXPECT_EQ (transport.frameRate.load(), 0.0);
    // The device callback uses these, and an atomic that is not lock-free could make it wait for a
    // lock. The two fields cover the 64-bit integer and the floating-point type.
    EXPECT_TRUE (transport.position.is_lock_free() && transport.playStartMs.is_lock_free());
}

TEST (Transport, PlayClearsRangeAndEdgesAndKeepsStartAndStopSample)
{
    Transport transport;
    // Every field that play() should reset starts out different from its reset value, so a reset
    // left out would show.
    transport.position = 4800;
    transport.rangeStart = 700;
    transport.rangeEnd = 9000;
    transport.stopSample = 900;
    transport.stopped = true;
    transport.draining = true;
    transport.looping = true;
    transport.ranged = true;

    // The clock cannot be set from here, so the start time is checked to lie between a reading
    // before the call and one after it.
    const auto before = Transport::nowMs();
    transport.play();
    const auto after = Transport::nowMs();

    EXPECT_TRUE (transport.playing.load());
    EXPECT_FALSE (transport.stopped.load());
    EXPECT_FALSE (transport.draining.load());
    EXPECT_FALSE (transport.ranged.load());
    EXPECT_FALSE (transport.looping.load());
    EXPECT_EQ (transport.rangeEnd.load(), 0);
    EXPECT_EQ (transport.rangeStart.load(), 700);
    EXPECT_EQ (transport.stopSample.load(), 900);
    EXPECT_EQ (transport.position.load(), 4800);
    EXPECT_GE (transport.playStartMs.load(), before);
    EXPECT_LE (transport.playStartMs.load(), after);
}

TEST (Transport, PlayRangeStartsFromThePosition)
{
    Transport transport;
    transport.position = 1000;
    transport.stopped = true;
    transport.draining = true;

    transport.playRange (5000, true);

    EXPECT_TRUE (transport.playing.load());
    EXPECT_TRUE (transport.ranged.load());
    EXPECT_TRUE (transport.looping.load());
    EXPECT_FALSE (transport.stopped.load());
    EXPECT_FALSE (transport.draining.load());
    // Only the end is passed in. The start of the range is the position at the time of the call,
    // and a later playRange takes it afresh: 200 further down.
    EXPECT_EQ (transport.rangeStart.load(), 1000);
    EXPECT_EQ (transport.rangeEnd.load(), 5000);
    EXPECT_GT (transport.playStartMs.load(), 0.0);

    transport.stop();
    transport.position = 200;
    transport.playRange (300, false);
    EXPECT_FALSE (transport.looping.load());
    EXPECT_EQ (transport.rangeStart.load(), 200);
}

TEST (Transport, StopKeepsLoopAndRange)
{
    Transport transport;
    transport.position = 100;
    transport.playRange (2000, true);
    transport.position = 1234;

    transport.stop();

    EXPECT_FALSE (transport.playing.load());
    EXPECT_FALSE (transport.ranged.load());
    EXPECT_TRUE (transport.stopped.load());
    // The position when stop() was called, not the start or end of the range.
    EXPECT_EQ (transport.stopSample.load(), 1234);
    EXPECT_TRUE (transport.looping.load());
    EXPECT_EQ (transport.rangeStart.load(), 100);
    EXPECT_EQ (transport.rangeEnd.load(), 2000);

    // A later play clears the loop and the range.
    transport.play();
    EXPECT_FALSE (transport.looping.load());
    EXPECT_FALSE (transport.ranged.load());
}

TEST (Transport, StopEdgeIsConsumedOnceWithTheLatestStopSample)
{
    Transport transport;
    juce::int64 stopSample = -1;
    EXPECT_FALSE (transport.consumeStopEdge (stopSample));

    transport.play();
    transport.position = 480;
    transport.stop();
    transport.position = 960;
    // Two stops with no consumer in between make one edge, and the later one replaces the sample:
    // 960 instead of 480.
    transport.stop();

    EXPECT_TRUE (transport.consumeStopEdge (stopSample));
    EXPECT_EQ (stopSample, 960);
    EXPECT_FALSE (transport.consumeStopEdge (stopSample));
    EXPECT_FALSE (transport.stopped.load());

    // A start clears an unconsumed edge.
    transport.stop();
    transport.play();
    EXPECT_FALSE (transport.consumeStopEdge (stopSample));
}

//==============================================================================
TEST (Transport, AdvanceFromNegativePositions)
{
    // blockStart is the position raised to at least 0, but after is worked out from the raw
    // position: -100 + 512 gives 412, not 512. A block of no samples at -5 leaves a negative sum,
    // so the position still goes to 0.
    const struct
    {
        juce::int64 position;
        int numSamples;
        juce::int64 blockStart;
        juce::int64 after;
    } rows[] = {
        {-1000, 512, 0, 0}, // the sum is not positive: back to 0
        {-512, 512, 0, 0},  // a sum of exactly 0 is not positive either
        {-100, 512, 0, 412}, {-1, 512, 0, 511}, {0, 512, 0, 512}, {48000, 256, 48000, 48256}, {-5, 0, 0, 0},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.position);
        Transport transport;
        transport.position = row.position;
        transport.play();
        EXPECT_EQ (playBlock (transport, row.numSamples), row.blockStart);
        EXPECT_EQ (transport.position.load(), row.after);
        EXPECT_TRUE (transport.playing.load());
    }
}

TEST (Transport, AdvanceNearTheEndOfTheRangeOfPositionsDoesNotOverflow)
{
    Transport transport;
    // The lowest 64-bit value plus 512 is still far below zero, so the rule for sums that are not
    // positive applies and gives 0.
    transport.position = std::numeric_limits<juce::int64>::min();
    transport.play();
    transport.advanceAfterPlayedBlock (512);
    EXPECT_EQ (transport.position.load(), 0);
}

TEST (Transport, AdvanceKeepsASeekMadeBetweenBlocks)
{
    Transport transport;
    transport.play();
    playBlock (transport, 512);
    transport.position = 96000; // user seek on the message thread
    EXPECT_EQ (playBlock (transport, 512), 96000);
    // The advance adds to the position it finds, not to one remembered from the previous block.
    // Otherwise the seek would be lost and this would be 1024.
    EXPECT_EQ (transport.position.load(), 96512);
}

TEST (Transport, RangedPlayStopsOnlyAfterABlockEndsStrictlyPastTheEnd)
{
    Transport transport;
    transport.position = 0;
    transport.playRange (1024, false);

    EXPECT_EQ (playBlock (transport, 512), 0);
    EXPECT_EQ (playBlock (transport, 512), 512);
    // Ending exactly on the range end is not past it: one more block plays.
    EXPECT_EQ (transport.position.load(), 1024);
    EXPECT_TRUE (transport.playing.load());
    EXPECT_TRUE (transport.ranged.load());

    // That block crosses the end and is output whole before the stop.
    EXPECT_EQ (playBlock (transport, 512), 1024);
    // The sum was 1536. A range that has ended leaves the position on its end, not where the block
    // ended.
    EXPECT_EQ (transport.position.load(), 1024);
    EXPECT_EQ (transport.stopSample.load(), 1024);
    EXPECT_TRUE (transport.stopped.load());
    EXPECT_FALSE (transport.ranged.load());
    EXPECT_FALSE (transport.playing.load());
    EXPECT_FALSE (transport.looping.load());

    juce::int64 stopSample = 0;
    // Reaching the end raises the same edge as a call to stop(), so whoever consumes it needs no
    // second case.
    EXPECT_TRUE (transport.consumeStopEdge (stopSample));
    EXPECT_EQ (stopSample, 1024);
}

TEST (Transport, NonLoopingRangeEndingInsideABlock)
{
    Transport transport;
    transport.position = 10000;
    transport.playRange (10700, false);

    // The first block ends at 10512, inside the range. The second would end at 11024, past 10700,
    // so playback stops and the position is set back to 10700.
    playBlock (transport, 512);
    EXPECT_TRUE (transport.playing.load());
    playBlock (transport, 512);
    EXPECT_FALSE (transport.playing.load());
    EXPECT_EQ (transport.position.load(), 10700);
    EXPECT_EQ (transport.stopSample.load(), 10700);
    EXPECT_TRUE (transport.stopped.load());
    EXPECT_FALSE (transport.ranged.load());
}

TEST (Transport, LoopingRangeJumpsBackAfterEveryBlockPastTheEnd)
{
    Transport transport;
    transport.position = 100;
    transport.playRange (1000, true);

    std::vector<juce::int64> blockStarts;
    for (int i = 0; i < 6; ++i)
    {
        blockStarts.push_back (playBlock (transport, 512));
        EXPECT_TRUE (transport.playing.load());
        EXPECT_TRUE (transport.ranged.load());
        EXPECT_TRUE (transport.looping.load());
        EXPECT_FALSE (transport.stopped.load());
    }

    // From 100 the first block ends at 612; the next would end at 1124, past 1000, so the position
    // returns to 100. The 124 samples of overshoot are dropped, not carried into the next round.
    EXPECT_EQ (blockStarts, (std::vector<juce::int64> {100, 612, 100, 612, 100, 612}));
    EXPECT_EQ (transport.position.load(), 100);
}

TEST (Transport, UnrangedPlayIgnoresAStaleRangeEnd)
{
    Transport transport;
    transport.position = 0;
    transport.playRange (100, false);
    transport.stop();
    transport.play();

    // The first block already ends at 512, past both the old end of 100 and the 0 that play()
    // writes. Playback goes on only because the end is ignored while ranged is false.
    for (int i = 0; i < 4; ++i)
        playBlock (transport, 512);
    EXPECT_TRUE (transport.playing.load());
    EXPECT_EQ (transport.position.load(), 2048);
}

TEST (Transport, BlockStartIsClampedWhileStopped)
{
    Transport transport;
    transport.position = -2400;
    // The clamp applies without play() having been called, so a negative position is not handed
    // out as a block start while stopped either.
    EXPECT_EQ (transport.getBlockStartSample(), 0);
    transport.position = 2400;
    EXPECT_EQ (transport.getBlockStartSample(), 2400);
}

TEST (Transport, TheBlockAfterOneFollowsTheRuleOfTheAdvance)
{
    struct Row
    {
        bool ranged, looping;
        juce::int64 blockStart;
        juce::int64 expected;
    };
    // Range 1000..2500; blocks of 512.
    const Row rows[] = {
        {false, false, 2024, 2536},                                   // unranged: the sum
        {true, false, 1512, 2024},                                    // inside the range
        {true, true, 1988, 2500},                                     // ends on the range end: not past it
        {true, true, 2024, 1000},                                     // a loop wraps to its start
        {true, false, 2024, 2500},                                    // a ranged play stops at its end
        {false, false, -700, 0},                                      // a sum that is not positive
        {false, false, std::numeric_limits<juce::int64>::max() - 10, // no overflow
         std::numeric_limits<juce::int64>::max()},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.blockStart);
        Transport transport;
        // playRange takes the start of the range from the position, so this has to come first to
        // make the range 1000 to 2500.
        transport.position = 1000;
        if (row.ranged)
            transport.playRange (2500, row.looping);
        else
            transport.play();

        // The position is still 1000 here, so the result has to come from the blockStart passed in
        // together with the range and loop flags. For 2024 the sum is 2536: kept when unranged,
        // 1000 when looping, 2500 when the range ends.
        EXPECT_EQ (transport.getStartOfBlockAfter (row.blockStart, 512), row.expected);

        // The advance itself lands on the same sample (but where a seek-safe sum saturates).
        if (row.blockStart < std::numeric_limits<juce::int64>::max() - 512)
        {
            // Moving the position now does not move the range, whose start was stored when
            // playRange was called.
            transport.position = row.blockStart;
            transport.advanceAfterPlayedBlock (512);
            EXPECT_EQ (transport.position.load(), row.expected);
        }
    }
}
