/*
 * Performs the tab and go-to commands as key invocations and reads the result back from the edit
 * state: where the cursor landed and which range, if any, is selected. The fixture puts clips on
 * two audio tracks and none on an aux track, so the expected samples follow from the clip edges
 * and the one fade. A test selects tracks where they matter, puts the cursor at a known sample and
 * then performs a command. The same command id serves for moving the cursor and, with shift held,
 * for extending a range.
 */
#include "EditingTestSupport.h"
#include "Audio/Transport.h"
#include "Editing/CursorCommands.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// Shift travels in the key press's modifiers and not in the command id. The key is tab for the
// go-to commands too, so the id alone has to pick the command.
juce::ApplicationCommandTarget::InvocationInfo keyInvocation (int commandId, bool shift)
{
    juce::ApplicationCommandTarget::InvocationInfo info (commandId);
    info.keyPress = juce::KeyPress (juce::KeyPress::tabKey, shift ? juce::ModifierKeys::shiftModifier : 0, 0);
    return info;
}

/** A holds clips [1000, 5000) with a 500 fade-in and [6000, 9000); B holds [20000, 30000). */
class CursorCommandsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        // The controller is constructed with the selection manager, so the link back can only be
        // set once both exist.
        selection.setCursorController (&cursor);
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        aux = edittest::addTrack (edit, TrackType::Aux, "X", dir);
        auto first = addClip (*a, 1000, 5000);
        first->setFadeInLength (500, FadeCurveType::Linear, 1.0f);
        addClip (*a, 6000, 9000);
        addClip (*b, 20000, 30000);
    }

    int64_t cursorSample() const { return edit.getEditState().getCursorSample(); }
    std::optional<SelectionRange> range() const { return edit.getEditState().getSelectionRange(); }

    void placeCursor (int64_t sample)
    {
        // Collapsing also ends an earlier range, which the extending tests need for a fresh start
        // at the cursor. A failed assertion leaves this helper only; the calling test goes on.
        selection.collapseSelectionToSample (sample);
        ASSERT_EQ (cursorSample(), sample);
    }

    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    CursorCommands commands {edit, selection};
    std::shared_ptr<AudioTrack> a, b;
    std::shared_ptr<Track> aux;
};

TEST_F (CursorCommandsTest, TabStepsThroughTheCutsOfTheSelectedAudioTracks)
{
    placeCursor (0);
    selection.setSelection ({a->getId()});
    // On A these are the first clip's start, the end of its fade-in (1000 + 500 = 1500), its end,
    // then both edges of the second clip. After A's last cut the step goes on to 30000, the end of
    // the clip on B, although B is not selected.
    const int64_t expected[] = {1000, 1500, 5000, 6000, 9000, 30000};
    for (auto cut : expected)
    {
        EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToNextCutId, false)));
        EXPECT_EQ (cursorSample(), cut);
        EXPECT_FALSE (range().has_value());
    }

    // Previous cut over two tracks keeps the greatest answer.
    selection.setSelection ({a->getId(), b->getId()});
    // Before 25000, A offers 9000 and B offers 20000. The greater one is the nearer cut.
    placeCursor (25000);
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToPreviousCutId, false)));
    EXPECT_EQ (cursorSample(), 20000);
}

TEST_F (CursorCommandsTest, TabWithoutASelectedAudioTrackChangesNothing)
{
    placeCursor (2000);
    // An empty selection and a selected aux track must behave alike. Both calls still return true,
    // and the one with shift must not leave a range behind.
    for (const auto& ids : {std::vector<juce::String> {}, std::vector<juce::String> {aux->getId()}})
    {
        selection.setSelection (ids);
        EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToNextCutId, false)));
        EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToPreviousCutId, true)));
        EXPECT_EQ (cursorSample(), 2000);
        EXPECT_FALSE (range().has_value());
    }
}

TEST_F (CursorCommandsTest, ShiftExtendsTheSelectionsFarEdge)
{
    selection.setSelection ({a->getId()});
    // The cut after 5500 is 6000, and the cut before 2000 is 1500, the end of the fade-in. The
    // second press works on the range the first one left, hence [1500, 6000).
    selection.setSelectionRangeFromCommand (2000, 5500);

    // Next: the end moves to the next cut after it, the start stays.
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToNextCutId, true)));
    EXPECT_EQ (range(), (SelectionRange {2000, 6000}));

    // Previous: the start moves to the previous cut before it, the end stays.
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToPreviousCutId, true)));
    EXPECT_EQ (range(), (SelectionRange {1500, 6000}));

    // Without a selection, extending runs from the cursor.
    placeCursor (5200);
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::tabToNextCutId, true)));
    EXPECT_EQ (range(), (SelectionRange {5200, 6000}));
}

TEST_F (CursorCommandsTest, SessionStartAndEnd)
{
    auto& state = edit.getEditState();
    state.setFrameRate (25.0f);
    // At 25 frames per second this is one second, so 48000 samples at 48 kHz. That lies past the
    // last clip's end, so going to the end moves the cursor back to 30000.
    ASSERT_TRUE (state.setSessionStartTimecode ("00:00:01:00"));
    edit.getTransport()->sampleRate.store (48000);

    placeCursor (7000);
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToStartId, false)));
    EXPECT_EQ (cursorSample(), 48000);

    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToEndId, false)));
    EXPECT_EQ (cursorSample(), 30000);

    // Extending selects from the cursor.
    placeCursor (7000);
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToEndId, true)));
    EXPECT_EQ (range(), (SelectionRange {7000, 30000}));

    // The project's rate places the start, whatever rate the transport runs at.
    state.setProjectSampleRate (44100.0);
    // One second stays 44100 samples for each transport rate, including a transport that reports
    // 0.
    for (const auto transportRate : {48000, 96000, 0})
    {
        edit.getTransport()->sampleRate.store (transportRate);
        placeCursor (7000);
        EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToStartId, false)));
        EXPECT_EQ (cursorSample(), 44100) << transportRate;
    }

    // A timecode that does not parse (no frame rate) gives 0.
    state.setFrameRate (0.0f);
    placeCursor (7000);
    EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToStartId, false)));
    EXPECT_EQ (cursorSample(), 0);

    EXPECT_FALSE (commands.perform (keyInvocation (0x2200, false)));
}

// Playback stopping, a click in a lane or a nudge move the cursor without the selection's own
// record of where it was collapsed: going back there still moves the cursor.
TEST_F (CursorCommandsTest, GoToStartAfterTheCursorMovedAnotherWay)
{
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"playback stopped", [&] { edit.getEditState().setCursorSample (551936); }},
        {"the cursor set", [&] { cursor.setCursorSample (7000); }},
    };
    // placeCursor leaves the selection's collapse record at 0, and the move changes the cursor
    // alone. The session start is 0 too, so a command that compared its target with that record
    // would see nothing to do.
    for (const auto& [what, move] : moves)
    {
        SCOPED_TRACE (what);
        placeCursor (0);
        move();
        ASSERT_NE (cursorSample(), 0);
        EXPECT_TRUE (commands.perform (keyInvocation (CursorCommands::goToStartId, false)));
        EXPECT_EQ (cursorSample(), 0);
        EXPECT_FALSE (range().has_value());
    }
}

TEST (CursorCommandsEmptyEditTest, GoToEndWithoutClipsIsZero)
{
    Edit edit;
    SelectionManager selection {edit};
    CursorController cursor {edit, selection};
    selection.setCursorController (&cursor);
    CursorCommands commands {edit, selection};
    // Starting away from 0 proves that the command set the 0 checked below.
    selection.collapseSelectionToSample (5000);

    commands.moveCursorToSessionEnd (false);
    EXPECT_EQ (edit.getEditState().getCursorSample(), 0);
}

} // namespace
