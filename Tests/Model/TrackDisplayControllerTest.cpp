/*
 * Tests how visible tracks become rows on screen: which ids are listed and in what order, which
 * row lies at a y position, and what rectangle a row fills. The list comes from the hierarchy
 * infos published in the edit state and is rebuilt when their revision changes, while track
 * heights are read at the time of each query. With no published infos the list falls back to the
 * edit's own hierarchy order. A last, separate test covers the content type ids and the types
 * offered for each kind of track.
 */
#include "Model/TrackDisplayController.h"
#include "Model/Edit.h"
#include "Model/TrackContentTypeStore.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

namespace
{
using Ids = std::vector<juce::String>;

// A function that returns a value can't use ASSERT, so a failed creation is only recorded here and
// null is returned. Callers assert on the result before they dereference it.
std::shared_ptr<Track> createDisplayedTrack (Edit& edit, TrackType type, const juce::String& name, const Track& parent)
{
    CreateTrackRequest request;
    request.type = type;
    request.name = name;
    request.parentFolderId = parent.getId();
    auto track = edit.getTrackLifecycleService().createTrack (request);
    EXPECT_NE (track, nullptr) << name;
    return track;
}

/** A group folder holding one audio track: display order [audio (80 px), group (40 px)]. */
struct TrackDisplayControllerTwoRows : ::testing::Test
{
    void SetUp() override
    {
        group = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
        ASSERT_NE (group, nullptr);
        audio = createDisplayedTrack (edit, TrackType::Audio, "Audio", *group);
        ASSERT_NE (audio, nullptr);
        // Explicit heights give the bands used below: audio covers y 0 to 79 and the group folder
        // y 80 to 119.
        audio->setHeight (80.0f);
        group->setHeight (40.0f);
    }

    TrackDisplayController& display() { return edit.getTrackDisplayController(); }

    // Declared first so that it is destroyed last, after the track pointers below have been
    // released.
    Edit edit;
    std::shared_ptr<TrackGroupFolder> group;
    std::shared_ptr<Track> audio;
};

//==============================================================================
TEST (TrackDisplayController, AnEmptyEditAnswersEveryLookupWithNothing)
{
    Edit edit;
    const auto& display = edit.getTrackDisplayController();

    EXPECT_TRUE (display.getVisibleTracksInOrder().empty());
    EXPECT_TRUE (display.getVisibleTrackIdsInOrder().empty());
    EXPECT_EQ (display.getTrackIdAtDisplayIndex (0), std::nullopt);
    EXPECT_EQ (display.getTrackAtDisplayIndex (0), nullptr);
    EXPECT_EQ (display.getDisplayIndexForTrackId ("any"), std::nullopt);
    // With no rows there is nothing to clamp to, so the clamped lookup gives -1 as well.
    for (const int y : {-5, 0, 100})
    {
        EXPECT_EQ (display.getDisplayIndexAtY (y), -1);
        EXPECT_EQ (display.getClampedDisplayIndexAtY (y), -1);
    }
    EXPECT_TRUE (display.getTrackBoundsAtDisplayIndex (0, 300).isEmpty());
}

TEST_F (TrackDisplayControllerTwoRows, ListsTheVisibleTracksInDisplayOrder)
{
    EXPECT_EQ (display().getVisibleTrackIdsInOrder(), (Ids {audio->getId(), group->getId()}));
    EXPECT_EQ (display().getTrackAtDisplayIndex (0), audio);
    EXPECT_EQ (display().getTrackIdAtDisplayIndex (1), group->getId());
    EXPECT_EQ (display().getTrackIdAtDisplayIndex (2), std::nullopt);
    EXPECT_EQ (display().getTrackIdAtDisplayIndex (-1), std::nullopt);
    EXPECT_EQ (display().getTrackAtDisplayIndex (-1), nullptr);
    EXPECT_EQ (display().getDisplayIndexForTrackId (group->getId()), 1);
}

TEST_F (TrackDisplayControllerTwoRows, MapsYToTheBandOfEachTrack)
{
    // A band includes its top pixel and excludes its bottom: 79 is still row 0, 80 is row 1, and
    // 120 is already past the end. Outside the bands the plain lookup gives -1, while the clamped
    // one gives the nearest row, 0 above and 1 below.
    const struct
    {
        int y;
        int index;
        int clampedIndex;
    } cases[] = {
        {0, 0, 0}, {79, 0, 0}, {80, 1, 1}, {119, 1, 1}, {120, -1, 1}, {5000, -1, 1}, {-5, -1, 0}, {-1, -1, 0},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.y);
        EXPECT_EQ (display().getDisplayIndexAtY (row.y), row.index);
        EXPECT_EQ (display().getClampedDisplayIndexAtY (row.y), row.clampedIndex);
    }
}

TEST_F (TrackDisplayControllerTwoRows, GivesTheBoundsOfEachBand)
{
    EXPECT_EQ (display().getTrackBoundsAtDisplayIndex (0, 300), juce::Rectangle<int> (0, 0, 300, 80));
    EXPECT_EQ (display().getTrackBoundsAtDisplayIndex (1, 300), juce::Rectangle<int> (0, 80, 300, 40));

    // An index outside the list or a width of zero or less gives an empty rectangle.
    for (const auto& [index, width] : {std::pair {2, 300}, std::pair {-1, 300}, std::pair {0, 0}, std::pair {1, -10}})
        EXPECT_TRUE (display().getTrackBoundsAtDisplayIndex (index, width).isEmpty()) << index << " " << width;
}

TEST_F (TrackDisplayControllerTwoRows, FollowsHeightChangesWithoutARebuildAndTruncatesToWholePixels)
{
    // 50.7 counts as 50, so y 49 is the last pixel of the audio row and the group folder starts at
    // 50. Nothing is rebuilt in between, so the bands must use the current height.
    audio->setHeight (50.7f);

    EXPECT_EQ (display().getDisplayIndexAtY (49), 0);
    EXPECT_EQ (display().getDisplayIndexAtY (50), 1);
    EXPECT_EQ (display().getTrackBoundsAtDisplayIndex (1, 10), juce::Rectangle<int> (0, 50, 10, 40));
}

TEST_F (TrackDisplayControllerTwoRows, AHugeHeightFromADamagedProjectIsCappedInTheBands)
{
    // This height doesn't fit in an int. The band stops at 100000 pixels, which keeps the row
    // below reachable: it covers 100000 to 100039.
    audio->setHeight (3.0e9f);

    EXPECT_EQ (display().getTrackBoundsAtDisplayIndex (0, 10), juce::Rectangle<int> (0, 0, 10, 100000));
    EXPECT_EQ (display().getTrackBoundsAtDisplayIndex (1, 10), juce::Rectangle<int> (0, 100000, 10, 40));
    EXPECT_EQ (display().getDisplayIndexAtY (99999), 0);
    EXPECT_EQ (display().getDisplayIndexAtY (100039), 1);
    EXPECT_EQ (display().getDisplayIndexAtY (2000000000), -1);
}

TEST (TrackDisplayController, CollapsingAFolderDropsItsDescendantsAndShiftsTheRowsBelow)
{
    Edit edit;
    auto& lifecycle = edit.getTrackLifecycleService();
    auto g1 = lifecycle.ensureGroupFolderExists ("DIR");
    auto g2 = lifecycle.ensureGroupFolderExists ("MUS");
    ASSERT_TRUE (g1 != nullptr && g2 != nullptr);
    auto a = createDisplayedTrack (edit, TrackType::Audio, "A", *g1);
    auto f = createDisplayedTrack (edit, TrackType::Folder, "F", *g1);
    ASSERT_NE (f, nullptr);
    auto b = createDisplayedTrack (edit, TrackType::Audio, "B", *f);
    auto c = createDisplayedTrack (edit, TrackType::Audio, "C", *g2);
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);

    const auto& display = edit.getTrackDisplayController();
    // Children come before the folder that holds them, so each folder's row sits below its
    // contents.
    EXPECT_EQ (display.getVisibleTrackIdsInOrder(),
               (Ids {a->getId(), b->getId(), f->getId(), g1->getId(), c->getId(), g2->getId()}));
    EXPECT_EQ (display.getDisplayIndexForTrackId (c->getId()), 4);

    // Only B lies inside F. Its row goes, F's own row stays, and C moves from index 4 to 3.
    edit.getTrackHierarchyController().toggleFolderCollapsed (f->getId());

    EXPECT_EQ (display.getVisibleTrackIdsInOrder(),
               (Ids {a->getId(), f->getId(), g1->getId(), c->getId(), g2->getId()}));
    EXPECT_EQ (display.getDisplayIndexForTrackId (b->getId()), std::nullopt);
    EXPECT_EQ (display.getDisplayIndexForTrackId (c->getId()), 3);
    // Each height is cut to whole pixels before adding, as the bands do. Cutting the sum instead
    // could differ by a pixel or more when heights have fractions.
    EXPECT_EQ (display.getTrackBoundsAtDisplayIndex (3, 100).getY(),
               (int) a->getHeight() + (int) f->getHeight() + (int) g1->getHeight());
}

TEST_F (TrackDisplayControllerTwoRows, LeavesOutPublishedInfosOfTracksTheEditNoLongerHas)
{
    // Taken by value, because the list is edited here and then published in place of the old one.
    auto infos = edit.getEditState().getTrackHierarchyTrackInfosInDisplayOrder();
    TrackHierarchyTrackInfo gone;
    gone.trackId = "deleted-track";
    TrackHierarchyTrackInfo unnamed;
    // One info names a track the edit doesn't have, the other has no id. Both are skipped without
    // using up an index, so the audio track stays at 0 although an entry stands before it.
    infos.insert (infos.begin(), gone);
    infos.push_back (unnamed);

    edit.getEditState().setTrackHierarchyTrackInfos (infos);

    EXPECT_EQ (display().getVisibleTrackIdsInOrder(), (Ids {audio->getId(), group->getId()}));
    EXPECT_EQ (display().getDisplayIndexForTrackId ("deleted-track"), std::nullopt);
    EXPECT_EQ (display().getDisplayIndexForTrackId (audio->getId()), 0);
}

TEST_F (TrackDisplayControllerTwoRows, WithoutPublishedInfosShowsTheEditsWholeHierarchyOrder)
{
    // A collapsed folder hides nothing here: the fallback knows nothing of collapse.
    edit.getEditState().toggleFolderCollapsed (group->getId());
    // An empty list is what switches the display over to the edit's own order.
    edit.getEditState().setTrackHierarchyTrackInfos ({});

    EXPECT_EQ (display().getVisibleTrackIdsInOrder(), (Ids {audio->getId(), group->getId()}));
}

TEST_F (TrackDisplayControllerTwoRows, RebuildsOnlyWhenTheHierarchyRevisionChanges)
{
    // Collapse without a controller rebuild publishes nothing, so the list stays.
    edit.getEditState().toggleFolderCollapsed (group->getId());
    // Writing another property to the state tree must not trigger a rebuild either.
    edit.getEditState().getRoot().setProperty ("someOtherProperty", 1, nullptr);
    EXPECT_EQ (display().getVisibleTrackIdsInOrder().size(), 2u);

    // Now the collapse is published under a new revision, and only the closed group folder
    // remains.
    edit.getTrackHierarchyController().rebuild();
    EXPECT_EQ (display().getVisibleTrackIdsInOrder(), (Ids {group->getId()}));
}

//==============================================================================
TEST (TrackContentTypeStore, SerialisedIdsAndOfferedTypes)
{
    EXPECT_EQ (TrackContentTypeStore::fromSerializedId ("waveform"), TrackContentType::WaveformContent);
    EXPECT_EQ (TrackContentTypeStore::fromSerializedId ("marker"), TrackContentType::MarkerContent);
    // Matching is case-sensitive, and unknown or empty text gives no type.
    EXPECT_EQ (TrackContentTypeStore::fromSerializedId ("Waveform"), std::nullopt);
    EXPECT_EQ (TrackContentTypeStore::fromSerializedId (""), std::nullopt);

    EXPECT_EQ (TrackContentTypeStore::toSerializedId (TrackDisplayMode::AutomationView), "automation");
    EXPECT_EQ (TrackContentTypeStore::toSerializedId (TrackDisplayMode::ContentView), "content");
    // A value outside the enum still yields a valid id: "automation" for a display mode, "marker"
    // for a content type.
    EXPECT_EQ (TrackContentTypeStore::toSerializedId ((TrackDisplayMode) 7), "automation");
    EXPECT_EQ (TrackContentTypeStore::toSerializedId ((TrackContentType) 7), "marker");

    const std::vector<TrackContentType> waveformOnly {TrackContentType::WaveformContent};
    EXPECT_EQ (TrackContentTypeStore::getAvailableForTrackType (TrackType::Audio), waveformOnly);
    EXPECT_EQ (TrackContentTypeStore::getAvailableForTrackType (TrackType::Record), waveformOnly);
    for (const auto type : {TrackType::Aux, TrackType::AuxBus, TrackType::Folder, TrackType::GroupFolder})
        EXPECT_TRUE (TrackContentTypeStore::getAvailableForTrackType (type).empty());
}

} // namespace
