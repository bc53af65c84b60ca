/*
 * Drives an automation controller through the gain parameter of a hosted test plug-in and checks
 * what reaches the recording fakes, the automation lanes and the undo history. Parameter callbacks
 * only queue events; a drain on the message thread, called by a test or run by the controller's
 * timer, turns them into gestures, external drives and mirrored values. The fixture opens one
 * editor session with a shown plug-in and two linked ones, so expected calls come in lane order,
 * the shown plug-in first. Tests choose the automation mode before the first callback and place
 * their drains deliberately, since the drain decides when queued events take effect.
 */
#include "PluginEditorTestSupport.h"

#include "../../../../../Benchmarks/AllocationCounting.h"

#include "Audio/PluginParameterKeyResolver.h"
#include "Automation/AutomationManager.h"
#include "Gui/Components/Track/Automation/PluginEditorAutomationController.h"
#include "Gui/Components/Track/Automation/PluginParameterEventQueue.h"
#include "Model/EditState.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// The controller on a real edit and real windows hosting the in-tree test plug-in's
// editor, with fakes for the drive registry and the value accessor: what each automation
// mode does with the editor's gestures, and what ends them.

namespace plugineditorautomationcontrollertest
{
using namespace plugineditortest;
using Calls = std::vector<std::string>;

class PluginEditorAutomationControllerTest : public ::testing::Test
{
protected:
    // The first entry, "p1", is the plug-in whose editor is shown; "p2" and "missing" are linked
    // to it. "p1b" is added for the test that switches to another editor. The attached session is
    // asserted here because without it the later callbacks would have nothing to act on.
    void SetUp() override
    {
        ASSERT_NE (access.add ("p1"), nullptr);
        ASSERT_NE (access.add ("p1b"), nullptr);
        session = PluginEditorDisplaySessionBuilder::build ({{"t1", "p1"}, {"t2", "p2"}, {"t3", "missing"}});
        windows.togglePluginDisplay (session);
        ASSERT_TRUE (controller.getAttachedSession().has_value());
        gain = access.get ("p1")->getParameters()[0];
        // An unresolved key becomes an empty string, which the assertion below turns into a setup
        // failure instead of odd mismatches in every expected call string.
        key = PluginParameterKeyResolver::resolveKey (*access.get ("p1"), 0).value_or ("").toStdString();
        ASSERT_FALSE (key.empty());
    }

    // Closes the windows while the controller and the fakes still exist, before member destruction
    // begins.
    void TearDown() override { windows.closeAll(); }

    void setMode (AutomationMode mode) { edit.getEditState().setAutomationMode (mode); }

    /** A knob turn in the editor: begin, values, end, then the message thread drains. */
    void turn (std::initializer_list<float> values)
    {
        // Nothing is drained until the gesture has ended, so the controller meets the begin, the
        // values and the end in one batch.
        gain->beginChangeGesture();
        for (const auto v : values)
            gain->setValueNotifyingHost (v);
        gain->endChangeGesture();
        controller.drainPendingParameterEvents();
    }

    std::string undoSteps() { return edit.getUndoManager().getUndoDescriptions().joinIntoString ("|").toStdString(); }

    Edit edit;
    TestPluginEditorAccess access;
    PluginEditorWindowsManager windows {access};
    RecordingDriveRegistry drives;
    FakePluginParameterAccessor accessor {edit};
    RecordingGestureInput gestures;
    // Declared after everything it is built from, so it is destroyed before the windows, fakes and
    // edit it works with.
    PluginEditorAutomationController controller {edit, windows, drives, accessor, gestures};
    PluginEditorDisplaySession session;
    juce::AudioProcessorParameter* gain = nullptr;
    std::string key; ///< the hosted ID of the gain parameter
};

TEST_F (PluginEditorAutomationControllerTest, ReadMirrorsAndDrivesTheLinkedPluginButRecordsNothing)
{
    setMode (AutomationMode::Read);
    turn ({0.25f, 0.5f});

    EXPECT_TRUE (gestures.calls.empty());
    // The shown "p1" appears in neither list: its own editor already moved it, so only linked
    // plug-ins are driven and set.
    EXPECT_EQ (drives.calls, (Calls {"begin p2 " + key, "end p2 " + key})); // "missing" lacks it
    // Every value the editor reported, in order.
    EXPECT_EQ (accessor.calls, (Calls {"set p2 " + key + " 0.250", "set missing " + key + " 0.250",
                                       "set p2 " + key + " 0.500", "set missing " + key + " 0.500"}));
    EXPECT_EQ (undoSteps(), "");
}

TEST_F (PluginEditorAutomationControllerTest, TouchWithASelectionRecordsAndWritesTheLastValue)
{
    setMode (AutomationMode::Touch);
    edit.getEditState().setSelectionRange (1000, 5000);
    gain->beginChangeGesture();
    controller.drainPendingParameterEvents();
    // Read between the begin and the first new value, and formatted to three decimals to match the
    // recorded call strings.
    const auto startValue = juce::String (gain->getValue(), 3).toStdString();
    gain->setValueNotifyingHost (0.75f);
    controller.drainPendingParameterEvents();
    gain->endChangeGesture();
    controller.drainPendingParameterEvents();

    EXPECT_EQ (gestures.calls, (Calls {"begin plugin:p1:" + key + " " + startValue, "begin plugin:p2:" + key + " " + startValue,
                                       "update plugin:p1:" + key + " 0.750", "update plugin:p2:" + key + " 0.750",
                                       "end plugin:p1:" + key + " 0.750", "end plugin:p2:" + key + " 0.750"}));
    // Two lanes are written, yet the history holds a single step.
    EXPECT_EQ (undoSteps(), "Write Constant Automation Value To Range");
    EXPECT_EQ (drives.calls, (Calls {"begin p2 " + key, "end p2 " + key}));

    const auto lane = edit.getAutomationManager().getCommittedPoints (ParameterId::fromPluginId ("p2", key));
    ASSERT_FALSE (lane.empty());
    // The selection starts at 1000, so the linked lane needs a point exactly there, holding the
    // last value, 0.75, and not the earlier start value.
    EXPECT_TRUE (std::any_of (lane.begin(), lane.end(), [] (auto& p) { return p.sample == 1000 && std::abs (p.value - 0.75f) < 1e-6f; }));
}

TEST_F (PluginEditorAutomationControllerTest, TheLinkedLaneRecordsAtTheShownOnesPositionWhileTheTransportMovesOn)
{
    setMode (AutomationMode::Touch);
    std::vector<Automation::Point> shown, linked;
    {
        // Lives only for the gesture. The transport shifts between one lane's call and the next,
        // so a position read separately for each lane would give the linked lane different
        // samples.
        TransportMovingBetweenLanes moving (edit, gestures, 4096);
        gain->beginChangeGesture();
        controller.drainPendingParameterEvents();
        for (const auto v : {0.5f, 0.75f})
        {
            gain->setValueNotifyingHost (v);
            controller.drainPendingParameterEvents();
        }
        // Both previews are copied before the gesture ends, so the comparison covers what was
        // recorded while the knob was still held.
        shown = edit.getAutomationManager().getPreviewPoints (ParameterId::fromPluginId ("p1", key));
        linked = edit.getAutomationManager().getPreviewPoints (ParameterId::fromPluginId ("p2", key));
        gain->endChangeGesture();
        controller.drainPendingParameterEvents();
    }

    // One point for the begin and one for each of the two values.
    ASSERT_EQ (shown.size(), 3u);
    expectSamePoints (shown, linked);
    EXPECT_EQ (shown[0].sample, 4096);
}

TEST_F (PluginEditorAutomationControllerTest, LatchWithoutASelectionWritesNothingOnRelease)
{
    setMode (AutomationMode::Latch);
    turn ({0.5f});
    // Begin, one update and end, each for "p1" and "p2": 3 x 2 = 6.
    EXPECT_EQ (gestures.calls.size(), 6u);
    EXPECT_EQ (gestures.calls.back(), "end plugin:p2:" + key + " 0.500");
    EXPECT_EQ (undoSteps(), "");
}

TEST_F (PluginEditorAutomationControllerTest, ClosingTheEditorMidGestureEndsItThenItsDrives)
{
    setMode (AutomationMode::Touch);
    gain->beginChangeGesture();
    gain->setValueNotifyingHost (0.6f);
    controller.drainPendingParameterEvents();
    // Drops the begin and update calls, so the lists below hold only what closing the window
    // causes.
    gestures.calls.clear();
    drives.calls.clear();

    windows.closeCurrentWindow();

    EXPECT_EQ (gestures.calls, (Calls {"end plugin:p1:" + key + " 0.600", "end plugin:p2:" + key + " 0.600"}));
    EXPECT_EQ (drives.calls, (Calls {"end p2 " + key}));
    EXPECT_FALSE (drives.isExternallyDriven ("p2", key));
    EXPECT_FALSE (controller.getAttachedSession().has_value());
    gain->endChangeGesture(); // the plug-in's own end, after the window went, reaches nothing
    controller.drainPendingParameterEvents();
    // Still the two ends that closing produced; a third entry would mean the gesture was ended
    // twice.
    EXPECT_EQ (gestures.calls.size(), 2u);
}

TEST_F (PluginEditorAutomationControllerTest, WhatWasNotedForAnEarlierEditorIsDropped)
{
    setMode (AutomationMode::Read);
    // The value waits in the queue under "p1" while the next line moves the session to "p1b".
    // Mirroring it afterwards would set the new session's linked plug-in "p4" from a knob that is
    // no longer shown.
    gain->setValueNotifyingHost (0.9f); // not drained yet
    windows.togglePluginDisplay (PluginEditorDisplaySessionBuilder::build ({{"t1", "p1b"}, {"t4", "p4"}}));
    controller.drainPendingParameterEvents();
    EXPECT_TRUE (accessor.calls.empty());
}

TEST_F (PluginEditorAutomationControllerTest, EveryValueBetweenTwoDrainsIsRecordedInOrder)
{
    setMode (AutomationMode::Touch);
    gain->beginChangeGesture();
    // Has to be read before the loop: by the time of the drain the parameter already stands at
    // 0.3, yet the begin must still report the value from the gesture's start.
    const auto startValue = juce::String (gain->getValue(), 3).toStdString();
    for (const auto v : {0.1f, 0.4f, 0.2f, 0.3f})
        gain->setValueNotifyingHost (v);
    gain->endChangeGesture();
    controller.drainPendingParameterEvents(); // one drain for the whole turn

    const auto p1 = "plugin:p1:" + key, p2 = "plugin:p2:" + key;
    EXPECT_EQ (gestures.calls, (Calls {"begin " + p1 + " " + startValue, "begin " + p2 + " " + startValue,
                                       "update " + p1 + " 0.100", "update " + p2 + " 0.100",
                                       "update " + p1 + " 0.400", "update " + p2 + " 0.400",
                                       "update " + p1 + " 0.200", "update " + p2 + " 0.200",
                                       "update " + p1 + " 0.300", "update " + p2 + " 0.300",
                                       "end " + p1 + " 0.300", "end " + p2 + " 0.300"}));
}

TEST_F (PluginEditorAutomationControllerTest, CallbacksFromOtherThreadsAllocateNothingAndArriveInOrder)
{
    setMode (AutomationMode::Touch);
    if (! benchsupport::isCountingAvailable())
        GTEST_SKIP() << "allocation counting is not available in this build";

    // Starts at -1, so the check for 0 can pass only if the worker really stored a measurement.
    int64_t allocations = -1;
    std::thread worker ([&]
    {
        benchsupport::ScopedThreadWatch watch;
        const auto before = benchsupport::threadAllocationCount;
        // Calls the listener callbacks directly, with index 0 for gain, so the count covers the
        // controller's own work and not the plug-in's notification path.
        controller.parameterGestureChanged (0, true);
        for (int i = 1; i <= 1000; ++i)
            controller.parameterValueChanged (0, (float) i / 1000.0f);
        controller.parameterGestureChanged (0, false);
        allocations = benchsupport::threadAllocationCount - before;
    });
    // The join makes the plain counter readable here and guarantees that all 1002 events are
    // queued before the drain.
    worker.join();
    EXPECT_EQ (allocations, 0);

    controller.drainPendingParameterEvents();
    // Begun at the value it had, moved through every value noted, ended with the last.
    ASSERT_EQ (gestures.calls.size(), 2u + 2u * 1000u + 2u);
    // Entries 0 and 1 are the two begins, so value i lands at 2i for "p1" and 2i + 1 for "p2". The
    // last value, i = 1000, fills 2000 and 2001, which leaves 2002 and 2003 for the ends.
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ (gestures.calls[(size_t) (2 * i)],
                   "update plugin:p1:" + key + " " + juce::String ((float) i / 1000.0f, 3).toStdString());
    EXPECT_EQ (gestures.calls[2002], "end plugin:p1:" + key + " 1.000");
    EXPECT_EQ (gestures.calls[2003], "end plugin:p2:" + key + " 1.000");
}

/** Keeps every line written to the framework's logger while it lives. */
struct LogLines final : juce::Logger
{
    LogLines() { juce::Logger::setCurrentLogger (this); }
    // The framework keeps only a raw pointer to the current logger, so it must be cleared before
    // this object goes.
    ~LogLines() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }
    juce::StringArray lines;
};

TEST_F (PluginEditorAutomationControllerTest, WhatAFullQueueCannotHoldIsCountedAndLogged)
{
    setMode (AutomationMode::Read);
    std::thread worker ([&]
    {
        // Ten more values than the queue holds. The message thread waits in the join below, so no
        // timer drain can make room meanwhile and the number dropped is exactly 10.
        for (size_t i = 0; i < PluginParameterEventQueue::capacity + 10; ++i)
            controller.parameterValueChanged (0, 0.5f);
    });
    worker.join();
    // Installed before the drain because the drain, not the overflowing callback, is expected to
    // write the line.
    LogLines log;
    controller.drainPendingParameterEvents();
    // Each value kept is mirrored to the linked plug-ins ("p2" and "missing").
    EXPECT_EQ (accessor.calls.size(), 2u * PluginParameterEventQueue::capacity);
    EXPECT_TRUE (log.lines.contains ("[PluginEditorAutomationController] parameterEventsDropped count=10 capacity="
                                     + juce::String ((int) PluginParameterEventQueue::capacity) + " pluginId=p1"))
        << log.lines.joinIntoString ("\n");

    // Counted once: the next drain has nothing more to say.
    log.lines.clear();
    controller.drainPendingParameterEvents();
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST_F (PluginEditorAutomationControllerTest, TheDrainTimerIsBoundAndDrainsByItself)
{
    bool bound = false;
    // Looks for the controller's timer by name among the timers registered in the edit state.
    for (const auto& timer : edit.getEditState().getDebugTimersRoot())
        bound = bound || timer["name"].toString() == "PluginEditorAutomationController";
    EXPECT_TRUE (bound) << "the timer does not go through its debug timer binding";

    setMode (AutomationMode::Read);
    std::thread worker ([&] { controller.parameterValueChanged (0, 0.25f); });
    worker.join();
    // No test code drains here: pumping messages lets the timer fire, and the mirrored value shows
    // that it did. The 30 seconds are only an upper limit, as the wait ends with the first call.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return ! accessor.calls.empty(); }, std::chrono::seconds (30)));
}
} // namespace plugineditorautomationcontrollertest
