#include "AuxBusFixture.h"

#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyController.h"
#include "Platform/ViewModifiers.h"

// The family controller over a real edit with three aux bus tracks, driving a real family
// component; and the component's own layout and clicks.

namespace auxbusfamilycontrollertest
{
using namespace auxbustest;
using Kind = AuxBusFamilyController::ControlKind;

class AuxBusFamilyControllerTest : public AuxBusFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the family is made in the edit it prepares. The bounds
        // matter too: pressAndDrag aims at the centre of a knob, which has no area until the
        // component is laid out.
        AuxBusFixture::SetUp();
        family = makeFamily ("Reverb");
        component.setBounds (0, 0, 200, 170);
        controllerOwner = std::make_unique<AuxBusFamilyController> (edit, buses(), gestures, values, family);
        controllerOwner->attach (component);
    }

    void TearDown() override { controllerOwner.reset(); }

    /** Presses the knob at its centre and drags it 20 px up: a begin and an update. */
    static void pressAndDrag (RotaryFader& knob)
    {
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
        knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, -20.0f), guitest::left, centre));
    }

    static void release (RotaryFader& knob)
    {
        // Lets go where pressAndDrag stopped, 20 px above the centre, so that the release adds no
        // movement of its own.
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseUp (guitest::mouseEvent (knob, centre.translated (0.0f, -20.0f), guitest::none, centre));
    }

    // One line per track in the family's order: phase, id text and the value with three decimals,
    // so a value of 0.25 ends the line as 0.250. The tracks are those the family has now, so a
    // test that adds a track must build its list before that.
    std::vector<std::string> expectedCalls (const char* what, const juce::String& key, float v)
    {
        std::vector<std::string> calls;
        for (const auto& id : trackIdsOf (family))
            calls.push_back (std::string (what) + " " + idText (id, key).toStdString() + " " +
                             juce::String (v, 3).toStdString());
        return calls;
    }

    static void append (std::vector<std::string>& to, const std::vector<std::string>& more)
    {
        to.insert (to.end(), more.begin(), more.end());
    }

    AuxBusFamily family;
    AuxBusFamilyComponent component {&edit};
    std::unique_ptr<AuxBusFamilyController> controllerOwner;
    // Valid from SetUp until TearDown resets the owner.
    AuxBusFamilyController& controller() { return *controllerOwner; }
};

TEST_F (AuxBusFamilyControllerTest, AGestureGoesToEveryTrackOfTheFamilyAndEndsWithItsLastValue)
{
    ASSERT_EQ (trackIdsOf (family).size(), 3u);
    EXPECT_EQ (component.getTitle(), "Reverb");
    for (auto kind : {Kind::Volume, Kind::Pan, Kind::Width})
        EXPECT_EQ (controller().getBinding (kind).parameterIds.size(), 3u) << (int) kind;

    auto& knob = component.getPanKnob().getFader();
    pressAndDrag (knob);
    const float dragged = knob.getValue();
    // Without a real movement the update and end lines could not be told from the start value, and
    // the comparison below would prove little.
    ASSERT_NE (dragged, 0.0f);
    release (knob);

    std::vector<std::string> expected;
    // The order is by phase and not by track: three begins, three updates, three ends. The begin
    // carries the pan before the drag, 0, and the end repeats the value of the last update.
    append (expected, expectedCalls ("begin", NativeParameterKeys::pan, 0.0f));
    append (expected, expectedCalls ("update", NativeParameterKeys::pan, dragged));
    append (expected, expectedCalls ("end", NativeParameterKeys::pan, dragged));
    EXPECT_EQ (gestures.calls, expected);
}

TEST_F (AuxBusFamilyControllerTest, KnobsShowTheFirstTracksValueWithThePanCentreAsC)
{
    const auto first = trackIdsOf (family).front();
    struct Case
    {
        float pan;
        const char* shown;
    };
    // The pan is shown times 100 as a whole number: 0.25 gives 25 and -0.5 gives -50, with the
    // sign kept. Only the centre has a letter.
    for (const auto c : {Case {0.0f, "C"}, Case {0.25f, "25"}, Case {-0.5f, "-50"}})
    {
        values.values[idText (first, NativeParameterKeys::pan)] = c.pan;
        // The other tracks' values are not read for the display.
        values.values[idText (trackIdsOf (family)[1], NativeParameterKeys::pan)] = 0.9f;
        // The 0.9 on the second track would show as 90 if the display took any track but the
        // first, or an average.
        controller().pushCurrentValuesToUi();
        EXPECT_EQ (component.getPanKnob().getFader().formatValueTokenText(), c.shown) << c.pan;
    }
    values.values[idText (first, NativeParameterKeys::width)] = 1.0f;
    values.values[idText (first, NativeParameterKeys::volume)] = -12.0f;
    controller().pushCurrentValuesToUi();
    EXPECT_EQ (component.getWidthKnob().getFader().formatValueTokenText(), "100");
    EXPECT_FLOAT_EQ (component.getVolumeValue(), -12.0f);
}

TEST_F (AuxBusFamilyControllerTest, TheDraggedControlIsNotOverwrittenAndJumpsToTheDrivenValueAtTheEnd)
{
    const auto first = trackIdsOf (family).front();
    auto& knob = component.getPanKnob().getFader();
    pressAndDrag (knob);
    // Read before the release, because letting go moves the knob to the driven value.
    const float dragged = knob.getValue();

    // Both numbers differ from what the knobs show. The pan is under the hand and must ignore its
    // number, while the width is free and must take it.
    values.values[idText (first, NativeParameterKeys::pan)] = 0.75f;
    values.values[idText (first, NativeParameterKeys::width)] = 0.5f;
    controller().pushCurrentValuesToUi(); // what the 30 Hz tick does
    EXPECT_FLOAT_EQ (knob.getValue(), dragged) << "the dragged knob stays under the hand";
    EXPECT_FLOAT_EQ (component.getWidthValue(), 0.5f) << "the others follow automation";

    release (knob);
    // There is no push between the release and this check, so the end of the gesture itself has to
    // fetch the value.
    EXPECT_FLOAT_EQ (knob.getValue(), 0.75f) << "at once, without waiting for a tick";
}

TEST_F (AuxBusFamilyControllerTest, EndingActiveGesturesSendsTheEndWithTheLastValueOnce)
{
    auto& knob = component.getPanKnob().getFader();
    pressAndDrag (knob);
    const float dragged = knob.getValue();
    // Drops the begin and update lines, so that the list then holds just what endActiveGestures
    // sends.
    gestures.calls.clear();

    controller().endActiveGestures();
    EXPECT_EQ (gestures.calls, expectedCalls ("end", NativeParameterKeys::pan, dragged));
    // The first call has already closed the gesture although the mouse button was never released.
    // A second call finds nothing active and the count stays at the three ends.
    controller().endActiveGestures();
    EXPECT_EQ (gestures.calls.size(), 3u) << "nothing ends twice";
}

TEST_F (AuxBusFamilyControllerTest, ARebindingMidGestureKeepsTheGestureOnTheTracksItBeganOn)
{
    auto& knob = component.getPanKnob().getFader();
    pressAndDrag (knob);
    const float dragged = knob.getValue();
    // Built while the family still has three tracks. After the fourth is added, expectedCalls
    // would list an end for a track that never had a begin.
    const auto began = expectedCalls ("end", NativeParameterKeys::pan, dragged);

    // A new group folder gets the family's fourth track meanwhile.
    ASSERT_EQ (buses().ensureProvisionedForGroupFolder (edittest::groupFolder (edit, "AMB")).createdTracks.size(), 1u);
    ASSERT_EQ (trackIdsOf (family).size(), 4u);
    // The binding now lists four parameters, but the running gesture keeps its own three targets.
    // If the end followed the new binding, the fourth track would get an end without a begin.
    controller().refreshBinding();
    EXPECT_EQ (controller().getBinding (Kind::Pan).parameterIds.size(), 4u);
    EXPECT_TRUE (controller().getBinding (Kind::Pan).gestureActive) << "the knob stays protected";

    gestures.calls.clear();
    release (knob);
    // The count and the search together mean exactly these three lines, in whatever order they
    // come.
    EXPECT_EQ (gestures.calls.size(), 3u) << "ended where it began";
    for (const auto& call : began)
        EXPECT_NE (std::find (gestures.calls.begin(), gestures.calls.end(), call), gestures.calls.end()) << call;
}

TEST_F (AuxBusFamilyControllerTest, AFamilyWithoutTracksSendsNothing)
{
    Edit bare; // no group folder: no concrete track
    ASSERT_TRUE (bare.getAuxBuses().createFamily ("Delay"));
    AuxBusFamilyComponent lonely (&bare);
    lonely.setBounds (0, 0, 200, 170);
    // The controller shares the recording sink with the fixture's own controller. That one's knobs
    // are not touched here, so any line in the sink would come from this family.
    AuxBusFamilyController lonelyController (bare, bare.getAuxBuses(), gestures, values,
                                             bare.getAuxBuses().getFamilies().front());
    lonelyController.attach (lonely);
    pressAndDrag (lonely.getPanKnob().getFader());
    release (lonely.getPanKnob().getFader());
    EXPECT_TRUE (gestures.calls.empty());
    // Detached while the component is still alive; both are locals that go at the end of the test.
    lonelyController.detach();
}

//==============================================================================
TEST_F (AuxBusFamilyControllerTest, ComponentLayoutWithAnEmptyInsertList)
{
    // 200 x 170: container (4, 24, 192, 142), d = 126; right column 92, left 108, list 100
    // wide and 36 high (the "+" alone); the knobs centred in the room below it.
    EXPECT_EQ (component.getPreferredHeight(), 170);
    EXPECT_EQ (AuxBusFamilyComponent::getPreferredMinWidth(), 160);
    EXPECT_EQ (component.getInsertChainList().getBounds(), juce::Rectangle<int> (12, 32, 100, 36));
    // The list ends at 24 + 8 + 36 = 68 and 8 px of gap follow, which makes 76. Of the 126 px, 126
    // - 36 - 8 - 70 = 12 are left over and half goes above the knobs, so they start at 82.
    const int knobY = 24 + 8 + 36 + 8 + (126 - 36 - 8 - 70) / 2;
    EXPECT_EQ (component.getPanKnob().getBounds(), juce::Rectangle<int> (4 + 8 + 10, knobY, 30, 70));
    // The 100 px under the list are two cells of 50 px. A 30 px knob is centred in its cell with
    // 10 px on either side, which puts the knobs at x 22 and 72.
    EXPECT_EQ (component.getWidthKnob().getBounds(), juce::Rectangle<int> (4 + 8 + 50 + 10, knobY, 30, 70));
    // It starts at x 120 and ends at 196, the container's right edge. Its top at 12 lies above the
    // container's top at 24, and its bottom at 158 is 8 px short of the container's.
    EXPECT_EQ (component.getVolumeFader().getBounds(), juce::Rectangle<int> (12 + 108, 12, 76, 146));
}

TEST_F (AuxBusFamilyControllerTest, ClicksAskForTheMenuWithTheRightButtonOrSuperAndForARenameOnTheTitle)
{
    int menus = 0, renames = 0;
    juce::Rectangle<int> renameBounds;
    component.onContextMenuRequested = [&] (const juce::Rectangle<int>&) { ++menus; };
    component.onTitleClicked = [&] (const juce::Rectangle<int>& r)
    {
        ++renames;
        renameBounds = r;
    };
    auto& fader = component.getVolumeFader().getFader();
    const auto onFader = fader.getLocalBounds().getCentre().toFloat();
    const auto onTitle = component.getTitleBounds().getCentre().toFloat();

    // The two numbers at the end are the requests expected from that one click. The counters are
    // set back to zero before each case.
    struct Case
    {
        const char* what;
        juce::Component* target;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        bool superHeld;
        int menus, renames;
    };
    const Case cases[] = {
        {"right click on the volume fader", &fader, onFader, guitest::right, false, 1, 0},
        {"Super-click on the fader", &fader, onFader, guitest::left, true, 1, 0},
        {"Ctrl-click on the fader", &fader, onFader, guitest::command, false, 0, 0},
        {"left click on the title", &component, onTitle, guitest::left, false, 0, 1},
        {"right click on the title", &component, onTitle, guitest::right, false, 1, 0},
        {"left click elsewhere", &component, {100.0f, 160.0f}, guitest::left, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        menus = renames = 0;
        platform::ViewModifiers held;
        // Super arrives as the control flag of the platform's own modifiers, separate from the
        // modifiers in the mouse event. That is why a click with the command modifier alone opens
        // no menu.
        held.control = c.superHeld;
        // Lasts for one pass of the loop, so a held Super does not leak into the next case.
        const platform::ViewModifiers::ScopedCurrentOverride override (held);
        // What the component hears of a click, on itself or as its faders' listener.
        component.mouseUp (guitest::mouseEvent (*c.target, c.at, c.mods));
        EXPECT_EQ (menus, c.menus) << c.what;
        EXPECT_EQ (renames, c.renames) << c.what;
    }
    // Only the left click on the title writes these bounds. They have to be in screen coordinates,
    // ready to anchor a call-out.
    EXPECT_EQ (renameBounds, component.getTitleBoundsOnScreen());
}
} // namespace auxbusfamilycontrollertest
