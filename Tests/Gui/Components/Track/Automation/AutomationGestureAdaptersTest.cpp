#include "../../../../Automation/AutomationManagerTestSupport.h"

#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"
#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"
#include "Gui/Components/Track/Automation/UiAutomationGestureAdapter.h"
#include "Model/Edit.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The edit-backed gesture and value adapters on a real edit, and the control binding.

namespace automationgestureadapterstest
{
using namespace automation_test;

/** Track "t1"'s volume lane flat at -10 dB; Latch. */
class EditGestureAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered before its points are restored, so the manager knows the parameter the lane
        // belongs to.
        edit.registerTrackParameter ("t1", volumeDefinition());
        // Gestures pass plain decibels, while lane points hold the value that db() makes of them.
        // Expected points therefore go through db() and driven values do not.
        manager().restoreCommittedPoints (volumeId, {{0, db (-10.0f)}, {40000, db (-10.0f)}});
        edit.getEditState().setAutomationMode (AutomationMode::Latch);
    }

    AutomationManager& manager() { return edit.getAutomationManager(); }
    Transport& transport() { return *edit.getTransport(); }
    // Sets the playhead and the playing flag directly, with no audio running, so a test decides at
    // which sample the next gesture call lands.
    void at (juce::int64 sample, bool playing)
    {
        transport().position.store (sample);
        transport().playing.store (playing);
    }

    // Declared before the adapter, which is built from it and must be destroyed first.
    Edit edit;
    EditAutomationGestureInputAdapter adapter {edit};
    const ParameterId volumeId = ParameterId::fromTrackId ("t1", NativeParameterKeys::volume);
};

TEST_F (EditGestureAdapterTest, StoppedOnlyUpdatesReachTheManager)
{
    at (1000, false);
    adapter.beginGesture (volumeId, -6.0f);
    EXPECT_TRUE (manager().getPreviewPoints (volumeId).empty()); // a begin would have written at the playhead
    // The update is passed on but leaves no points either, since no begin reached the manager to
    // open a gesture.
    adapter.updateGesture (volumeId, -6.0f);
    adapter.endGesture (volumeId, -6.0f);
    EXPECT_TRUE (manager().getPreviewPoints (volumeId).empty());
    EXPECT_FALSE (manager().hasPreviewData());
}

TEST_F (EditGestureAdapterTest, PlayingBeginUpdatesAndEndArriveInOrder)
{
    // Each call gets its own playhead position, so the sample of a written point tells which call
    // wrote it.
    at (1000, true);
    adapter.beginGesture (volumeId, -6.0f);
    at (2000, true);
    adapter.updateGesture (volumeId, -3.0f);
    at (3000, true);
    adapter.endGesture (volumeId, -3.0f);
    at (4000, true);
    adapter.updateGesture (volumeId, 0.0f); // released: no longer written

    // The end writes its value at the playhead.
    expectPoints (manager().getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-3.0f)}, {3000, db (-3.0f)}});
    // In Latch mode the last value, -3, goes on driving the parameter after the release, although
    // the committed lane says -10.
    EXPECT_EQ (manager().getAutomationDrivenValue (volumeId), -3.0f); // latched
}

TEST_F (EditGestureAdapterTest, AGestureBegunWhilePlayingIsEndedAfterTheStop)
{
    at (1000, true);
    adapter.beginGesture (volumeId, -6.0f);
    at (2000, false); // the transport stops under the held control
    // The end is passed on although the transport is stopped, because its begin was. Dropping it
    // would leave the control held, and the update at 3000 would be written.
    adapter.endGesture (volumeId, -6.0f);

    // The end reached the manager (it wrote at the playhead) and released the control: a
    // later move while playing again writes nothing more.
    at (3000, true);
    adapter.updateGesture (volumeId, -1.0f);
    expectPoints (manager().getPreviewPoints (volumeId), {{1000, db (-6.0f)}, {2000, db (-6.0f)}});

    // And a second end finds nothing begun: stopped, it reaches nothing.
    at (3000, false);
    adapter.endGesture (volumeId, -1.0f);
}

TEST_F (EditGestureAdapterTest, InvalidIdsReachNothing)
{
    // The transport plays, so a stopped playhead cannot be the reason that nothing arrives. One id
    // lacks the track, the other the parameter key.
    at (1000, true);
    for (const auto& id : {ParameterId::fromTrackId ("", NativeParameterKeys::volume), ParameterId::fromTrackId ("t1", "")})
    {
        adapter.beginGesture (id, -6.0f);
        adapter.updateGesture (id, -6.0f);
        adapter.endGesture (id, -6.0f);
    }
    EXPECT_FALSE (manager().hasPreviewData());
}

TEST_F (EditGestureAdapterTest, TheValueProviderGivesTheManagersDrivenValue)
{
    const EditAutomationValueProviderAdapter provider (edit);
    EXPECT_EQ (provider.getAutomationDrivenValue (volumeId), manager().getAutomationDrivenValue (volumeId));
    // With nothing written, the flat committed lane drives the value. The fallback of 0 makes a
    // missing value fail, and the tolerance allows for the conversion through db() and back.
    EXPECT_NEAR (provider.getAutomationDrivenValue (volumeId).value_or (0.0f), -10.0f, 1.0e-4f);
    EXPECT_FALSE (provider.getAutomationDrivenValue (ParameterId::fromTrackId ("t9", "x")).has_value());
}

//==============================================================================
struct RecordingGestureInput : IAutomationGestureInput
{
    // Calls are kept as text in order of arrival, so one comparison checks order, id and value.
    // std::to_string prints six decimals, so 0 dB reads 0.000000.
    void beginGesture (const ParameterId& id, float v) override { calls.push_back ("begin " + id.toString().toStdString() + " " + std::to_string (v)); }
    void updateGesture (const ParameterId& id, float v) override { calls.push_back ("update " + id.toString().toStdString() + " " + std::to_string (v)); }
    void endGesture (const ParameterId& id, float v) override { calls.push_back ("end " + id.toString().toStdString() + " " + std::to_string (v)); }

    std::vector<std::string> calls;
};

TEST (UiAutomationGestureAdapter, ABoundControlsGestureReachesTheInputWithTheLastValueAtTheEnd)
{
    RecordingGestureInput input;
    UiAutomationGestureAdapter adapter (input, ParameterId::fromTrackId ("t1", NativeParameterKeys::volume));
    VerticalFader fader;
    fader.setBounds (0, 0, 40, 200);
    // Starts away from 0 dB, so the reset by Alt-click is a real change of value.
    fader.setValue (-12.0f);
    adapter.bind (fader);

    fader.mouseDown (guitest::mouseEvent (fader, {20.0f, 100.0f}, guitest::alt)); // Alt-click: reset to 0 dB
    // The begin already carries the reset value and not the old -12. The end repeats the last
    // value, which the adapter has to remember because its own endGesture takes no argument.
    EXPECT_EQ (input.calls, (std::vector<std::string> {"begin track:t1:native.volume 0.000000",
                                                       "update track:t1:native.volume 0.000000",
                                                       "end track:t1:native.volume 0.000000"}));

    input.calls.clear();
    // The fader stays bound and only the id changes, to one without a parameter key. From here
    // gestures from the fader, as well as direct calls on the adapter, must stop before the input.
    adapter.setParameterId (ParameterId::fromTrackId ("t1", ""));
    fader.setValue (-12.0f);
    fader.mouseDown (guitest::mouseEvent (fader, {20.0f, 100.0f}, guitest::alt));
    RotaryFader knob;
    adapter.bind (knob);
    adapter.beginGesture (0.5f);
    adapter.endGesture();
    EXPECT_TRUE (input.calls.empty());
}
} // namespace automationgestureadapterstest
