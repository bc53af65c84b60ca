/*
 * Fills a record to its capacity, adds two more starts, and checks that the count goes on while
 * the stored starts stay the first ones.
 */
#include "Audio/LateBlockRecord.h"

#include <gtest/gtest.h>

#include <memory>

TEST (LateBlockRecord, KeepsTheFirstBlocksInOrderAndCountsTheRest)
{
    const auto record = std::make_unique<LateBlockRecord>();
    EXPECT_EQ (record->size(), 0);
    EXPECT_TRUE (record->getBlockStarts().empty());

    for (juce::int64 i = 0; i < LateBlockRecord::capacity; ++i)
        record->add (i * 512);
    EXPECT_FALSE (record->hasOverflowed());

    // Past capacity the count still rises, but neither of these values may displace a stored
    // start.
    record->add (-7);
    record->add (99);
    EXPECT_EQ (record->size(), LateBlockRecord::capacity + 2);
    EXPECT_TRUE (record->hasOverflowed());

    const auto starts = record->getBlockStarts();
    ASSERT_EQ (starts.size(), (size_t) LateBlockRecord::capacity);
    for (size_t i = 0; i < starts.size(); ++i)
        ASSERT_EQ (starts[i], (juce::int64) i * 512) << i;
}
