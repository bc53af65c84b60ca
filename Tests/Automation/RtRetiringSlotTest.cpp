/*
 * Checks a slot that hands an object from a publishing thread to readers, where a replaced object
 * must live on until no reader holds it. Objects that count their own destruction show when memory
 * is really freed, first step by step on one thread, then with three reader threads running
 * against a stream of publishes.
 */
#include "Automation/RtRetiringSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** Counts its own destruction. */
struct Tracked
{
    Tracked (int valueIn, std::atomic<int>& destroyedIn) : value (valueIn), destroyed (destroyedIn) {}
    ~Tracked() { destroyed.fetch_add (1); }

    int value;
    std::atomic<int>& destroyed;
};
} // namespace

TEST (RtRetiringSlot, AReplacedObjectIsFreedOnlyOnceNoReaderPinsIt)
{
    // Declared before the slot and so destroyed after it: the object still in the slot counts its
    // end into this atomic.
    std::atomic<int> destroyed {0};
    RtRetiringSlot<Tracked> slot;
    EXPECT_EQ (RtRetiringSlot<Tracked>::ReadScope (slot).get(), nullptr);

    slot.publish (std::make_unique<Tracked> (1, destroyed));
    {
        const RtRetiringSlot<Tracked>::ReadScope reader (slot);
        ASSERT_NE (reader.get(), nullptr);

        slot.publish (std::make_unique<Tracked> (2, destroyed));
        slot.collectRetired();
        EXPECT_EQ (destroyed.load(), 0) << "freed under a reader";
        EXPECT_EQ (reader->value, 1) << "a reader keeps what it pinned";
        EXPECT_EQ (RtRetiringSlot<Tracked>::ReadScope (slot)->value, 2) << "a new reader sees the new object";
    }

    // The reader's scope has closed, so object 1 can go; object 2 is still current and is not
    // counted.
    slot.collectRetired();
    EXPECT_EQ (destroyed.load(), 1);
    EXPECT_EQ (slot.getNumRetired(), 0u);
    EXPECT_EQ (slot.getVersion(), 2u);
}

TEST (RtRetiringSlot, ReadersOnOtherThreadsAlwaysSeeALiveObject)
{
    // Under the sanitizer a freed object read by a reader fails the test at once.
    std::atomic<int> destroyed {0};
    RtRetiringSlot<Tracked> slot;
    // Published before any thread starts, because the readers use the pointer without a null
    // check.
    slot.publish (std::make_unique<Tracked> (0, destroyed));

    std::atomic<bool> stop {false};
    std::atomic<long> sum {0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back (
            [&]
            {
                while (! stop.load())
                {
                    const RtRetiringSlot<Tracked>::ReadScope reader (slot);
                    sum.fetch_add (reader->value);
                }
            });

    for (int i = 1; i <= 2000; ++i)
        slot.publish (std::make_unique<Tracked> (i, destroyed));
    stop = true;
    for (auto& reader : readers)
        reader.join();
    slot.collectRetired();

    // 2001 objects were published, 0 to 2000; the last is still in the slot, which leaves 2000
    // freed.
    EXPECT_EQ (destroyed.load(), 2000) << "every replaced object is freed once its readers are gone";
    EXPECT_GE (sum.load(), 0);
}
