#include "DebugTestSupport.h"

#include "Debug/DebugEditStateLogger.h"
#include "Debug/DebugSwitches.h"
#include "Debug/DebugTimerBinding.h"
#include "Debug/HotspotPaint.h"
#include "Debug/PaintLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
const char* const switchNames[] = {"DEBUG_PAINT",
                                   "DEBUG_REPAINT",
                                   "DEBUG_PAINT_STACK",
                                   "DEBUG_HOTSPOT_PAINT",
                                   "DEBUG_HOTSPOT_PAINT_TIME",
                                   "DEBUG_HOTSPOT_PAINT_FLUSH_LOG",
                                   "DEBUG_TIMER",
                                   "DEBUG_EDIT_STATE",
                                   "DEBUG_LOCK_WAITS"};

/** Every cached switch as this process reads it, in switchNames' order; DEBUG_TIMER as
    "-" (unset), "0" or "1". */
juce::String readSwitches()
{
    const auto timer = DebugTimerBinding::getDebugTimerEnvOverride();
    juce::String text;
    text << (int) debug::isPaintLogEnabled() << (int) debug::isRepaintLogEnabled() << (int) debug::isPaintStackEnabled()
         << (int) debug::hotspotPaint::isAreaEnabled() << (int) debug::hotspotPaint::isTimeEnabled()
         << (int) debug::hotspotPaint::isFlushLogEnabled() << (timer ? juce::String ((int) *timer) : "-")
         << (int) DebugEditStateLogger::isEnabled() << (int) Debug::isLockWaitLoggingEnabled();
    return text;
}
} // namespace

// Run in a child process by the table below: prints the switches as first read, then
// again after every variable is set to "1".
TEST (DebugSwitchTable, ChildPrintsTheSwitches)
{
    if (std::getenv ("BRINDLEMOOR_SWITCH_CHILD") == nullptr)
        GTEST_SKIP() << "run by DebugSwitchTable in a child process";

    const auto first = readSwitches();
    for (const auto* name : switchNames)
        ::setenv (name, "1", 1);
    std::printf ("SWITCHES %s %s\n", first.toRawUTF8(), readSwitches().toRawUTF8());
    std::fflush (stdout);
}

TEST (DebugSwitchTable, EachValueInAProcessOfItsOwn)
{
    // paint, repaint, stack, area, time, flush, timer, edit state, lock waits.
    struct Case
    {
        const char* value; // null: unset
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "000000-00"},
        {"TRUE", "111111111"},
        {"Yes", "111111111"},
        {"On", "111111111"},
        {"0", "000000000"},
        {"", "000000000"},
        {"2", "000000000"},
        // Only the edit-state switch trims.
        {" 1", "000000010"},
        {" On ", "000000010"},
    };

    for (const auto& c : cases)
    {
        std::map<std::string, std::string> environment {{"BRINDLEMOOR_SWITCH_CHILD", "1"}};
        if (c.value != nullptr)
            for (const auto* name : switchNames)
                environment[name] = c.value;

        const auto output = debugtest::runSelf ("DebugSwitchTable.ChildPrintsTheSwitches", environment);
        const auto line =
            output.fromFirstOccurrenceOf ("SWITCHES ", false, false).upToFirstOccurrenceOf ("\n", false, false);
        const auto label = c.value == nullptr ? juce::String ("unset") : "\"" + juce::String (c.value) + "\"";
        // Set after the first read, a variable changes nothing.
        EXPECT_EQ (line, juce::String (c.expected) + " " + c.expected) << label;
    }
}
