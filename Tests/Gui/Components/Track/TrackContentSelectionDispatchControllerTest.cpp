/*
 * Checks how a clip-selection change becomes one log line and, split by track, pieces for a
 * callback. Some tests hand a hand-built delta straight to the dispatcher or to its static
 * helpers; others change the selection through the shared clip selection, so that the dispatcher
 * has to hear of it as a listener. The log capture and the record of received pieces live in the
 * fixture, while each dispatcher is a local of its test. What happens before a dispatcher is
 * constructed or after it is destroyed must therefore leave no trace in either.
 */
#include "../../../Audio/LogCapture.h"
#include "RangeSelectionFixture.h"

#include "Gui/Components/Track/TrackContentSelectionDispatchController.h"

#include <map>

namespace
{
using Dispatch = TrackContentSelectionDispatchController;

/** What the dispatch callback received, by track id. */
struct Received
{
    // Keeps the pieces of each track in order of arrival. The separate total counts dispatches to
    // all tracks, so a piece sent to an unexpected track still shows up there.
    std::map<juce::String, std::vector<TrackClipSelectionDelta>> byTrack;
    int calls = 0;

    // The returned lambda holds a pointer to this object, so the object must stay in place and
    // outlive the dispatcher that was given the callback.
    Dispatch::DispatchCallback callback()
    {
        return [this] (const juce::String& trackId, const TrackClipSelectionDelta& delta)
        {
            ++calls;
            byTrack[trackId].push_back (delta);
        };
    }
};

// Takes the track before the clip, whereas the selection entry itself starts with the clip id, so
// the two are swapped here. The flags follow as clip, fade-in, fade-out.
EditState::SelectedClipEntry entry (const char* track, const char* clip, bool c, bool in, bool out)
{
    return {clip, track, c, in, out};
}

class SelectionDispatch : public rangeselectiontest::RangeSelectionFixture
{
protected:
    audiotest::LogCapture log;
    Received received;
};

//==============================================================================
TEST_F (SelectionDispatch, WritesOneWholeLinePerChange)
{
    // No callback is supplied although the delta below names two tracks: logging has to work
    // without a receiver.
    Dispatch dispatch (clipSelection, {});

    ClipSelectionDelta delta;
    delta.source = ClipSelectionChangeSource::timeSelection;
    // This is 2^64 - 1, the largest unsigned 64-bit value. An id narrowed or printed as signed
    // would not match the expected text.
    delta.operationId = 18446744073709551615ull;
    delta.addedClips = {entry ("T1", "C1", true, false, false), entry ("T2", "C2", false, true, false)};
    delta.removedClips = {entry ("T1", "C3", false, false, true)};
    // A crossfade is written with its own id first and its track second, but is logged the other
    // way round: {"X1", "T2"} becomes T2::X1.
    delta.addedCrossfades = {{"X1", "T2"}};
    delta.impactedTrackIds = {"T1", "T2"};
    dispatch.clipSelectionChanged (delta);

    const auto lines = log.linesContaining ("[TrackContentSelectionDispatchController]");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], "[TrackContentSelectionDispatchController] source=timeSelection "
                         "operationId=18446744073709551615 "
                         "+clips=[T1::C1(clip=1,fadeIn=0,fadeOut=0), T2::C2(clip=0,fadeIn=1,fadeOut=0)] "
                         "-clips=[T1::C3(clip=0,fadeIn=0,fadeOut=1)] "
                         "+crossfades=[T2::X1] -crossfades=[] impactedTracks=[T1, T2]");
}

TEST_F (SelectionDispatch, DescribesEverySourceAndEmptyLists)
{
    // Runs past both ends of the named sources: 0, 4 and 99 must all give "unknown" rather than an
    // empty or wrong name.
    const std::pair<uint32_t, const char*> sources[] = {{0, "unknown"},  {1, "timeSelection"}, {2, "clipClick"},
                                                        {3, "undoRedo"}, {4, "unknown"},       {99, "unknown"}};
    for (const auto& [value, text] : sources)
        EXPECT_EQ (Dispatch::describeSource (static_cast<ClipSelectionChangeSource> (value)), text) << value;

    EXPECT_EQ (Dispatch::describeClipEntries ({}), "[]");
    EXPECT_EQ (Dispatch::describeCrossfades ({}), "[]");
    EXPECT_EQ (Dispatch::describeCrossfades ({{"X1", "T1"}, {"X2", "T2"}}), "[T1::X1, T2::X2]");
}

TEST_F (SelectionDispatch, AChangeWithoutAContextIsLoggedAsUnknownThroughTheManager)
{
    const auto clip = addClip (*trackA, 0, 100, 10);
    Dispatch dispatch (clipSelection, received.callback());

    // A mutation without a context, as after a clip drag: source 0, the manager's own id.
    clipSelection.selectOnlyFacet (clip->getId(), trackA->getId(), EditState::SelectedClipFacet::FadeIn);

    // The test sets no impacted tracks itself, so the track id at the end of the line has to come
    // from the delta the manager builds.
    const auto lines = log.linesContaining ("[TrackContentSelectionDispatchController]");
    ASSERT_EQ (lines.size(), 1);
    EXPECT_EQ (lines[0], "[TrackContentSelectionDispatchController] source=unknown operationId=1 +clips=[" +
                             trackA->getId() + "::" + clip->getId() +
                             "(clip=0,fadeIn=1,fadeOut=0)] -clips=[] +crossfades=[] -crossfades=[] impactedTracks=[" +
                             trackA->getId() + "]");
    ASSERT_EQ (received.calls, 1);
    EXPECT_EQ (received.byTrack[trackA->getId()][0].addedClips.size(), 1u);
}

TEST_F (SelectionDispatch, ACrossfadeOnlyChangeReachesItsLaneAloneWithThreeEmptyLists)
{
    const auto left = addClip (*trackB, 1000, 2000);
    const auto right = addClip (*trackB, 2000, 3000);
    const auto crossfade = addCrossfade (*trackB, left, right, 2000, 100);
    addClip (*trackA, 0, 500);
    // Selected before the dispatcher exists, so this change is neither logged nor counted, and the
    // single call expected below belongs to the clearing alone.
    clipSelection.selectOnlyCrossfade (crossfade, trackB->getId());

    Dispatch dispatch (clipSelection, received.callback());
    clipSelection.clearSelectedCrossfades ({ClipSelectionChangeSource::undoRedo, 7});

    ASSERT_EQ (received.calls, 1);
    // Checked before the lookup, because operator[] would insert an empty vector for a missing
    // track and front() on that is undefined.
    ASSERT_EQ (received.byTrack.count (trackB->getId()), 1u);
    const auto& piece = received.byTrack[trackB->getId()].front();
    EXPECT_TRUE (piece.addedClips.empty());
    EXPECT_TRUE (piece.removedClips.empty());
    EXPECT_TRUE (piece.addedCrossfades.empty());
    EXPECT_EQ (piece.removedCrossfades, (std::vector<EditState::SelectedCrossfade> {{crossfade, trackB->getId()}}));
    // The space after the 7 ends the number, so an id such as 70 would not match.
    EXPECT_EQ (log.linesContaining ("source=undoRedo operationId=7 ").size(), 1);
}

TEST_F (SelectionDispatch, SplitsPerTrackKeepingTheOrderAndDroppingEmptyTrackIds)
{
    ClipSelectionDelta delta;
    // T1 owns entries 0 and 3, with T2 and an empty track id in between. Its piece must hold C2
    // and then C1, which is input order and not id order.
    delta.addedClips = {entry ("T1", "C2", true, false, false), entry ("", "C9", true, false, false),
                        entry ("T2", "C1", true, false, false), entry ("T1", "C1", false, false, true)};
    delta.removedClips = {entry ("T2", "C5", true, false, false)};
    delta.addedCrossfades = {{"X1", "T1"}, {"X0", ""}};
    // T3 occurs in this list alone, so a track must get a piece even when only a removed crossfade
    // names it. X3 stays ahead of X2.
    delta.removedCrossfades = {{"X3", "T3"}, {"X2", "T3"}};

    auto pieces = Dispatch::splitPerTrack (delta);
    ASSERT_EQ (pieces.size(), 3u);
    EXPECT_EQ (pieces["T1"].addedClips,
               (std::vector<EditState::SelectedClipEntry> {delta.addedClips[0], delta.addedClips[3]}));
    EXPECT_EQ (pieces["T1"].addedCrossfades, (std::vector<EditState::SelectedCrossfade> {{"X1", "T1"}}));
    EXPECT_TRUE (pieces["T1"].removedClips.empty());
    EXPECT_EQ (pieces["T2"].addedClips, (std::vector<EditState::SelectedClipEntry> {delta.addedClips[2]}));
    EXPECT_EQ (pieces["T2"].removedClips, delta.removedClips);
    EXPECT_EQ (pieces["T3"].removedCrossfades, delta.removedCrossfades);
    EXPECT_TRUE (pieces["T3"].addedClips.empty() && pieces["T3"].removedClips.empty() &&
                 pieces["T3"].addedCrossfades.empty());
}

TEST_F (SelectionDispatch, AChangeWithoutTrackIdsIsLoggedAndNotDispatched)
{
    Dispatch dispatch (clipSelection, received.callback());
    ClipSelectionDelta delta;
    // With an empty track id the log still shows the clip, as "::C1", but there is no lane to send
    // a piece to.
    delta.addedClips = {entry ("", "C1", true, false, false)};
    dispatch.clipSelectionChanged (delta);

    EXPECT_EQ (received.calls, 0);
    EXPECT_EQ (log.linesContaining ("+clips=[::C1(clip=1,fadeIn=0,fadeOut=0)]").size(), 1);
}

TEST_F (SelectionDispatch, StopsListeningWhenDestroyed)
{
    const auto clip = addClip (*trackA, 0, 100);
    {
        // The inner scope destroys the dispatcher before the selection changes. A listener left
        // registered would raise the call count or add a log line.
        Dispatch dispatch (clipSelection, received.callback());
    }
    clipSelection.selectOnlyFacet (clip->getId(), trackA->getId(), EditState::SelectedClipFacet::Clip);
    EXPECT_EQ (received.calls, 0);
    EXPECT_EQ (log.linesContaining ("[TrackContentSelectionDispatchController]").size(), 0);
}
} // namespace
