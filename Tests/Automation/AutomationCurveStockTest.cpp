#include "Automation/AutomationCurveStock.h"
#include "Automation/AutomationRtBridge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
constexpr auto stockDeadline = std::chrono::seconds (30);

// The stock fills to its target in the background, hands out empty curves with room for a
// block without making them again, and frees what a lowered target no longer needs.
TEST (AutomationCurveStockTest, FillsToItsTargetAndFollowsItDownAndUp)
{
    AutomationCurveStock stock (512);
    std::vector<AutomationCurveStock::Curve> taken;
    EXPECT_EQ (stock.takeInto (taken, 4), 0u) << "nothing is made before a target is set";

    stock.setTarget (100);
    ASSERT_TRUE (stock.waitUntilFilled (stockDeadline));
    EXPECT_EQ (stock.getStockedCount(), 100u);

    EXPECT_EQ (stock.takeInto (taken, 30), 30u);
    for (const auto& curve : taken)
    {
        ASSERT_NE (curve, nullptr);
        EXPECT_EQ (curve.use_count(), 1) << "a stocked curve is held by nobody else";
        EXPECT_TRUE (curve->values.empty());
        EXPECT_GE (curve->values.capacity(), 512u);
    }

    ASSERT_TRUE (stock.waitUntilFilled (stockDeadline));
    EXPECT_EQ (stock.getStockedCount(), 70u) << "what was taken is not made again";

    stock.setTarget (100);
    ASSERT_TRUE (stock.waitUntilFilled (stockDeadline));
    EXPECT_EQ (stock.getStockedCount(), 100u) << "a raised target is made up";

    stock.setTarget (10);
    EXPECT_EQ (stock.getStockedCount(), 10u);
    EXPECT_EQ (stock.takeInto (taken, 1000), 10u);
    EXPECT_EQ (taken.size(), 40u);
}

// A stock destroyed while its thread is still making curves stops it and frees them all
// (the leak checker of the test build sees any left).
TEST (AutomationCurveStockTest, StopsWhileMakingCurves)
{
    for (int round = 0; round < 5; ++round)
    {
        AutomationCurveStock stock (512);
        stock.setTarget (50000);
        std::this_thread::yield();
    }
}
} // namespace
