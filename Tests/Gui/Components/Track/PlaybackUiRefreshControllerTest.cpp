/*
 * Drives the refresh controller by calling timerCallback() directly, so a tick happens exactly
 * when a test wants one. Named listeners write to a shared log, whose letters show who was called
 * and in which order. The slow and fast listeners move a fake clock instead, which the controller
 * reads through the function it is given, so the timing summaries have exact figures. Listeners
 * are registered by raw pointer and taken out again before they go out of scope. The last test
 * starts the one before it in child processes with different environments.
 */
#include "Gui/Components/Track/PlaybackUiRefreshController.h"

#include "Audio/LogCapture.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

namespace
{
// Holds a reference to the log, so the string must outlive the listener. The name is logged before
// onTick runs, so a listener that removes itself during the tick still shows as called.
struct NamedTickListener : PlaybackUiRefreshController::Listener
{
    NamedTickListener (char nameIn, juce::String& logIn) : name (nameIn), log (logIn) {}
    void playbackUiRefreshTick (float deltaSeconds) override
    {
        log << name;
        lastDelta = deltaSeconds;
        if (onTick)
            onTick();
    }
    char name;
    juce::String& log;
    float lastDelta = 0.0f;
    std::function<void()> onTick;
};

// Timed listeners: the log names them by their class.
double refreshTestNow = 1000.0;
// The call itself moves the fake clock on by 4 ms, so the measured duration does not depend on the
// speed of the machine.
struct SlowListener : PlaybackUiRefreshController::Listener
{
    void playbackUiRefreshTick (float) override { refreshTestNow += 0.004; }
};
struct FastListener : PlaybackUiRefreshController::Listener
{
    void playbackUiRefreshTick (float) override { refreshTestNow += 0.001; }
};

TEST (PlaybackUiRefreshController, ARateNotAbove0Gives30)
{
    struct Case
    {
        int hz;
        int expected;
    };
    // The delta handed on is the nominal period of the rate in use, not a measured time: 1/30 s
    // for 0 and -4, 1/60 s for 60.
    for (const auto c : {Case {0, 30}, Case {-4, 30}, Case {30, 30}, Case {60, 60}})
    {
        EditState state;
        PlaybackUiRefreshController controller (state, c.hz, false, nullptr);
        juce::String log;
        NamedTickListener a ('a', log);
        controller.addListener (&a);
        controller.timerCallback();
        EXPECT_EQ (controller.getTickRateHz(), c.expected) << c.hz;
        EXPECT_FLOAT_EQ (a.lastDelta, 1.0f / (float) c.expected) << c.hz;
        controller.removeListener (&a);
    }
}

TEST (PlaybackUiRefreshController, AListenerAddedTwiceIsCalledOnceAndNullIsIgnored)
{
    EditState state;
    PlaybackUiRefreshController controller (state, 30, false, nullptr);
    juce::String log;
    NamedTickListener a ('a', log), b ('b', log);
    controller.addListener (&a);
    controller.addListener (nullptr);
    controller.addListener (&b);
    // The repeat comes after b, so a second entry would log "aba" and a move to the end "ba".
    controller.addListener (&a);
    controller.timerCallback();
    EXPECT_EQ (log, "ab");
    // One removal must be enough for a listener that was added twice: the next tick leaves the log
    // as it was.
    controller.removeListener (&a);
    controller.removeListener (&b);
    controller.timerCallback();
    EXPECT_EQ (log, "ab");
}

TEST (PlaybackUiRefreshController, RemovalDuringATickKeepsTheIterationWhole)
{
    struct Case
    {
        // Both are indexes into listeners: 0 is a, 1 is b, 2 is c.
        int remover;
        int removed;
        const char* firstTick;
        const char* secondTick;
    };
    const Case cases[] = {
        {0, 0, "abc", "bc"}, // itself, first
        {1, 1, "abc", "ac"}, // itself, in the middle
        {2, 2, "abc", "ab"}, // itself, last
        {2, 0, "abc", "bc"}, // one already called
        {0, 2, "ab", "ab"},  // one not called yet: not called at all
        {1, 2, "ab", "ab"},
    };
    for (const auto& c : cases)
    {
        EditState state;
        PlaybackUiRefreshController controller (state, 30, false, nullptr);
        juce::String log;
        NamedTickListener listeners[] = {{'a', log}, {'b', log}, {'c', log}};
        for (auto& l : listeners)
            controller.addListener (&l);
        // Runs on every tick the remover gets, so in case {2, 0} c removes a again in the second
        // tick. The loop at the end also removes listeners that are already gone, so removing an
        // absent one has to be harmless.
        listeners[c.remover].onTick = [&] { controller.removeListener (&listeners[c.removed]); };

        controller.timerCallback();
        EXPECT_EQ (log, c.firstTick) << c.remover << " removes " << c.removed;
        log.clear();
        controller.timerCallback();
        EXPECT_EQ (log, c.secondTick) << c.remover << " removes " << c.removed;
        for (auto& l : listeners)
            controller.removeListener (&l);
    }
}

TEST (PlaybackUiRefreshController, TimingSummariesEveryTwoSecondsLargestTotalFirst)
{
    EditState state;
    const double base = 1000.0;
    refreshTestNow = base;
    PlaybackUiRefreshController controller (state, 30, true, [] { return refreshTestNow; });
    FastListener fast;
    SlowListener slow;
    // The fast listener goes in first, so the slow one can lead the summary only through its
    // larger total, not through the order of registration.
    controller.addListener (&fast);
    controller.addListener (&slow);

    audiotest::LogCapture capture;
    std::optional<int> firstSummaryTick;
    std::optional<int> secondSummaryTick;
    // The clock is set from base each time, which drops the 5 ms the listeners added, so no drift
    // builds up. Tick 59 falls at 1.971 s and tick 60 at 2.004 s, the first past two seconds; the
    // loop ends at 4.342 s, before a third summary is due.
    for (int tick = 0; tick <= 130; ++tick)
    {
        // A 30 Hz timer fires a little late, never early.
        refreshTestNow = base + tick * 0.0334;
        controller.timerCallback();
        const auto lines = capture.linesContaining ("[PlaybackUiRefreshTiming]");
        // A summary writes one line per listener, so two lines mean one summary and four mean two.
        // Only the first tick that shows each count is kept.
        if (! firstSummaryTick && lines.size() == 2)
            firstSummaryTick = tick;
        if (! secondSummaryTick && lines.size() == 4)
            secondSummaryTick = tick;
    }

    // The first tick starts the period: the first summary comes 2 s (60 ticks) later and
    // covers all 61 ticks, the second only the 60 since.
    ASSERT_EQ (firstSummaryTick, 60);
    ASSERT_EQ (secondSummaryTick, 120);
    const auto lines = capture.linesContaining ("[PlaybackUiRefreshTiming]");
    ASSERT_EQ (lines.size(), 4);
    EXPECT_EQ (lines[0], "[PlaybackUiRefreshTiming] listener=SlowListener count=61 totalMs=244.000 avgMs=4.000 maxMs=4.000");
    EXPECT_EQ (lines[1], "[PlaybackUiRefreshTiming] listener=FastListener count=61 totalMs=61.000 avgMs=1.000 maxMs=1.000");
    EXPECT_EQ (lines[2], "[PlaybackUiRefreshTiming] listener=SlowListener count=60 totalMs=240.000 avgMs=4.000 maxMs=4.000");
    EXPECT_EQ (lines[3], "[PlaybackUiRefreshTiming] listener=FastListener count=60 totalMs=60.000 avgMs=1.000 maxMs=1.000");

    controller.removeListener (&fast);
    controller.removeListener (&slow);
}

TEST (PlaybackUiRefreshController, WithoutTimingNothingIsLogged)
{
    EditState state;
    refreshTestNow = 1000.0;
    PlaybackUiRefreshController controller (state, 30, false, [] { return refreshTestNow; });
    SlowListener slow;
    controller.addListener (&slow);
    audiotest::LogCapture capture;
    // Each round moves the clock by 1/30 s plus the listener's 4 ms, about 7.5 s in all: long
    // enough for three summaries if timing were on.
    for (int tick = 0; tick < 200; ++tick)
    {
        refreshTestNow += 1.0 / 30.0;
        controller.timerCallback();
    }
    EXPECT_TRUE (capture.linesContaining ("[PlaybackUiRefreshTiming]").isEmpty());
    controller.removeListener (&slow);
}

//==============================================================================
// The timing switch is read once per process: each value is checked in a child process of
// this executable that runs the test below.
constexpr const char* expectedSwitchVariable = "BRINDLEMOOR_EXPECT_REFRESH_TIMING";

TEST (PlaybackUiRefreshTimingSwitchChild, ReportsTheSwitchAndKeepsIt)
{
    const char* expected = std::getenv (expectedSwitchVariable);
    if (expected == nullptr)
        GTEST_SKIP() << "runs as a child of PlaybackUiRefreshTimingSwitch";
    const bool on = juce::String (expected) == "1";
    // The first call fixes the answer. The variable is then set to the opposite value, which must
    // not change it.
    EXPECT_EQ (PlaybackUiRefreshController::isListenerTimingEnabled(), on);
    ::setenv ("DEBUG_PLAYBACK_UI_REFRESH_TIMING", on ? "0" : "1", 1);
    EXPECT_EQ (PlaybackUiRefreshController::isListenerTimingEnabled(), on);
}

TEST (PlaybackUiRefreshTimingSwitch, ReadFromTheEnvironmentInEachProcess)
{
    struct Case
    {
        const char* value; // null: unset
        bool on;
    };
    // Not every non-empty value turns timing on: "2" and "enabled" leave it off, just as an unset
    // variable does.
    const Case cases[] = {{"ON", true}, {"yes", true}, {"1", true}, {"2", false}, {"enabled", false}, {nullptr, false}};

    for (const auto& c : cases)
    {
        std::map<std::string, std::string> environment {{expectedSwitchVariable, c.on ? "1" : "0"}};
        std::vector<std::string> unset;
        // Leaving the variable out of the map would not be enough for the unset case, as the child
        // could still inherit it from this process.
        if (c.value != nullptr)
            environment["DEBUG_PLAYBACK_UI_REFRESH_TIMING"] = c.value;
        else
            unset.push_back ("DEBUG_PLAYBACK_UI_REFRESH_TIMING");

        // The filter has "Child" before the dot, so it cannot match this test and make children
        // start children.
        test::BoundedChildProcess child (test::commandForTest ("PlaybackUiRefreshTimingSwitchChild.*"), environment, unset);
        const auto outcome = child.waitForEnd (std::chrono::seconds (60));
        EXPECT_TRUE (outcome.exitedWith (0)) << (c.value ? c.value : "unset") << ": " << outcome.describe();
        // Exit code 0 also results from a skipped test or a filter that matches nothing; one
        // passed test proves that the child made its checks.
        EXPECT_TRUE (outcome.output.contains ("[  PASSED  ] 1 test")) << outcome.output;
    }
}
} // namespace
