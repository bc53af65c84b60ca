/*
 * Tests how the inspector chooses its target tracks, without any section on screen. The controller
 * follows the selection until it is locked, then holds its ids and drops those whose tracks are
 * gone, and it reports a change only when the scope really differs. No message loop runs here, so
 * after a deletion it is the next selection change that brings the scope up to date. The last test
 * calls the resolver directly with an edit of its own.
 */
#include "InspectorFixture.h"

#include "Gui/Panels/Inspector/InspectorTargetTrackController.h"

namespace inspectortargettest
{
using namespace inspectortest;

class InspectorTargetTrackControllerTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        controller = std::make_unique<InspectorTargetTrackController> (edit, selection);
        controller->onScopeChanged = [this] { ++changes; };
    }

    void TearDown() override { controller.reset(); }

    std::unique_ptr<InspectorTargetTrackController> controller;
    int changes = 0;
};

TEST_F (InspectorTargetTrackControllerTest, WithoutSelectionThereIsNothingToLock)
{
    EXPECT_TRUE (controller->getScope().trackIds.empty());
    EXPECT_FALSE (controller->getScope().isLocked);
    EXPECT_EQ (controller->getTargetTrackNamesText(), "No tracks");
    controller->toggleLock();
    EXPECT_FALSE (controller->getScope().isLocked);
    EXPECT_EQ (changes, 0);
}

TEST_F (InspectorTargetTrackControllerTest, FollowsTheSelectionAndNamesTheTracks)
{
    selection.setSelection (idsOf ({a, b}));
    EXPECT_EQ (controller->getTargetTrackIds(), idsOf ({a, b}));
    EXPECT_EQ (controller->getTargetTrackNamesText(), "A, B");
    EXPECT_EQ (changes, 1);

    selection.setSelection (idsOf ({a, b})); // the same ids in the same order
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (controller->getTargetTracks().size(), 2u);
}

TEST_F (InspectorTargetTrackControllerTest, ALockHoldsPrunesAndReleasesToTheSelection)
{
    selection.setSelection (idsOf ({a, b}));
    // Reset after the selection, so the counts below start with the lock itself.
    changes = 0;
    controller->toggleLock();
    EXPECT_TRUE (controller->getScope().isLocked);
    EXPECT_EQ (changes, 1);

    selection.setSelection (idsOf ({c}));
    EXPECT_EQ (controller->getTargetTrackIds(), idsOf ({a, b}));
    EXPECT_EQ (changes, 1);

    deleteTrack (b);
    selection.setSelection (idsOf ({a, c})); // any selection change prunes
    // The locked ids lose B but do not gain C, which is selected but was not part of the lock.
    EXPECT_EQ (controller->getTargetTrackIds(), idsOf ({a}));
    EXPECT_TRUE (controller->getScope().isLocked);
    EXPECT_EQ (changes, 2);

    controller->toggleLock();
    // Releasing takes the selection as it is now, A and C, and not the one that was current when
    // the lock was set.
    EXPECT_EQ (controller->getTargetTrackIds(), idsOf ({a, c}));
    EXPECT_FALSE (controller->getScope().isLocked);
    EXPECT_EQ (changes, 3);
}

TEST_F (InspectorTargetTrackControllerTest, ALockWhoseTracksAllWentShowsNoTracksThenFollowsAgain)
{
    selection.setSelection (idsOf ({a}));
    controller->toggleLock();
    deleteTrack (a);
    selection.setSelection (idsOf ({c}));
    // The change that empties the lock leaves it on, so C is not picked up. Only the next
    // selection change finds an empty lock, releases it and follows to B.
    EXPECT_TRUE (controller->getScope().isLocked);
    EXPECT_TRUE (controller->getTargetTrackIds().empty());
    EXPECT_EQ (controller->getTargetTrackNamesText(), "No tracks");

    selection.setSelection (idsOf ({b}));
    EXPECT_FALSE (controller->getScope().isLocked);
    EXPECT_EQ (controller->getTargetTrackIds(), idsOf ({b}));
}

TEST (TargetTrackScopeResolver, KeepsTheSourceOrderAndDropsUnknownIds)
{
    Edit edit;
    auto dir = edittest::groupFolder (edit);
    const auto a = edittest::addTrack (edit, TrackType::Audio, "A", dir)->getId();
    const auto b = edittest::addTrack (edit, TrackType::Audio, "B", dir)->getId();
    const TargetTrackScopeResolver resolver;

    // The empty and the unknown id are dropped, but B stays in twice: the resolver filters and
    // does not remove duplicates. With the lock on, below, the last list counts and the selection
    // is ignored.
    EXPECT_EQ (resolver.resolve (edit, {b, "", "nope", a, b}, false, {}).trackIds, (std::vector<juce::String> {b, a, b}));
    const auto locked = resolver.resolve (edit, {a}, true, {b});
    EXPECT_EQ (locked.trackIds, (std::vector<juce::String> {b}));
    EXPECT_TRUE (locked.isLocked);
}
} // namespace inspectortargettest
