/*
 * Checks the logger that listens to a ValueTree and writes one line for each change, with the path
 * from the root to the node concerned. The tests make changes on a real EditState and compare the
 * captured lines word for word, then check that a logger without a tree, or one already destroyed,
 * writes nothing.
 */
#include "DebugTestSupport.h"

#include "Debug/DebugEditStateLogger.h"
#include "Model/EditState.h"

#include <gtest/gtest.h>

TEST (DebugEditStateLogger, TruthyValuesAreTrimmed)
{
    // Case does not matter and white space is stripped at the ends only, so the space inside "o n"
    // keeps it from counting as on.
    const std::pair<const char*, bool> cases[] = {{" On ", true}, {"\t1\n", true}, {"YES", true},
                                                  {"0", false},   {"", false},     {"o n", false}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (debugEditStateDetail::isTruthyEnvValue (value), expected) << '"' << value << '"';
}

TEST (DebugEditStateLogger, LogsEveryChangeWithItsPath)
{
    EditState state;
    auto root = state.getRoot();
    auto globals = root.getChildWithName ("GLOBALS");
    ASSERT_TRUE (globals.isValid());

    // Starts after the state is built and before the logger, so the log holds only what the logger
    // writes about the changes below.
    debugtest::CapturedLog log;
    DebugEditStateLogger logger (root);
    EXPECT_EQ (logger.buildTreePath (globals), "EDIT_STATE/GLOBALS");
    EXPECT_EQ (logger.buildTreePath ({}), "<invalid>");

    globals.setProperty ("note", "abc", nullptr);
    // A value that already has quotes is not quoted again: its line reads the same as that of the
    // plain abc.
    globals.setProperty ("quoted", "\"abc\"", nullptr);
    globals.setProperty ("empty", "", nullptr);
    juce::ValueTree marker ("MARKER");
    globals.appendChild (marker, nullptr);
    juce::ValueTree second ("SECOND");
    globals.appendChild (second, nullptr);
    // SECOND moves to the front and MARKER slips to index 1, which is the index its removal
    // reports.
    globals.moveChild (1, 0, nullptr);
    globals.removeChild (marker, nullptr);

    EXPECT_EQ (
        log.lines,
        juce::StringArray ({
            "[EditState] event=propertyChanged type=GLOBALS path=EDIT_STATE/GLOBALS property=note value=\"abc\"",
            "[EditState] event=propertyChanged type=GLOBALS path=EDIT_STATE/GLOBALS property=quoted value=\"abc\"",
            "[EditState] event=propertyChanged type=GLOBALS path=EDIT_STATE/GLOBALS property=empty value=\"\"",
            "[EditState] event=childAdded type=MARKER path=EDIT_STATE/GLOBALS/MARKER parentPath=EDIT_STATE/GLOBALS",
            "[EditState] event=childAdded type=SECOND path=EDIT_STATE/GLOBALS/SECOND parentPath=EDIT_STATE/GLOBALS",
            "[EditState] event=childOrderChanged type=GLOBALS path=EDIT_STATE/GLOBALS oldIndex=1 newIndex=0",
            // Detached already: its own type is its path.
            "[EditState] event=childRemoved type=MARKER path=MARKER formerParentPath=EDIT_STATE/GLOBALS index=1",
        }));
}

TEST (DebugEditStateLogger, AnInvalidTreeLogsNothing)
{
    debugtest::CapturedLog log;
    {
        DebugEditStateLogger logger ({});
        EditState state;
        state.getRoot().setProperty ("x", 1, nullptr);
    }
    EXPECT_TRUE (log.lines.isEmpty());

    // Destroyed, a logger stops listening.
    EditState state;
    {
        // Lives only within this block; the change after it must find no listener left.
        DebugEditStateLogger logger (state.getRoot());
    }
    state.getRoot().setProperty ("x", 1, nullptr);
    EXPECT_TRUE (log.lines.isEmpty());
}
