/*
 * Checks how a timer binding ties a callback to the timer's node in the DEBUG_TIMERS tree: it
 * finds or creates the node by name, calls at once with the current state, then again when
 * "enabled" changes, until it is destroyed. The fixture records the calls, and the tests compare
 * their number and values. Expectations that depend on DEBUG_TIMER ask isTimerSwitchEnabled(), so
 * they hold with the switch on or off.
 */
#include "Debug/DebugTimerBinding.h"
#include "Debug/DebugSwitches.h"

#include <gtest/gtest.h>

namespace
{
class DebugTimerBindingTest : public ::testing::Test
{
protected:
    juce::ValueTree timers {"DEBUG_TIMERS"};
    std::vector<bool> calls;
    std::function<void (bool)> record = [this] (bool enabled) { calls.push_back (enabled); };
};

TEST_F (DebugTimerBindingTest, CreatesItsNodeWithTheDefaultAndFindsItAgain)
{
    {
        DebugTimerBinding binding (timers, "AutomationManager", record, false);
        ASSERT_EQ (timers.getNumChildren(), 1);
        const auto node = timers.getChild (0);
        EXPECT_TRUE (node.hasType ("DEBUG_TIMER"));
        EXPECT_EQ (node["name"].toString(), "AutomationManager");
        EXPECT_FALSE ((bool) node["enabled"]);
    }

    // A second binding for the same timer shares the node; another timer gets its own.
    timers.getChild (0).setProperty ("enabled", true, nullptr);
    DebugTimerBinding again (timers, "AutomationManager", record, false);
    DebugTimerBinding other (timers, "VideoView", record, true);
    ASSERT_EQ (timers.getNumChildren(), 2);
    EXPECT_TRUE ((bool) timers.getChild (0)["enabled"]); // an existing node keeps its value
    EXPECT_EQ (timers.getChild (1)["name"].toString(), "VideoView");
    EXPECT_TRUE ((bool) timers.getChild (1)["enabled"]);
    // One call per construction. The write of true above came while no binding lived, so it added
    // none; with the switch on the list is false, true, true.
    EXPECT_EQ (calls, (std::vector<bool> {! Debug::isTimerSwitchEnabled(), true, true}));

    // The second binding follows the existing node.
    timers.getChild (0).setProperty ("enabled", false, nullptr);
    // The fourth call comes from "again" alone: the first binding is gone and "other" follows
    // VideoView.
    EXPECT_EQ (calls.size(), 4u);
}

TEST_F (DebugTimerBindingTest, CallsAtOnceAndWheneverTheNodeIsToggled)
{
    DebugTimerBinding binding (timers, "AutomationManager", record, false);
    ASSERT_EQ (calls.size(), 1u);
    // Without DEBUG_TIMER the timer always runs, whatever the node says.
    EXPECT_EQ (calls[0], ! Debug::isTimerSwitchEnabled());

    auto node = timers.getChild (0);
    node.setProperty ("enabled", true, nullptr);
    node.setProperty ("enabled", false, nullptr);
    // With the switch off a toggle still calls, but with true both times.
    ASSERT_EQ (calls.size(), 3u);
    if (Debug::isTimerSwitchEnabled())
    {
        EXPECT_TRUE (calls[1]);
        EXPECT_FALSE (calls[2]);
    }
    else
    {
        EXPECT_TRUE (calls[1]);
        EXPECT_TRUE (calls[2]);
    }

    // Other properties, unchanged values and other timers' nodes call nothing.
    node.setProperty ("enabled", false, nullptr);
    node.setProperty ("name", "AutomationManager", nullptr);
    node.setProperty ("intervalMs", 10, nullptr);
    juce::ValueTree otherNode ("DEBUG_TIMER");
    timers.appendChild (otherNode, nullptr);
    otherNode.setProperty ("enabled", true, nullptr);
    EXPECT_EQ (calls.size(), 3u);
}

TEST_F (DebugTimerBindingTest, StopsListeningWhenDestroyed)
{
    {
        DebugTimerBinding binding (timers, "AutomationManager", record, true);
    }
    // The single call counted below is the one made at construction.
    timers.getChild (0).setProperty ("enabled", false, nullptr);
    EXPECT_EQ (calls.size(), 1u);
}

TEST_F (DebugTimerBindingTest, WorksWithoutATreeOrAFunction)
{
    // With no tree to read, the default given here is what the callback gets.
    DebugTimerBinding detached (juce::ValueTree(), "Orphan", record, true);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0]);

    DebugTimerBinding silent (timers, "Silent", {}, true);
    // Child 0 is the node of "Silent", since the detached binding added nothing to this tree. The
    // write reaches a binding with an empty function, which must not be called.
    timers.getChild (0).setProperty ("enabled", false, nullptr);
    EXPECT_EQ (calls.size(), 1u);
}

} // namespace
