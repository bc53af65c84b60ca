/*
 * Plays each row of a gesture table against a fresh scene: the clips are created and selected,
 * then one controller gets a press, a series of moves and a release. After each step the
 * controller's preview deltas are compared with the row, and after the release its result is too.
 * The planned moves are then handed to a real move action, so the plan must be one the edit can
 * perform, and an undo must bring the clips back. Expectations are in samples and track counts,
 * while the pointer positions are pixels at 8 samples each.
 */
#include "ClipEditingFixture.h"

#include "Editing/MoveSelectedClipsAction.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"
#include "Gui/Components/Track/AudioClip/Editing/ClipDragOverlay.h"
#include "Platform/ViewModifiers.h"

#include <optional>

// Clip drags on a real edit with synthetic pointer events: a table of gestures, each with
// the deltas expected after every step and the result at the release, whose moves are then
// committed as "Move Clips" and undone. Control (Super) is given through the modifier
// record's test seam.

namespace clipdragtest
{
using namespace clipeditingtest;
using Facet = EditState::SelectedClipFacet;

// The track is an index into the case's tracks, and start and end are session samples. A clip over
// 1000 to 2000 therefore covers x 125 to 250, which is why a press at x 150 lands on it.
struct ClipSpec
{
    int track;
    int64_t start, end;
    bool selected;
};

// What the press does to the selection before the drag begins. The test applies it itself, because
// beginDrag is expected to work from the selection as the press left it.
enum class PressHook
{
    none,        ///< the clip's selection stays as it is
    selectOnly,  ///< a plain press on an unselected clip selects it first
    shiftToggle, ///< a Shift-press toggles the pressed clip first
};

// One pointer move and the state expected right after it. The deltas count from the press and not
// from the previous step, so a later step can undo an earlier one.
struct Step
{
    juce::Point<float> position;
    bool control;
    bool previewActive;
    int64_t deltaSamples;
    int deltaTracks;
};

// A clip's length never changes in a drag, so only the new start is listed and the test derives
// the new end from it.
struct ExpectedMove
{
    int clip; ///< index into the case's clips
    int targetTrack;
    int64_t newStart;
};

struct DragCase
{
    const char* name;
    std::vector<TrackType> tracks;
    std::vector<ClipSpec> clips;
    // Index into clips. It matters when several clips are selected: the left-drag case presses the
    // clip at 3000, yet the selected clip at 1000 sets the limit of -1000.
    int pressedClip;
    PressHook hook;
    juce::Point<float> press;
    bool controlAtPress;
    // Whether beginDrag accepts the press. It is false where the Shift toggle has just deselected
    // the pressed clip.
    bool begins;
    std::vector<Step> steps;
    // The release has its own position and Control state, and they can differ from the last
    // step's. One case steps to row 1 and releases on row 2, so its result must be 2 tracks and
    // not 1.
    juce::Point<float> release;
    bool controlAtRelease;
    bool wasClick;
    bool changed;
    int64_t deltaSamples;
    // Counted in tracks that can take the clip, not in rows. In the folder case the clip goes from
    // row 2 to row 0, and the delta is still -1 because the folder between them is skipped.
    int deltaTracks;
    // In the order the controller must return them, and empty when the gesture changes nothing.
    std::vector<ExpectedMove> moves;
};

// Both lists must stand above dragCases, which copies them during static initialisation. That runs
// from top to bottom within a source file.
const std::vector<TrackType> fiveAudio (5, TrackType::Audio);
const std::vector<TrackType> folderBetween {TrackType::Audio, TrackType::Folder, TrackType::Audio};

// x = sample / 8; y in the tracks' area, whose rows are 80 px tall.
const DragCase dragCases[] = {
    {"a plain press on an unselected clip selects it and drags it", fiveAudio, {{0, 1000, 2000, false}}, 0,
     PressHook::selectOnly, {150, 40}, false, true, {{{250, 40}, false, true, 800, 0}}, {250, 40}, false, false, true,
     800, 0, {{0, 0, 1800}}},
    {"a Shift-press that deselects the clip starts no drag", fiveAudio, {{0, 1000, 2000, true}}, 0,
     PressHook::shiftToggle, {150, 40}, false, false, {{{250, 40}, false, false, 0, 0}}, {250, 40}, false, false, false,
     0, 0, {}},
    {"a release within 3 px of the press is a click", fiveAudio, {{0, 1000, 2000, true}}, 0, PressHook::none,
     {150, 40}, false, true, {{{152, 41}, false, false, 0, 0}}, {152, 42}, false, true, false, 0, 0, {}},
    {"3 px from the press starts the preview", fiveAudio, {{0, 1000, 2000, true}}, 0, PressHook::none, {150, 40},
     false, true, {{{153, 40}, false, true, 24, 0}}, {153, 40}, false, false, true, 24, 0, {{0, 0, 1024}}},
    {"dragging left past the start stops with the earliest clip at sample 0", fiveAudio,
     {{0, 1000, 2000, true}, {1, 3000, 4000, true}}, 1, PressHook::none, {400, 120}, false, true,
     {{{0, 120}, false, true, -1000, 0}, {{-300, 120}, false, true, -1000, 0}}, {0, 120}, false, false, true, -1000, 0,
     {{0, 0, 0}, {1, 1, 2000}}},
    {"Control held moves between tracks only; released, the clips move in time again", fiveAudio,
     {{0, 1000, 2000, true}}, 0, PressHook::none, {150, 40}, true, true,
     {{{250, 120}, true, true, 0, 1}, {{250, 120}, false, true, 800, 1}}, {250, 120}, false, false, true, 800, 1,
     {{0, 1, 1800}}},
    {"Control pressed during the drag pins the clips to their time", fiveAudio, {{0, 1000, 2000, true}}, 0,
     PressHook::none, {150, 40}, false, true, {{{250, 40}, false, true, 800, 0}, {{250, 120}, true, true, 0, 1}},
     {250, 200}, true, false, true, 0, 2, {{0, 2, 1000}}},
    {"clips on tracks 1 and 3 of five move at most one track up or down", fiveAudio,
     {{1, 1000, 2000, true}, {3, 3000, 4000, true}}, 0, PressHook::none, {150, 120}, false, true,
     {{{150, 5}, false, true, 0, -1}, {{150, 395}, false, true, 0, 1}, {{150, 2000}, false, true, 0, 1}},
     {150, -500}, false, false, true, 0, -1, {{0, 0, 1000}, {1, 2, 3000}}},
    {"pointing at a folder between two audio tracks targets the audio track above", folderBetween,
     {{2, 1000, 2000, true}}, 0, PressHook::none, {150, 200}, false, true, {{{150, 120}, false, true, 0, -1}},
     {150, 120}, false, false, true, 0, -1, {{0, 0, 1000}}},
    {"a drag that returns to its start changes nothing", fiveAudio, {{0, 1000, 2000, true}}, 0, PressHook::none,
     {150, 40}, false, true, {{{400, 200}, false, true, 2000, 2}, {{150, 40}, false, true, 0, 0}}, {150, 40}, false,
     false, false, 0, 0, {}},
};

/** Holds the Control state the modifier record reads for the next events. */
class HeldControl
{
public:
    // Passing false still installs an override, one that reports Control as up, so a key really
    // held on the machine can't reach the test. Only release() takes the override away.
    void set (bool held)
    {
        // The previous override ends before the next one starts, so overrides replace each other
        // and never nest.
        state.reset();
        state.emplace (platform::ViewModifiers {false, false, true, held});
    }
    void release() { state.reset(); }

private:
    std::optional<platform::ViewModifiers::ScopedCurrentOverride> state;
};

TEST (ClipDrag, GesturesFromPressToRelease)
{
    for (const auto& c : dragCases)
    {
        SCOPED_TRACE (c.name);
        ClipScene scene (c.tracks);
        auto& selection = scene.selection;
        auto& edit = scene.edit;
        auto& panel = scene.panel;
        const auto trackId = [&] (int i) { return scene.trackId (i); };
        const auto event = [&] (juce::Point<float> p, juce::Point<float> press) { return scene.event (p, press); };
        HeldControl control;

        // Runs parallel to c.clips, so an index from the table finds both the clip's data and its
        // id.
        std::vector<juce::String> ids;
        for (const auto& clip : c.clips)
            ids.push_back (scene.createClip (clip.track, clip.start, clip.end));
        for (size_t i = 0; i < c.clips.size(); ++i)
            if (c.clips[i].selected)
                selection.addSelectedClip ({ids[i], trackId (c.clips[i].track)});

        const auto& pressed = c.clips[(size_t) c.pressedClip];
        const auto pressedId = ids[(size_t) c.pressedClip];
        // This has to come before beginDrag. Done later, the unselected clip of the first case
        // would not be selected at the press, and the deselected clip of the second would still
        // be.
        if (c.hook == PressHook::selectOnly)
            selection.selectOnlyFacet (pressedId, trackId (pressed.track), Facet::Clip);
        else if (c.hook == PressHook::shiftToggle)
            selection.toggleFacet (pressedId, trackId (pressed.track), Facet::Clip);

        ClipDragController controller (edit, selection);
        control.set (c.controlAtPress);
        // The shared pointer is kept in a local so that the clip outlives the reference given to
        // beginDrag.
        const auto pressedClip = scene.findClip (pressedId, pressed.track);
        ASSERT_NE (pressedClip, nullptr);
        EXPECT_EQ (controller.beginDrag (*pressedClip, trackId (pressed.track), event (c.press, c.press), panel), c.begins);

        // The steps and the release run even when beginDrag refused the press. They must then be
        // harmless: no preview, zero deltas and no moves.
        for (const auto& step : c.steps)
        {
            control.set (step.control);
            // The event carries the original press position along with the current one. From x 150
            // to 250 is 100 px, or 800 samples.
            controller.updateDrag (event (step.position, c.press), panel);
            EXPECT_EQ (controller.isPreviewActive(), step.previewActive) << step.position.toString();
            EXPECT_EQ (controller.getDeltaSamples(), step.deltaSamples) << step.position.toString();
            EXPECT_EQ (controller.getDeltaTracks(), step.deltaTracks) << step.position.toString();
        }

        control.set (c.controlAtRelease);
        // Control is set just before this call because the release is worked out from its own
        // event. With Control held there, the time delta is 0 although the pointer has moved 100
        // px.
        const auto result = controller.endDrag (event (c.release, c.press), panel);
        control.release();
        EXPECT_FALSE (controller.isPreviewActive());
        EXPECT_TRUE (controller.getPreviewMoves().empty());
        EXPECT_EQ (result.wasClick, c.wasClick);
        EXPECT_EQ (result.changed, c.changed);
        EXPECT_EQ (result.deltaSamples, c.deltaSamples);
        EXPECT_EQ (result.deltaTracks, c.deltaTracks);
        ASSERT_EQ (result.pressEvent != nullptr, c.wasClick);
        // A click hands back the press event, in panel coordinates. The position is that of the
        // press at (150, 40), not that of the release at (152, 42).
        if (c.wasClick)
            EXPECT_EQ (result.pressEvent->position, scene.at (c.press));

        // The loop below indexes both lists together, so a difference in size has to stop the test
        // here.
        ASSERT_EQ (result.moves.size(), c.moves.size());
        std::vector<MoveSelectedClipsAction::ClipMove> commit;
        std::vector<juce::String> commitTracks;
        for (size_t i = 0; i < c.moves.size(); ++i)
        {
            const auto& expected = c.moves[i];
            const auto& move = result.moves[i];
            const auto& clip = c.clips[(size_t) expected.clip];
            EXPECT_EQ (move.clipId, ids[(size_t) expected.clip]) << i;
            EXPECT_EQ (move.sourceTrackId, trackId (clip.track)) << i;
            EXPECT_EQ (move.targetTrackId, trackId (expected.targetTrack)) << i;
            EXPECT_EQ (move.sourceTrackIndex, scene.displayIndex (clip.track)) << i;
            EXPECT_EQ (move.targetTrackIndex, scene.displayIndex (expected.targetTrack)) << i;
            EXPECT_EQ (move.oldStart, clip.start) << i;
            EXPECT_EQ (move.oldEnd, clip.end) << i;
            EXPECT_EQ (move.newStart, expected.newStart) << i;
            EXPECT_EQ (move.newEnd, expected.newStart + clip.end - clip.start) << i;
            // A ghost takes the colour of the track it would land on, not that of its source.
            EXPECT_EQ (move.colour, scene.tracks[(size_t) expected.targetTrack]->getColour()) << i;
            ASSERT_NE (move.clip, nullptr);
            EXPECT_EQ (move.clip->getId(), move.clipId) << i;
            commit.push_back ({move.clipId, move.sourceTrackId, move.targetTrackId, move.newStart});
            // Gathers every track the moves touch, each once. Clips going from track 1 to 0 and
            // from 3 to 2 give the list 1, 0, 3, 2, while a move within one track gives a single
            // entry.
            for (const auto* id : {&move.sourceTrackId, &move.targetTrackId})
                if (std::find (commitTracks.begin(), commitTracks.end(), *id) == commitTracks.end())
                    commitTracks.push_back (*id);
        }
        // With nothing performed, the undo below would take back the creation of a clip instead of
        // a move.
        if (commit.empty())
            continue;

        // The planned moves are ones the edit performs as they were previewed.
        edit.getUndoManager().beginNewTransaction ("Move Clips");
        // The undo manager takes ownership of the action. The transaction opened above keeps the
        // moves apart from the clip creations, so a single undo reverts all the moves and nothing
        // else.
        ASSERT_TRUE (edit.getUndoManager().perform (new MoveSelectedClipsAction (edit, commitTracks, commit)));
        for (const auto& expected : c.moves)
        {
            const auto moved = scene.findClip (ids[(size_t) expected.clip], expected.targetTrack);
            ASSERT_NE (moved, nullptr);
            EXPECT_EQ (moved->getSessionStartSample(), expected.newStart);
        }
        ASSERT_TRUE (edit.getUndoManager().undo());
        for (size_t i = 0; i < c.clips.size(); ++i)
        {
            // Looked up again by id on the original track, because an undo may put a new clip
            // object in place of the old one.
            const auto back = scene.findClip (ids[i], c.clips[i].track);
            ASSERT_NE (back, nullptr);
            EXPECT_EQ (back->getSessionStartSample(), c.clips[i].start);
        }
    }
}
} // namespace clipdragtest
