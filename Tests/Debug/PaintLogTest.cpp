/*
 * Checks the environment switches and the paint and repaint log lines by capturing what reaches
 * the JUCE logger. One helper paints a small probed component and logs a repaint by hand, and the
 * tests compare the captured lines with what the current environment asks for. Because the
 * switches keep their first value for the life of the process, the expectations are built from the
 * environment instead of being set by the test.
 */
#include "Debug/DebugSwitches.h"
#include "Debug/PaintLog.h"
#include "Debug/PaintProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Collects what is written to the framework's logger while it lives. */
struct CapturedLog : juce::Logger
{
    // JUCE has one current logger, so the capture must exist before anything is painted, and two
    // must not overlap: whichever dies first sets the logger to null for both.
    CapturedLog() { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

struct Probed : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        BRINDLEMOOR_PAINT_PROBE ("Probed", *this, g);
        g.fillAll (juce::Colours::black);
    }
};

/** Paints a 40 x 20 component at (5, 6) once and logs a repaint of part of it. */
void paintAndRepaintOnce()
{
    Probed component;
    component.setBounds (5, 6, 40, 20);
    // The image has the component's size, and paint is called directly without the parent offset,
    // so the clip is (0,0,40,20) while the component's bounds stay (5,6,40,20).
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    component.paint (g);
    debug::repaint::log ("Probed", component, { 1, 2, 3, 4 }, "File.cpp", 12, "update");
    debug::repaint::write ("free text");
}
} // namespace

TEST (DebugSwitch, AcceptsOnlyTheFourWordsInAnyCase)
{
    struct Case
    {
        const char* value;
        bool enabled;
    };
    // Case does not matter, but the whole value must match: " 1" and "1 " are false because
    // nothing is trimmed.
    const Case cases[] = { { "1", true },   { "true", true }, { "TRUE", true }, { "Yes", true }, { "On", true },
                           { "0", false },  { "", false },    { "2", false },   { " 1", false }, { "1 ", false },
                           { "off", false } };
    for (const auto& c : cases)
    {
        ::setenv ("BRINDLEMOOR_TEST_SWITCH", c.value, 1);
        EXPECT_EQ (debug::isEnabledFromEnv ("BRINDLEMOOR_TEST_SWITCH"), c.enabled) << '"' << c.value << '"';
    }
    ::unsetenv ("BRINDLEMOOR_TEST_SWITCH");
    EXPECT_FALSE (debug::isEnabledFromEnv ("BRINDLEMOOR_TEST_SWITCH"));
}

TEST (PaintLog, LineFormat)
{
    // The time is rounded to three decimals, not cut: 12.3456 gives 12.346.
    EXPECT_EQ (debug::paintLogDetail::formatLine ("[Paint] ", "LevelMeter", 12.3456, { 1, 2, 30, 40 }, "clipBounds",
                                                  { 0, 0, 30, 40 }, "Meter.cpp", 7, "paint"),
               "[Paint] LevelMeter t=12.346s componentBounds=(1,2,30,40) clipBounds=(0,0,30,40) file=Meter.cpp line=7 "
               "function=paint");
}

TEST (PaintLog, BacktraceHasFrames)
{
    const auto text = debug::getStackBacktraceText();
    EXPECT_FALSE (text.isEmpty());
    EXPECT_NE (text, "<empty stack backtrace>");
    EXPECT_FALSE (text.endsWithChar ('\n'));
    // The caller's own frame, by name: the executable exports its symbols.
    EXPECT_TRUE (text.contains ("BacktraceHasFrames")) << text;
}

// The switches are read once per process: these run in the default process (switches off)
// and again in processes started with them set (see Tests/CMakeLists.txt).
TEST (PaintLogSwitches, WriteOnlyWhatTheirSwitchesAsk)
{
    const bool paint = std::getenv ("DEBUG_PAINT") != nullptr;
    const bool repaint = std::getenv ("DEBUG_REPAINT") != nullptr;
    const bool stack = std::getenv ("DEBUG_PAINT_STACK") != nullptr;

    CapturedLog log;
    paintAndRepaintOnce();

    // Builds one prefix for each expected message, in the order of the calls. With all three
    // switches on that is 1 + 3 for the paint and 1 + 3 + 1 for the repaint, 9 in all; the stack
    // switch alone adds nothing.
    juce::StringArray expectedPrefixes;
    if (paint)
    {
        expectedPrefixes.add ("[Paint] Probed t=");
        if (stack)
            expectedPrefixes.addArray ({ "=======================================", "", "=======================================" });
    }
    if (repaint)
    {
        expectedPrefixes.add ("[Repaint] Probed t=");
        if (stack)
            expectedPrefixes.addArray ({ "=======================================", "", "=======================================" });
        // Free text is one message even with the stack switch on, with no backtrace after it.
        expectedPrefixes.add ("[Repaint] free text");
    }
    // A wrong count ends the test here, so the lines and prefixes compared below pair up one to
    // one.
    ASSERT_EQ (log.lines.size(), expectedPrefixes.size()) << log.lines.joinIntoString ("\n");
    for (int i = 0; i < log.lines.size(); ++i)
        EXPECT_TRUE (log.lines[i].startsWith (expectedPrefixes[i])) << log.lines[i];

    if (paint)
    {
        EXPECT_TRUE (log.lines[0].contains (" componentBounds=(5,6,40,20) clipBounds=(0,0,40,20) file="));
    }
    if (repaint)
    {
        // Searches the joined text, because the index of the repaint line depends on how many
        // paint lines come before it.
        EXPECT_TRUE (log.lines.joinIntoString ("\n").contains (
            " componentBounds=(5,6,40,20) repaintBounds=(1,2,3,4) file=File.cpp line=12 function=update"));
    }
}

TEST (PaintLogSwitches, SettingASwitchLaterHasNoEffect)
{
    const bool paintAtStart = debug::isPaintLogEnabled();
    const char* previous = std::getenv ("DEBUG_PAINT");
    // Copies the value, since the pointer from getenv may no longer be valid once setenv changes
    // the variable.
    const juce::String saved = previous != nullptr ? previous : "";
    ::setenv ("DEBUG_PAINT", paintAtStart ? "0" : "1", 1);
    // The variable now holds the opposite of the starting state, so a fresh read would give a
    // different answer.
    EXPECT_EQ (debug::isPaintLogEnabled(), paintAtStart);
    if (previous != nullptr)
        ::setenv ("DEBUG_PAINT", saved.toRawUTF8(), 1);
    else
        ::unsetenv ("DEBUG_PAINT");
}
