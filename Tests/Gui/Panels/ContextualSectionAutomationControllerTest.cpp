/*
 * Checks which track the volume and pan controls read from and write to as the selection changes.
 * Values written into the edit reach the section through the value adapter and the controller's
 * bindings; a drag on the pan knob goes the other way, through the controller into the recorder of
 * gesture calls. Neither direction works until a test attaches the section's controller, which the
 * fixture leaves to the tests. Recorded calls are told apart by the track id in their text.
 */
#include "Inspector/InspectorFixture.h"

#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"
#include "Gui/Panels/ContextualSectionAutomationController.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include "Gui/GuiTestSupport.h"

// The side panel's automation controller over a real edit and a real "Volume & pan"
// section: detached as the application keeps it, and attached.

namespace contextualsectionautomationtest
{
using namespace inspectortest;

class ContextualSectionAutomationControllerTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        section.setBounds (0, 0, 300, 220);
        // Shown as the inspector shows a stereo track, so that the knob can be dragged.
        VolumeAndPan::ControlPresentation volume {"Main Volume", {}, true, false};
        VolumeAndPan::ControlPresentation pan {"Pan", {}, true, false};
        // Pan runs linearly from -1 to 1, so the 0.25 written below is a position inside the
        // range.
        pan.knobConfig.domain = rotary_value_mapper::ValueDomain::linear;
        pan.knobConfig.range = {-1.0f, 1.0f};
        pan.knobConfig.zeroText = juce::String ("C");
        section.setPresentation ({volume, pan, std::nullopt});
        // The two volumes differ so that the number shown tells which track the controller is
        // reading.
        setPlain (a, NativeParameterKeys::volume, -6.0f);
        setPlain (a, NativeParameterKeys::pan, 0.25f);
        setPlain (b, NativeParameterKeys::volume, -12.0f);
    }

    // Presses at the knob's centre and moves once, leaving the button down, so the gesture stays
    // open until releasePan. Screen y grows downwards: 20 pixels up is a translation by -20.
    void dragPan (float pixelsUp = 20.0f)
    {
        auto& knob = section.getPanKnob().knob;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
        knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, -pixelsUp), guitest::left, centre));
    }

    void releasePan()
    {
        auto& knob = section.getPanKnob().knob;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseUp (guitest::mouseEvent (knob, centre, guitest::none, centre));
    }

    // Counts calls of whatever kind whose text contains the track's id, so a drag with one move
    // gives 3. The substring match relies on no id being part of another.
    size_t callsFor (const std::shared_ptr<Track>& track) const
    {
        const auto id = track->getId().toStdString();
        return (size_t) std::count_if (gestures.calls.begin(), gestures.calls.end(),
                                        [&] (const std::string& call) { return call.find (id) != std::string::npos; });
    }

    EditAutomationValueProviderAdapter values {edit};
    VolumeAndPan section;
    // Declared last so that it is destroyed before the section and the values it works with.
    ContextualSectionAutomationController controller {edit, selection, gestures, values};
};

TEST_F (ContextualSectionAutomationControllerTest, DetachedItDrivesNothingWhateverTheSelection)
{
    selection.setSelection ({a->getId()});
    EXPECT_FALSE (controller.isTimerRunning());
    EXPECT_TRUE (controller.getBindings().empty());
    // The edit already holds -6 for the selected track; the section still shows 0 because nothing
    // was pushed to it.
    EXPECT_FLOAT_EQ (section.getMainVolumeValue(), 0.0f);
    dragPan();
    releasePan();
    EXPECT_TRUE (gestures.calls.empty());
    EXPECT_EQ (&controller.getGestureInput(), &gestures) << "what the inspector builds its binders with";
}

TEST_F (ContextualSectionAutomationControllerTest, AttachedItFollowsASingleTargetOnly)
{
    controller.attachVolumeAndPanController (section.getController());
    EXPECT_TRUE (controller.isTimerRunning());
    // An ASSERT, because binding 0 is indexed further down and an empty list has no such element.
    ASSERT_EQ (controller.getBindings().size(), 3u);

    struct Case
    {
        const char* what;
        std::vector<juce::String> selected;
        size_t ids;
        float shownVolume;
    };
    // The rows share one controller and depend on their order: with two tracks or none selected,
    // the volume keeps what the row before showed.
    const Case cases[] = {
        {"one track", {a->getId()}, 1, -6.0f},
        {"two tracks", {a->getId(), b->getId()}, 0, -6.0f}, // nothing pushed: the last value stays
        {"the other one", {b->getId()}, 1, -12.0f},
        {"none", {}, 0, -12.0f},
    };
    for (const auto& c : cases)
    {
        selection.setSelection (c.selected);
        for (const auto& binding : controller.getBindings())
            EXPECT_EQ (binding.parameterIds.size(), c.ids) << c.what << " " << binding.parameterKey;
        EXPECT_NEAR (section.getMainVolumeValue(), c.shownVolume, 1.0e-3f) << c.what;
    }

    gestures.calls.clear();
    selection.setSelection ({a->getId(), b->getId()});
    dragPan();
    releasePan();
    EXPECT_TRUE (gestures.calls.empty()) << "several targets: no gesture";

    // A track id provider replaces the selection.
    controller.setTrackIdProvider ([this] { return std::vector<juce::String> {c->getId()}; });
    EXPECT_EQ (controller.getBindings()[0].parameterIds.front().ownerId, c->getId());
    // Two tracks are still selected, so dropping the provider brings back several targets and the
    // ids empty again.
    controller.clearTrackIdProvider();
    EXPECT_TRUE (controller.getBindings()[0].parameterIds.empty());
}

TEST_F (ContextualSectionAutomationControllerTest, AGestureGoesToTheTargetItBeganOnEvenWhenTheSelectionMoves)
{
    controller.attachVolumeAndPanController (section.getController());
    selection.setSelection ({a->getId()});
    dragPan();
    const float dragged = section.getPanValue();
    ASSERT_NE (dragged, 0.25f) << "the drag moved the knob";

    selection.setSelection ({b->getId()});
    // Pushes by hand instead of waiting for the timer. The selection is on the other track now,
    // and its value must not overwrite a knob in mid-drag.
    controller.pushCurrentValueToUi();
    EXPECT_FLOAT_EQ (section.getPanValue(), dragged) << "the dragged knob is left alone";
    releasePan();

    EXPECT_EQ (callsFor (a), 3u) << "begin, update and end on A";
    EXPECT_EQ (callsFor (b), 0u);
    // rfind from position 0 can match at the very start alone, so this tests for the prefix "end
    // ".
    EXPECT_EQ (gestures.calls.back().rfind ("end ", 0), 0u);
}

TEST_F (ContextualSectionAutomationControllerTest, DetachEndsARunningGestureAndRemovesTheCallbacks)
{
    controller.attachVolumeAndPanController (section.getController());
    selection.setSelection ({a->getId()});
    dragPan();
    controller.detachVolumeAndPanController();
    EXPECT_EQ (callsFor (a), 3u) << "the end came with the detach";
    EXPECT_FALSE (controller.isTimerRunning());
    for (const auto& binding : controller.getBindings())
        EXPECT_TRUE (binding.parameterIds.empty());

    // This release belongs to a gesture that has already ended, and the drag after it is a whole
    // new one; a leftover callback would raise the count above 3.
    releasePan();
    dragPan();
    releasePan();
    EXPECT_EQ (callsFor (a), 3u) << "no callbacks any more";
}
} // namespace contextualsectionautomationtest
