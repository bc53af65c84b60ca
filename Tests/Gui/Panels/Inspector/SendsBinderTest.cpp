/*
 * Tests the binder that joins the sends of several tracks into rows of knobs. A test adds sends,
 * sets a target scope and reads the binder's rows and the section's knobs. Sends are paired by
 * their position on each track, not by destination, and a row exists only where each target has a
 * readable send at that position. Turning a knob goes the other way, through the recorded gestures
 * and, with a time range selected, into the automation of all paired sends. The last test paints
 * the section together with volume and pan.
 */
#include "InspectorFixture.h"

#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"
#include "Gui/Panels/Inspector/InspectorMultiTargetSendBinder.h"
#include "Gui/Panels/Inspector/SendsComponent.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include "Gui/GuiTestSupport.h"

// The send binder over a real edit and a real "Sends" section: slot pairing, labels,
// heights, gestures and the write over the selection.

namespace sendsbindertest
{
using namespace inspectortest;

class SendsBinderTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        section.setBounds (0, 0, 300, 300);
        binder.attach (section);
    }

    // The binder lets go of the section while both still exist.
    void TearDown() override { binder.detach(); }

    void target (std::initializer_list<std::shared_ptr<Track>> tracks) { binder.setTargetScope ({idsOf (tracks), false}); }

    std::vector<juce::String> labels()
    {
        std::vector<juce::String> result;
        for (const auto& row : binder.getRows())
            result.push_back (row.label);
        return result;
    }

    SendsComponent section;
    InspectorMultiTargetSendBinder binder {edit, gestures};
};

TEST_F (SendsBinderTest, SendsArePairedBySlotAndLabelledByDestination)
{
    addSend (a, x);
    addSend (a, y);
    addSend (b, x);
    target ({a, b});
    // A has two sends and B has one, so only the first slot can be paired. Both lead to X there,
    // and the row takes that name.
    EXPECT_EQ (labels(), (std::vector<juce::String> {"X"}));
    EXPECT_EQ (section.getNumKnobs(), 1);

    addSend (b, y); // A: X, Y; C: Y, X
    addSend (c, y);
    addSend (c, x);
    target ({a, c});
    // At each position A and C lead to different tracks, so no destination fits both and the row
    // is named by its number, counted from 1.
    EXPECT_EQ (labels(), (std::vector<juce::String> {"Send 1", "Send 2"}));
    // One row holds one parameter for each target, in target order: A's send to X, then C's send
    // to Y.
    const auto& slot0 = binder.getRows()[0].binding.parameterIds;
    ASSERT_EQ (slot0.size(), 2u);
    EXPECT_EQ (slot0[0].key, NativeParameterKeys::sendVolume (x->getId()));
    EXPECT_EQ (slot0[1].key, NativeParameterKeys::sendVolume (y->getId()));

    target ({a}); // a single target: every send, by its own destination, never mixed
    EXPECT_EQ (labels(), (std::vector<juce::String> {"X", "Y"}));
    for (const auto& row : binder.getRows())
        EXPECT_FALSE (row.binding.isMixed);
}

TEST_F (SendsBinderTest, MixedLevelsShowTheDefaultAndTheDot)
{
    addSend (a, x);
    addSend (b, x);
    setPlain (a, NativeParameterKeys::sendVolume (x->getId()), -6.0f);
    setPlain (b, NativeParameterKeys::sendVolume (x->getId()), -3.0f);
    target ({a, b});
    ASSERT_EQ (section.getNumKnobs(), 1);
    EXPECT_TRUE (section.getKnob (0).isMixed);
    // The parameter's default when mixed: a send level's is silence.
    EXPECT_EQ (section.getKnob (0).knob.getValue(), binder.getRows()[0].binding.defaultValue);
    EXPECT_EQ (binder.getRows()[0].binding.value, binder.getRows()[0].binding.defaultValue);

    setPlain (b, NativeParameterKeys::sendVolume (x->getId()), -6.0f);
    // The binder is polled for new values. No message loop runs here, so the test makes the pass
    // itself.
    binder.tick();
    EXPECT_FALSE (section.getKnob (0).isMixed);
    EXPECT_NEAR (section.getKnob (0).knob.getValue(), -6.0f, 1.0e-3f);
}

TEST_F (SendsBinderTest, NoRowsWithoutSendsOrWithAMissingTrackAndHeightsByRows)
{
    addSend (a, x);
    target ({a, b});
    // B has no sends, so there is no slot that both targets share.
    EXPECT_TRUE (binder.getRows().empty());
    EXPECT_EQ (section.getPreferredHeight(), 44);
    // One id without a track empties the rows, although A alone would have one.
    binder.setTargetScope ({{a->getId(), "gone"}, false});
    EXPECT_TRUE (binder.getRows().empty());

    struct Case
    {
        int rows, height;
    };
    // At 300 px there are three columns, and the height is 36 px plus 84 for each row of knobs.
    // Four sends need two rows, so 36 + 168 = 204, and seven need three, so 36 + 252 = 288.
    for (const auto c : {Case {1, 120}, Case {3, 120}, Case {4, 204}, Case {6, 204}, Case {7, 288}, Case {9, 288}})
    {
        SendsComponent::Presentation p;
        p.rows.resize ((size_t) c.rows);
        section.setPresentation (p);
        EXPECT_EQ (section.getPreferredHeight(), c.height) << c.rows;
    }

    // Narrower, fewer columns: each knob keeps its whole 64 px cell (24 px of margins, 8
    // between cells). Three rows at 110 px (the side panel at 1440 x 900) take three rows.
    struct WidthCase
    {
        int width, columns, height;
    };
    SendsComponent::Presentation three;
    three.rows.resize (3);
    section.setPresentation (three);
    // The widths sit on both sides of each limit. Three columns need 24 + 3 * 64 + 2 * 8 = 232 px
    // and two need 24 + 2 * 64 + 8 = 160. Below that one column remains, however narrow the
    // section is.
    for (const auto c : {WidthCase {300, 3, 120}, WidthCase {232, 3, 120}, WidthCase {231, 2, 204},
                         WidthCase {160, 2, 204}, WidthCase {159, 1, 288}, WidthCase {110, 1, 288}, WidthCase {40, 1, 288}})
    {
        SCOPED_TRACE (c.width);
        EXPECT_EQ (SendsComponent::getColumnCountForWidth (c.width), c.columns);
        EXPECT_EQ (section.getPreferredHeightForWidth (c.width), c.height);
        section.setSize (c.width, c.height);
        EXPECT_EQ (section.getKnob (1).getY() == section.getKnob (0).getY(), c.columns > 1);
        // 24 + 64 = 88 px is the narrowest width that holds a whole cell, so the 40 px case is
        // left out.
        if (c.width >= 88)
            EXPECT_GE (section.getKnob (0).getWidth(), SendsComponent::knobCellWidth);
    }
}

TEST_F (SendsBinderTest, ASlotThatCannotBeReadIsSkippedAndTheOthersKeepTheirNumbers)
{
    const auto q = edittest::addTrack (edit, TrackType::Aux, "Q", edittest::groupFolder (edit));
    addSend (a, x);
    a->addSend (Send::create (q, {})); // a send whose level is not automatable: slot 1 cannot be read
    addSend (a, y);
    addSend (b, y);
    addSend (b, y);
    addSend (b, x);
    target ({a, b});

    // A sends to X, Q, Y and B to Y, Y, X. The middle slot falls out because of Q, and the last
    // keeps index 2 and the name "Send 3", so a row still points at the right send on each track.
    ASSERT_EQ (binder.getRows().size(), 2u);
    EXPECT_EQ (binder.getRows()[0].sendIndex, 0);
    EXPECT_EQ (binder.getRows()[1].sendIndex, 2);
    EXPECT_EQ (labels(), (std::vector<juce::String> {"Send 1", "Send 3"}));

    // A deleted destination takes its sends with it: the slots close up.
    deleteTrack (x);
    target ({a});
    // A is left with Q and Y. Q still cannot be read, so one row remains, named by its destination
    // because there is only one target.
    EXPECT_EQ (labels(), (std::vector<juce::String> {"Y"}));
}

TEST_F (SendsBinderTest, TurningAKnobWritesEveryPairedSendOverTheSelection)
{
    addSend (a, x);
    addSend (b, x);
    target ({a, b});
    edit.getEditState().setAutomationMode (AutomationMode::Touch);
    // The written range. Touch mode and this range are both set before the knob is used, as the
    // write depends on them.
    edit.getEditState().setSelectionRange (0, 48000);

    auto& knob = section.getKnob (0).knob;
    knob.setValue (-12.0f);
    knob.mouseDown (guitest::mouseEvent (knob, knob.getLocalBounds().getCentre().toFloat(), guitest::alt)); // reset: a whole gesture
    // Three calls for each of the two paired sends. The undo history below has a single entry, so
    // one undo takes back the write on both tracks.
    EXPECT_EQ (gestures.calls.size(), 6u);
    EXPECT_EQ (undoSteps(), "Write Constant Automation Value To Range");

    // Without a selection only the gestures.
    edit.getUndoManager().clearUndoHistory();
    edit.getEditState().clearSelectionRange();
    knob.mouseDown (guitest::mouseEvent (knob, knob.getLocalBounds().getCentre().toFloat(), guitest::alt));
    EXPECT_EQ (undoSteps(), "");
}

TEST_F (SendsBinderTest, AGestureEndsOnTheSendsItBeganOnWhenTheRowsChange)
{
    addSend (a, x);
    addSend (b, x);
    addSend (c, y);
    target ({a, b});
    auto& knob = section.getKnob (0).knob;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    knob.mouseDown (guitest::mouseEvent (knob, centre, guitest::left));
    // A drag of 10 px upwards, left unfinished, so the gesture is still open on A and B when the
    // rows change.
    knob.mouseDrag (guitest::mouseEvent (knob, centre.translated (0.0f, -10.0f), guitest::left, centre));
    target ({c}); // the row at this position now stands for C's send
    // Drops the calls made by the press and the drag, so that only those of the release are
    // counted.
    gestures.calls.clear();
    knob.mouseUp (guitest::mouseEvent (knob, centre.translated (0.0f, -10.0f), guitest::none, centre));
    ASSERT_EQ (gestures.calls.size(), 2u);
    // A search from the back that may start only at position 0 is a test for a prefix. The call
    // must begin with the end of A's gesture, and C must not appear in either call.
    EXPECT_EQ (gestures.calls[0].rfind ("end track:" + a->getId().toStdString(), 0), 0u);
    EXPECT_EQ (gestures.calls[1].rfind ("end track:" + b->getId().toStdString(), 0), 0u);
}

//==============================================================================
/** The two sections as the inspector will stack them, bound to two targets. */
TEST_F (SendsBinderTest, VolumePanAndSendsScreenshot)
{
    addSend (a, x);
    addSend (a, y);
    addSend (b, x);
    addSend (b, y);
    setPlain (a, NativeParameterKeys::pan, -0.5f);
    setPlain (b, NativeParameterKeys::pan, 0.25f);
    setPlain (a, NativeParameterKeys::volume, -6.0f);
    setPlain (b, NativeParameterKeys::volume, -6.0f);
    setPlain (a, NativeParameterKeys::sendVolume (x->getId()), -12.0f);
    setPlain (b, NativeParameterKeys::sendVolume (x->getId()), -12.0f);

    juce::Component fixture;
    VolumeAndPan volumeAndPan;
    InspectorMultiTargetParameterBinder parameters (edit, gestures);
    fixture.addAndMakeVisible (volumeAndPan);
    fixture.addAndMakeVisible (section);
    // The two sections with the 8 px gap between them: 220 + 8 = 228 is where the sends start, and
    // 348 is the full height.
    fixture.setBounds (0, 0, 300, 220 + 8 + 120);
    volumeAndPan.setBounds (0, 0, 300, 220);
    section.setBounds (0, 228, 300, 120);
    parameters.attach (volumeAndPan);
    parameters.setTargetScope ({idsOf ({a, b}), false});
    target ({a, b});

    // The pans differ, -0.5 against 0.25, while both volumes are at -6 dB, so only the pan knob is
    // marked as mixed.
    EXPECT_TRUE (volumeAndPan.getPanKnob().isMixed);
    EXPECT_FALSE (volumeAndPan.getMainVolumeControl().isMixed);
    EXPECT_EQ (section.getPreferredHeight(), 120);

    const auto image = guitest::paintIntoImage (fixture, juce::Colour (0xff0d0b0e));
    EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("volume-pan-sends.png")));
    // Detached while volumeAndPan, a local of this test, still exists.
    parameters.detach();
}
} // namespace sendsbindertest
