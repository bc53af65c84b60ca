/*
 * Sets plain parameter values on tracks, hands the binder their ids as a scope, and checks the
 * outcome on both sides: the state the binder reports and what the section's controls show. Drags
 * are made by calling the pan knob's mouse handlers directly, and the fixture's gesture input
 * records what comes out as text lines, one per begin, update or end. The section has to be
 * attached before a scope or a drag means anything, so the fixture attaches in SetUp and detaches
 * in TearDown. The section's own layout and label drawing are tested without a binder, and the
 * detach test builds its own pair so that it can detach in the middle of a drag.
 */
#include "InspectorFixture.h"

#include "Automation/AutomationManager.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include "Gui/GuiTestSupport.h"

// The parameter binder over a real edit and a real "Volume & pan" section: what is common
// and mixed, what is presented, where gestures go, and what a drag survives.

namespace volumeandpanbindertest
{
using namespace inspectortest;
using Calls = std::vector<std::string>;

class VolumeAndPanBinderTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        section.setBounds (0, 0, 300, 220);
        binder.attach (section);
    }

    // Detaching here, with the section, the edit and the gesture input all still alive, means
    // nothing is left bound when the members are destroyed.
    void TearDown() override { binder.detach(); }

    // Replaces the whole scope, so a second call in the middle of a drag acts like a change of
    // selection.
    void target (std::initializer_list<std::shared_ptr<Track>> tracks) { binder.setTargetScope ({idsOf (tracks), false}); }

    // The binding is empty for a control the scope doesn't offer. Tests that dereference it
    // without a check rely on a scope whose tracks all have that parameter.
    const std::optional<TargetTrackParameterBinding>& bindingOf (VolumeAndPanController::ControlId id)
    {
        return binder.getControlState (id).binding;
    }

    /** Drags the pan knob up from its centre: begin and updates reach the binder. */
    void pressPan()
    {
        auto& knob = section.getPanKnob().knob;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
        // The last argument is the point of the press, which makes this a drag of 20 px upwards
        // and not a new press.
        knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, -20.0f), guitest::left, centre));
    }

    void releasePan()
    {
        auto& knob = section.getPanKnob().knob;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        // Released at the point where the drag stopped, so the release adds no movement of its own
        // and the last dragged value is the one that ends the gesture.
        knob.mouseUp (guitest::mouseEvent (knob, centre.translated (0.0f, -20.0f), guitest::none, centre));
    }

    VolumeAndPan section;
    // Declared after the section so that it is destroyed first; the edit and the gestures belong
    // to the base class and outlive both.
    InspectorMultiTargetParameterBinder binder {edit, gestures};
};

// The second track differs from the first by nothing, by about 0.000001 and by 0.01. Only the last
// is beyond the 0.00001 limit, and a mixed control then reads 0, neither the first track's -6 nor
// an average.
TEST_F (VolumeAndPanBinderTest, ValuesWithin1e5OfTheFirstCountAsOne)
{
    struct Case
    {
        float second;
        bool mixed;
    };
    for (const auto c : {Case {-6.0f, false}, Case {-6.000001f, false}, Case {-5.99f, true}})
    {
        setPlain (a, NativeParameterKeys::volume, -6.0f);
        setPlain (b, NativeParameterKeys::volume, c.second);
        target ({a, b});
        const auto& volume = bindingOf (VolumeAndPanController::mainVolume);
        ASSERT_TRUE (volume.has_value());
        EXPECT_EQ (volume->isMixed, c.mixed) << c.second;
        EXPECT_NEAR (volume->value, c.mixed ? 0.0f : -6.0f, 1.0e-3f) << c.second;
        EXPECT_EQ (section.getMainVolumeControl().isMixed, c.mixed) << c.second;
        EXPECT_NEAR (section.getMainVolumeValue(), c.mixed ? 0.0f : -6.0f, 1.0e-3f) << c.second;
        // Both parameters stay bound even when their values differ; a drag on a mixed control
        // needs them to reach each track.
        EXPECT_EQ (volume->parameterIds.size(), 2u);
    }
}

// Volume needs only the parameter on both tracks. Pan also needs equal channel formats, and width
// needs pan, so removing pan takes width away although both tracks still have it. Removing volume
// from one track hides all three.
TEST_F (VolumeAndPanBinderTest, PanAndWidthOnlyForOneSharedLayoutAndWidthNeverWithoutPan)
{
    struct Case
    {
        const char* what;
        std::function<void (Track&)> prepareSecond;
        bool volume, pan, width;
    };
    const Case cases[] = {
        {"two stereo tracks", [] (Track&) {}, true, true, true},
        {"a stereo and a mono track", [] (Track& t) { t.setFormat (ChannelsFormat::Mono); }, true, false, false},
        {"no width on one target", [this] (Track& t) { edit.removeTrackParameter (t.getId(), NativeParameterKeys::width); }, true, true, false},
        {"no pan on one target", [this] (Track& t) { edit.removeTrackParameter (t.getId(), NativeParameterKeys::pan); }, true, false, false},
        {"no volume on one target", [this] (Track& t) { edit.removeTrackParameter (t.getId(), NativeParameterKeys::volume); }, false, false, false},
    };
    for (const auto& c : cases)
    {
        // New tracks for each case, because a removed parameter or a changed format would
        // otherwise carry over into the next one. The second track is changed before the scope is
        // set, so the binder meets it in its final state.
        const auto first = addStereoTrack ("First");
        const auto second = addStereoTrack ("Second");
        c.prepareSecond (*second);
        target ({first, second});
        EXPECT_EQ (section.getMainVolumeControl().isVisible(), c.volume) << c.what;
        EXPECT_EQ (section.getPanKnob().isVisible(), c.pan) << c.what;
        EXPECT_EQ (section.getWidthKnob().isVisible(), c.width) << c.what;
    }
}

TEST_F (VolumeAndPanBinderTest, ADragOnAMixedPanGoesToEveryTargetAndIsWrittenOverTheSelection)
{
    setPlain (a, NativeParameterKeys::pan, -0.5f);
    setPlain (b, NativeParameterKeys::pan, 0.25f);
    target ({a, b});
    ASSERT_TRUE (bindingOf (VolumeAndPanController::pan)->isMixed);
    // Touch mode and a non-empty range are both in place before the drag, since the write over the
    // selection is expected when the gesture ends.
    edit.getEditState().setAutomationMode (AutomationMode::Touch);
    edit.getEditState().setSelectionRange (48000, 96000);

    pressPan();
    releasePan();

    // Two begins and two ends are the least a drag on two tracks can record; the indexing below
    // depends on it.
    ASSERT_GE (gestures.calls.size(), 4u);
    // The value is the text after the last space of the final line: "end track:X:native.pan 0.6"
    // would give "0.6". Finding the same text on the first track's end line shows that both tracks
    // finish on one value although they started at -0.5 and 0.25.
    const auto value = gestures.calls.back().substr (gestures.calls.back().rfind (' ') + 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The rest of the begin line is left open.
    EXPECT_EQ (gestures.calls.front().rfind ("begin track:" + a->getId().toStdString() + ":native.pan", 0), 0u);
    EXPECT_EQ (gestures.calls[1].rfind ("begin track:" + b->getId().toStdString() + ":native.pan", 0), 0u);
    EXPECT_EQ (gestures.calls[gestures.calls.size() - 2], "end track:" + a->getId().toStdString() + ":native.pan " + value);
    // A single step for both tracks, so one undo takes back the whole drag.
    EXPECT_EQ (undoSteps(), "Write Constant Automation Value To Range");

    // No selection (or an empty one): only the gestures.
    edit.getUndoManager().clearUndoHistory();
    edit.getEditState().setSelectionRange (5000, 5000);
    pressPan();
    releasePan();
    EXPECT_EQ (undoSteps(), "");
}

TEST_F (VolumeAndPanBinderTest, EveryTargetRecordsAtOnePositionWhileTheTransportMovesOn)
{
    target ({a, b});
    edit.getEditState().setAutomationMode (AutomationMode::Latch);
    {
        // Moves the transport between the gesture calls for one track and the next. A binder that
        // read the position anew for each track would record the second one later than the first.
        // The block ends the movement before the points are read.
        plugineditortest::TransportMovingBetweenLanes moving (edit, gestures, 4096);
        pressPan();
        releasePan();
    }

    auto& manager = edit.getAutomationManager();
    const auto first = manager.getPreviewPoints (ParameterId::fromTrackId (a->getId(), NativeParameterKeys::pan));
    const auto second = manager.getPreviewPoints (ParameterId::fromTrackId (b->getId(), NativeParameterKeys::pan));
    // Guards the comparison from passing on two empty lists, and the read of the first point
    // below.
    ASSERT_GE (first.size(), 2u);
    plugineditortest::expectSamePoints (first, second);
    EXPECT_EQ (first[0].sample, 4096);
}

TEST_F (VolumeAndPanBinderTest, AGestureEndsOnTheTargetsItBeganOnWhenTheScopeChanges)
{
    target ({a, b});
    pressPan();
    target ({c}); // the selection moves under the drag
    // Cleared after the scope change and before the release, so the two lines counted below can
    // only come from the release. An end sent by the scope change itself would be wiped here and
    // leave the count short.
    gestures.calls.clear();
    releasePan();

    ASSERT_EQ (gestures.calls.size(), 2u);
    EXPECT_EQ (gestures.calls[0].rfind ("end track:" + a->getId().toStdString(), 0), 0u);
    EXPECT_EQ (gestures.calls[1].rfind ("end track:" + b->getId().toStdString(), 0), 0u);
}

TEST_F (VolumeAndPanBinderTest, AMixedStateChangeDuringADragLeavesTheDraggedKnobAlone)
{
    setPlain (a, NativeParameterKeys::pan, -0.5f);
    setPlain (b, NativeParameterKeys::pan, 0.25f);
    target ({a, b});
    pressPan();
    const auto dragged = section.getPanValue();
    // A mixed pan starts at 0, so any other value proves that the drag moved the knob.
    ASSERT_NE (dragged, 0.0f);

    setPlain (b, NativeParameterKeys::pan, -0.5f); // no longer mixed: the presentation is re-applied
    binder.tick();
    EXPECT_FALSE (section.getPanKnob().isMixed);
    // Compared exactly: re-applying the presentation must clear the mixed mark without touching
    // the value under the pointer. The gesture input only records, so the tracks themselves still
    // hold -0.5, which is what the knob returns to after the release.
    EXPECT_EQ (section.getPanValue(), dragged);

    releasePan();
    binder.tick();
    EXPECT_NEAR (section.getPanValue(), -0.5f, 1.0e-5f); // the common value once released
}

TEST_F (VolumeAndPanBinderTest, TicksFollowAutomationButNotUnderADrag)
{
    target ({a});
    setPlain (a, NativeParameterKeys::volume, -12.0f);
    binder.tick();
    EXPECT_NEAR (section.getMainVolumeValue(), -12.0f, 1.0e-3f);
    EXPECT_FALSE (bindingOf (VolumeAndPanController::mainVolume)->isMixed);

    pressPan();
    // Changed behind the drag, as automation would do; the tick must not pull the held knob to
    // 0.9.
    setPlain (a, NativeParameterKeys::pan, 0.9f);
    binder.tick();
    EXPECT_NE (section.getPanValue(), 0.9f);
    releasePan();
}

TEST (VolumeAndPanSection, LaysOutAt300PxAndRegistersItsControls)
{
    VolumeAndPan section;
    section.setBounds (0, 0, 300, 220);
    // The container is narrower than the section by its margins. If 300 px of section left 284 px
    // of container, this would ask for 316 px and the container would come out at 300.
    section.setBounds (0, 0, 300 + (300 - section.getContainerBounds().getWidth()), 220); // a 300 px container
    ASSERT_EQ (section.getContainerBounds().getWidth(), 300);
    EXPECT_EQ (section.getPreferredHeight(), 220);
    EXPECT_EQ (section.getController().getRegisteredControls(),
               (std::vector<VolumeAndPanController::RegisteredControl> {{VolumeAndPanController::mainVolume, "native.volume"},
                                                                         {VolumeAndPanController::pan, "native.pan"},
                                                                         {VolumeAndPanController::width, "native.width"}}));

    VolumeAndPan::ControlPresentation shown;
    shown.visible = true;
    section.setPresentation ({shown, shown, shown});
    const auto x = section.getContainerBounds().getX();
    EXPECT_EQ (section.getMainVolumeControl().getWidth(), 71);
    EXPECT_EQ (section.getPanKnob().getX(), x + 33);
    EXPECT_EQ (section.getWidthKnob().getX(), x + 122);

    section.setPresentation ({shown, shown, std::nullopt});
    // With a 300 px container the inner width is 284. A quarter of it, 71, goes to the fader, and
    // 284 - 71 - 8 leaves 205 for the knobs. Pan alone is centred there, at 102 - 24 = 78 from the
    // container's edge instead of the 33 it has beside width.
    const auto innerW = section.getContainerBounds().getWidth() - 16;
    const auto knobArea = std::min (innerW - innerW / 4 - 8, innerW);
    EXPECT_EQ (section.getPanKnob().getX(), x + knobArea / 2 - 24);

    section.setPanValue (0.5f);
    section.clearPresentation();
    EXPECT_FALSE (section.getMainVolumeControl().isVisible());
    EXPECT_FALSE (section.getPanKnob().isVisible());
    // Clearing also puts the values back to their neutral settings, so the 0.5 set above must not
    // survive.
    EXPECT_EQ (section.getPanValue(), 0.0f);
    EXPECT_EQ (section.getWidthValue(), 1.0f);

    section.getController().setGestureCallbacks ((VolumeAndPanController::ControlId) 3, {}); // nothing
}
// At the side panel's narrowest the fader's strip is narrower than "Main Volume": the name
// is narrowed to fit inside the strip instead of being cut at both ends.
TEST (VolumeAndPanSection, ControlNamesStayInsideANarrowStrip)
{
    for (const auto* name : {"Main Volume", "Reverb", "Pan"})
    {
        // The image starts fully transparent, so any pixel with some alpha later on was drawn by
        // the label.
        juce::Image image (juce::Image::ARGB, 48, 16, true);
        {
            juce::Graphics g (image);
            inspector::drawControlLabel (g, {0, 0, 48, 16}, name, false, 40);
        }
        // Columns are scanned from left to right, so these end as the outermost columns with ink.
        // Both stay -1 if nothing was drawn.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                }
        SCOPED_TRACE (name);
        ASSERT_GE (first, 0) << "nothing drawn";
        EXPECT_GT (first, 0) << "cut at the left edge";
        EXPECT_LT (last, image.getWidth() - 1) << "cut at the right edge";
        // Perfect centring makes the two columns add up to 47, as 4 and 43 do. Moving the text by
        // one pixel changes the sum by 2, so the limit allows a shift of one pixel.
        EXPECT_LE (std::abs ((first + last) - (image.getWidth() - 1)), 2) << "centred";
    }
}
} // namespace volumeandpanbindertest

namespace volumeandpanbinderdetachtest
{
using namespace inspectortest;

// The mode and the range are the ones under which a normal release writes over the selection. The
// empty undo history therefore shows that a detach ends the gesture on both tracks without taking
// that path.
TEST_F (InspectorFixture, DetachingMidGestureEndsItAndWritesNothing)
{
    VolumeAndPan section;
    section.setBounds (0, 0, 300, 220);
    InspectorMultiTargetParameterBinder binder (edit, gestures);
    binder.attach (section);
    binder.setTargetScope ({idsOf ({a, b}), false});
    edit.getEditState().setAutomationMode (AutomationMode::Touch);
    edit.getEditState().setSelectionRange (0, 48000);

    auto& knob = section.getPanKnob().knob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
    knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, -20.0f), guitest::left, centre));
    // No mouse-up follows, so whatever is recorded from here on comes from the detach alone.
    gestures.calls.clear();
    binder.detach();

    ASSERT_EQ (gestures.calls.size(), 2u);
    EXPECT_EQ (gestures.calls[0].rfind ("end track:" + a->getId().toStdString(), 0), 0u);
    EXPECT_EQ (undoSteps(), "");
}
} // namespace volumeandpanbinderdetachtest
