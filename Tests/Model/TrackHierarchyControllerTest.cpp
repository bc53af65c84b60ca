/*
 * Tests the per-track infos computed from the edit's hierarchy: depth, parent, position, tree
 * guides, folder path and colour, listed with children before their folder. A rebuild computes the
 * rows, publishes a copy in the edit state and raises a revision that the display controller
 * follows. Collapsing folders hides rows, and colours come from custom colours, group folder stems
 * or a provider. The closing test grows and changes one edit step by step and compares the state
 * kept after each step with that of a full rebuild, including whether the step was done in place.
 */
#include "Model/TrackHierarchyController.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBuses.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/StemType.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchy.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
const juce::Colour kDefaultColour {0xffd7a256};

using Ids = std::vector<juce::String>;

// Rebuilds are counted through this number in the state tree. It reads 0 while the property is
// absent, so differences work from the start.
int revisionOf (Edit& edit)
{
    return (int) edit.getEditState().getRoot().getChildWithName ("GLOBALS").getProperty (
        EditState::kTrackHierarchyRevisionId, 0);
}

// Failure is recorded without stopping the caller, since ASSERT needs a void function. Check the
// result for null before using it as a parent.
std::shared_ptr<Track> createTrack (Edit& edit, TrackType type, const juce::String& name, const Track& parent)
{
    CreateTrackRequest request;
    request.type = type;
    request.name = name;
    request.parentFolderId = parent.getId();
    auto track = edit.getTrackLifecycleService().createTrack (request);
    EXPECT_NE (track, nullptr) << name;
    return track;
}

/** Group folder G1 ("DIR", stem Dial) holding A and folder F, F holding B, and group
    folder G2 ("MUS", stem Music) holding C: display order A, B, F, G1, C, G2. */
struct TrackHierarchyControllerTwoGroupFolders : ::testing::Test
{
    void SetUp() override
    {
        auto& lifecycle = edit.getTrackLifecycleService();
        g1 = lifecycle.ensureGroupFolderExists ("DIR");
        g2 = lifecycle.ensureGroupFolderExists ("MUS");
        ASSERT_NE (g1, nullptr);
        ASSERT_NE (g2, nullptr);
        a = createTrack (edit, TrackType::Audio, "A", *g1);
        f = createTrack (edit, TrackType::Folder, "F", *g1);
        // B is created with *f as its parent, so a null F must stop the setup here.
        ASSERT_NE (f, nullptr);
        b = createTrack (edit, TrackType::Audio, "B", *f);
        c = createTrack (edit, TrackType::Audio, "C", *g2);
        ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);
    }

    TrackHierarchyController& controller() { return edit.getTrackHierarchyController(); }

    Ids displayedIds()
    {
        Ids ids;
        for (const auto& info : controller().getTrackInfosInDisplayOrder())
            ids.push_back (info.trackId);
        return ids;
    }

    // Throws because a function returning a reference has nothing to return for a missing row, and
    // GoogleTest reports the exception as a failure of the test. The reference points into the
    // controller's own rows, so fetch it again after a rebuild.
    const TrackHierarchyTrackInfo& infoOf (const std::shared_ptr<Track>& track)
    {
        const auto* info = controller().getTrackInfo (track->getId());
        if (info == nullptr)
            throw std::runtime_error ("no info for " + track->getName().toStdString());
        return *info;
    }

    // Destroyed after the track pointers below, since members go in reverse order.
    Edit edit;
    std::shared_ptr<TrackGroupFolder> g1, g2;
    std::shared_ptr<Track> a, f, b, c;
};

/** Commits a hierarchy the lifecycle would never build itself, over tracks added as a
    loader adds them. */
bool commitImported (Edit& edit, const std::vector<std::shared_ptr<Track>>& tracks, const Ids& root,
                     const TrackHierarchy::FolderChildrenMap& children)
{
    // The tracks go in before the hierarchy that refers to them by id. The first track refused
    // ends the import without a commit.
    auto& lifecycle = edit.getTrackLifecycleService();
    for (const auto& track : tracks)
        if (! lifecycle.addImportedTrack (track))
            return false;
    return lifecycle.commitHierarchy (TrackHierarchy (root, children));
}

//==============================================================================
TEST_F (TrackHierarchyControllerTwoGroupFolders, ResolvesDepthPositionAndTreeGuidesInDisplayOrder)
{
    EXPECT_EQ (displayedIds(), (Ids {a->getId(), b->getId(), f->getId(), g1->getId(), c->getId(), g2->getId()}));

    // Depth 1 is listed as opened for F, which has A above it in the same folder, and also for B,
    // which lies inside F. A and C are first in their folders and have none. Root rows have none
    // either, even G2 at position 1.
    const struct
    {
        std::shared_ptr<Track> track;
        int depth;
        std::optional<juce::String> parent;
        int position;
        std::vector<int> openedDepths;
        bool isFolder;
    } expected[] = {
        {a, 1, g1->getId(), 0, {}, false},  {b, 2, f->getId(), 0, {1}, false}, {f, 1, g1->getId(), 1, {1}, true},
        {g1, 0, std::nullopt, 0, {}, true}, {c, 1, g2->getId(), 0, {}, false}, {g2, 0, std::nullopt, 1, {}, true},
    };

    for (const auto& row : expected)
    {
        SCOPED_TRACE (row.track->getName());
        const auto& info = infoOf (row.track);
        EXPECT_EQ (info.depth, row.depth);
        EXPECT_EQ (info.parentFolderTrackId, row.parent);
        EXPECT_EQ (info.positionInFolder, row.position);
        EXPECT_EQ (info.openedFolderDepths, row.openedDepths);
        EXPECT_EQ (info.isFolder, row.isFolder);
        EXPECT_TRUE (info.isExpanded);
        // The path holds one entry per enclosing folder, so its size equals the depth, and entry i
        // is the folder at depth i.
        ASSERT_EQ (info.folderPath.size(), (size_t) row.depth);
        for (size_t i = 0; i < info.folderPath.size(); ++i)
            EXPECT_EQ (info.folderPath[i].depth, (int) i);
    }

    // The path runs from the outermost folder inwards.
    EXPECT_EQ (infoOf (b).folderPath[0].trackId, g1->getId());
    EXPECT_EQ (infoOf (b).folderPath[1].trackId, f->getId());
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, PublishesTheInfosInTheEditStateAndBumpsTheRevisionOncePerRebuild)
{
    const auto before = revisionOf (edit);
    // Nothing has changed since the setup, yet a rebuild still publishes and counts exactly once.
    controller().rebuild();
    EXPECT_EQ (revisionOf (edit), before + 1);

    const auto& published = edit.getEditState().getTrackHierarchyTrackInfosInDisplayOrder();
    ASSERT_EQ (published.size(), 6u);
    for (size_t i = 0; i < published.size(); ++i)
        EXPECT_EQ (published[i].trackId, displayedIds()[i]);
    // The edit state answers lookups by id from its own published copy, and B's depth of 2 shows
    // that the right row was found.
    ASSERT_NE (edit.getEditState().getTrackHierarchyTrackInfo (b->getId()), nullptr);
    EXPECT_EQ (edit.getEditState().getTrackHierarchyTrackInfo (b->getId())->depth, 2);
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, CollapsingAFolderHidesEverythingBelowItButNotTheFolder)
{
    controller().toggleFolderCollapsed (f->getId());

    EXPECT_EQ (displayedIds(), (Ids {a->getId(), f->getId(), g1->getId(), c->getId(), g2->getId()}));
    // A hidden track has no info at all, so callers must expect null for a track that exists.
    EXPECT_EQ (controller().getTrackInfo (b->getId()), nullptr);
    EXPECT_FALSE (infoOf (f).isExpanded);
    EXPECT_TRUE (infoOf (g1).isExpanded);
    // F keeps its guide while closed, because A still stands above it.
    EXPECT_EQ (infoOf (f).openedFolderDepths, (std::vector<int> {1}));

    // Collapsing the group folder as well hides its whole subtree, and the positions of
    // the rows still shown are counted among the visible rows only.
    controller().toggleFolderCollapsed (g1->getId());
    EXPECT_EQ (displayedIds(), (Ids {g1->getId(), c->getId(), g2->getId()}));
    EXPECT_EQ (controller().getTrackInfo (a->getId()), nullptr);
    EXPECT_EQ (controller().getTrackInfo (f->getId()), nullptr);
    EXPECT_FALSE (infoOf (g1).isExpanded);
    // With G1 closed, the root level still shows G1 and G2, so they count as 0 and 1.
    EXPECT_EQ (infoOf (g1).positionInFolder, 0);
    EXPECT_EQ (infoOf (g2).positionInFolder, 1);
    EXPECT_TRUE (infoOf (g1).openedFolderDepths.empty());
    EXPECT_TRUE (infoOf (c).openedFolderDepths.empty());

    // Expanding the group folder shows F again, still closed.
    controller().toggleFolderCollapsed (g1->getId());
    EXPECT_EQ (displayedIds(), (Ids {a->getId(), f->getId(), g1->getId(), c->getId(), g2->getId()}));
    EXPECT_FALSE (infoOf (f).isExpanded);
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, TogglingAnythingButAFolderChangesNothingAndDoesNotRebuild)
{
    const auto before = revisionOf (edit);

    // A plain track, an empty id and an unknown id are all ignored, and none of them may leave a
    // collapsed flag behind in the state.
    for (const auto& id : {a->getId(), juce::String(), juce::String ("no-such-track")})
    {
        controller().toggleFolderCollapsed (id);
        EXPECT_FALSE (edit.getEditState().isFolderCollapsed (id));
    }
    // The same holds for the list version: if no id in the list is a folder, there is no rebuild
    // and the revision stays put.
    controller().toggleFoldersCollapsed ({a->getId(), c->getId(), {}, "no-such-track"});

    EXPECT_EQ (revisionOf (edit), before);
    EXPECT_EQ (displayedIds().size(), 6u);
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, TogglingSeveralFoldersRebuildsOnceAndSkipsOtherIds)
{
    const auto before = revisionOf (edit);
    // F and G2 are toggled under one new revision, while the audio track and the empty id are
    // skipped. B disappears with F and C with G2, which leaves four rows.
    controller().toggleFoldersCollapsed ({a->getId(), f->getId(), g2->getId(), {}});

    EXPECT_EQ (revisionOf (edit), before + 1);
    EXPECT_TRUE (edit.getEditState().isFolderCollapsed (f->getId()));
    EXPECT_TRUE (edit.getEditState().isFolderCollapsed (g2->getId()));
    EXPECT_FALSE (edit.getEditState().isFolderCollapsed (a->getId()));
    EXPECT_EQ (displayedIds(), (Ids {a->getId(), f->getId(), g1->getId(), g2->getId()}));

    // A second toggle opens both again and brings back all six rows.
    controller().toggleFoldersCollapsed ({f->getId(), g2->getId()});
    EXPECT_EQ (displayedIds().size(), 6u);
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, AnswersHierarchyQueriesFromTheEditHierarchy)
{
    auto& ctl = controller();
    EXPECT_EQ (ctl.getRootTrackIds(), (Ids {g1->getId(), g2->getId()}));
    // These agree only because nothing is collapsed here. The ordered ids describe the hierarchy,
    // the displayed ones the visible rows.
    EXPECT_EQ (ctl.getOrderedTrackIds(), displayedIds());
    EXPECT_EQ (ctl.getChildrenTrackIds (g1->getId()), (Ids {a->getId(), f->getId()}));
    EXPECT_TRUE (ctl.getChildrenTrackIds (a->getId()).empty());
    EXPECT_EQ (ctl.getParentFolderTrackId (b->getId()), f->getId());
    EXPECT_EQ (ctl.getParentFolderTrackId (g1->getId()), std::nullopt);
    EXPECT_EQ (ctl.getParentFolderTrack (b->getId()), f);
    EXPECT_EQ (ctl.getParentFolderTrack (g1->getId()), nullptr);
    // B lies in F and F in G1, so the check has to climb more than one level.
    EXPECT_TRUE (ctl.isDescendantOf (b->getId(), g1->getId()));
    EXPECT_FALSE (ctl.isDescendantOf (c->getId(), g1->getId()));
    EXPECT_EQ (ctl.getTrackInfo ("no-such-track"), nullptr);

    EXPECT_EQ (ctl.getGroupFolderByKey ("DIR"), g1);
    // Keys are case-sensitive.
    EXPECT_EQ (ctl.getGroupFolderByKey ("dir"), nullptr);
    EXPECT_TRUE (ctl.isGroupFolderActive ("MUS"));
    g2->setActive (false);
    EXPECT_FALSE (ctl.isGroupFolderActive ("MUS"));
    // The setup creates no folder for this key, and a missing group folder counts as inactive.
    EXPECT_FALSE (ctl.isGroupFolderActive ("AMB"));
}

//==============================================================================
TEST_F (TrackHierarchyControllerTwoGroupFolders, TheNearestGroupFolderStemWinsOverAnIntermediateFolderColour)
{
    const juce::Colour custom {0xff00ff7f};
    f->setCustomColour (custom);
    g1->setColour (juce::Colours::black); // a group folder's stored colour plays no part
    // Setting a colour on a track doesn't refresh the infos; they take it up at the next rebuild.
    controller().rebuild();

    // B sits directly in F but takes the stem colour of G1, two levels up, because F's custom
    // colour applies to F alone. The path entry for F still carries that custom colour, so one
    // path can mix both.
    const auto dial = defaultStemColor (StemType::Dial);
    EXPECT_EQ (infoOf (g1).resolvedColour, dial);
    EXPECT_EQ (infoOf (a).resolvedColour, dial);
    EXPECT_EQ (infoOf (f).resolvedColour, custom);
    EXPECT_EQ (infoOf (b).resolvedColour, dial);
    EXPECT_EQ (infoOf (b).folderPath[0].colour, dial);
    EXPECT_EQ (infoOf (b).folderPath[1].colour, custom);
    EXPECT_EQ (infoOf (c).resolvedColour, defaultStemColor (StemType::Music));

    // A track's own custom colour beats everything, a group folder's included.
    b->setCustomColour (juce::Colours::white);
    g2->setCustomColour (juce::Colours::blue);
    controller().rebuild();
    EXPECT_EQ (infoOf (b).resolvedColour, juce::Colours::white);
    EXPECT_EQ (infoOf (g2).resolvedColour, juce::Colours::blue);
    EXPECT_EQ (infoOf (c).resolvedColour, defaultStemColor (StemType::Music)); // stem, not the folder's custom colour
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, GroupFolderColoursComeFromTheProviderFromTheNextRebuildOn)
{
    const juce::Colour provided {0xff123abc};
    std::vector<StemType> asked;
    controller().setGroupFolderColourProvider (
        [&] (StemType stem)
        {
            asked.push_back (stem);
            return stem == StemType::Dial ? provided : juce::Colours::red;
        });

    // Setting the provider computes nothing, so the rows still show the default stem colour.
    EXPECT_EQ (infoOf (a).resolvedColour, defaultStemColor (StemType::Dial));

    controller().rebuild();
    EXPECT_EQ (infoOf (g1).resolvedColour, provided);
    EXPECT_EQ (infoOf (a).resolvedColour, provided);
    EXPECT_EQ (infoOf (b).resolvedColour, provided);
    EXPECT_EQ (infoOf (c).resolvedColour, juce::Colours::red);
    // Only the presence of Music is checked, since how often and in which order the provider is
    // asked is left open.
    EXPECT_NE (std::find (asked.begin(), asked.end(), StemType::Music), asked.end());

    // An empty function brings back the default stem colours. It also drops the lambda, which
    // refers to locals of this body that end before the fixture's edit does.
    controller().setGroupFolderColourProvider ({});
    controller().rebuild();
    EXPECT_EQ (infoOf (a).resolvedColour, defaultStemColor (StemType::Dial));
}

TEST (TrackHierarchyController, AFolderInNoGroupFolderPassesItsColourDown)
{
    Edit edit;
    auto folder = std::make_shared<FolderTrack> (nullptr, "Loose");
    auto inner = std::make_shared<FolderTrack> (nullptr, "Inner");
    auto track = std::make_shared<AudioTrack> ("T");
    // Loose is at the root, Inner lies in it and T in Inner, so there is no group folder and no
    // stem to take a colour from.
    ASSERT_TRUE (commitImported (edit, {folder, inner, track}, {folder->getId()},
                                 {{folder->getId(), {inner->getId()}}, {inner->getId(), {track->getId()}}}));

    auto& controller = edit.getTrackHierarchyController();
    // No folder above has a custom colour either, so the default is used.
    EXPECT_EQ (controller.getTrackInfo (track->getId())->resolvedColour, kDefaultColour);

    // Without a stem, the colour of the outer folder reaches T through Inner, which has none of
    // its own.
    folder->setCustomColour (juce::Colours::green);
    controller.rebuild();
    EXPECT_EQ (controller.getTrackInfo (inner->getId())->resolvedColour, juce::Colours::green);
    EXPECT_EQ (controller.getTrackInfo (track->getId())->resolvedColour, juce::Colours::green);
    EXPECT_EQ (controller.getTrackInfo (track->getId())->folderPath[0].colour, juce::Colours::green);
}

TEST (TrackHierarchyController, FoldersNamingEachOtherAsParentsResolveToTheDefaultColour)
{
    Edit edit;
    auto group = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
    auto first = std::make_shared<FolderTrack> (nullptr, "First");
    auto second = std::make_shared<FolderTrack> (nullptr, "Second");
    // Routed to the group folder, the two folders make no signal loop, so the hierarchy
    // is accepted although each lists the other as its only parent.
    first->setOutput (group);
    second->setOutput (group);
    ASSERT_TRUE (commitImported (edit, {group, first, second}, {group->getId(), first->getId()},
                                 {{first->getId(), {second->getId()}}, {second->getId(), {first->getId()}}}));
    // Makes sure the loop of parents really exists; otherwise the checks below would pass without
    // testing it.
    ASSERT_EQ (first->getParent(), second.get());
    ASSERT_EQ (second->getParent(), first.get());

    auto& controller = edit.getTrackHierarchyController();
    // Following parents upwards has no natural end here, so the rebuild must stop by itself.
    controller.rebuild();
    // Each of the three tracks gets exactly one row, although First is listed both at the root and
    // inside Second.
    ASSERT_EQ (controller.getTrackInfosInDisplayOrder().size(), 3u);
    for (const auto& folder : {first, second})
    {
        const auto* info = controller.getTrackInfo (folder->getId());
        ASSERT_NE (info, nullptr);
        EXPECT_EQ (info->resolvedColour, kDefaultColour);
        // How long the path gets in a loop isn't pinned, only that its entries have the default
        // colour.
        for (const auto& entry : info->folderPath)
            EXPECT_EQ (entry.colour, kDefaultColour);
    }
}

TEST_F (TrackHierarchyControllerTwoGroupFolders, ATrackTheHierarchyDoesNotListStillGetsARootInfo)
{
    auto loose = std::make_shared<AudioTrack> ("Loose");
    // The track joins the edit but no hierarchy naming it is committed. Its info must be there
    // without an explicit rebuild.
    ASSERT_TRUE (edit.getTrackLifecycleService().addImportedTrack (loose));

    const auto* info = controller().getTrackInfo (loose->getId());
    ASSERT_NE (info, nullptr);
    EXPECT_EQ (info->depth, 0);
    EXPECT_EQ (info->parentFolderTrackId, std::nullopt);
    EXPECT_TRUE (info->folderPath.empty());
    EXPECT_EQ (info->positionInFolder, 2); // after G1 and G2, counted with the root entries
    EXPECT_EQ (info->resolvedColour, kDefaultColour);
}

TEST (TrackHierarchyController, AParentThatIsNotAFolderIsNotReportedAsParent)
{
    Edit edit;
    auto group = TrackGroupFolder::create (*findGroupFolderByKey ("DIR"), nullptr);
    auto host = std::make_shared<AudioTrack> ("Host");
    auto guest = std::make_shared<AudioTrack> ("Guest");
    // Host is an audio track with a child, which the hierarchy accepts.
    ASSERT_TRUE (commitImported (edit, {group, host, guest}, {group->getId()},
                                 {{group->getId(), {host->getId()}}, {host->getId(), {guest->getId()}}}));

    auto& controller = edit.getTrackHierarchyController();
    // The id query reports the hierarchy as it stands, Host included. The track query and the info
    // report only folders, so they give nothing for Guest.
    EXPECT_EQ (controller.getParentFolderTrackId (guest->getId()), host->getId());
    EXPECT_EQ (controller.getParentFolderTrack (guest->getId()), nullptr);
    ASSERT_NE (controller.getTrackInfo (guest->getId()), nullptr);
    EXPECT_EQ (controller.getTrackInfo (guest->getId())->parentFolderTrackId, std::nullopt);
}

//==============================================================================
TEST (TrackHierarchyController, DebugDumpListsEveryVisibleRow)
{
    Edit edit;
    auto group = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
    ASSERT_NE (group, nullptr);
    auto folder = createTrack (edit, TrackType::Folder, "F", *group);
    ASSERT_NE (folder, nullptr);
    auto track = createTrack (edit, TrackType::Audio, "T", *folder);
    ASSERT_NE (track, nullptr);

    folder->setCustomColour (juce::Colour (0xff00ff7f));
    auto& controller = edit.getTrackHierarchyController();
    controller.setGroupFolderColourProvider ([] (StemType) { return juce::Colour (0xff123abc); });
    controller.rebuild();

    const auto g = group->getId(), fid = folder->getId(), t = track->getId();
    // Each row is indented by two spaces per depth after its index: T at depth 2 has five spaces
    // before its text, F three and the group folder one. Colours are six hex digits without alpha,
    // and path entries read depth:id:colour from the outermost folder inwards.
    const juce::String expected =
        "TrackHierarchyController dump\n"
        "[0]     trackId=" +
        t + " parent=" + fid + " depth=2 positionInFolder=0 resolvedColor=123ABC folderPath=[0:" + g +
        ":123ABC > 1:" + fid +
        ":00FF7F]\n"
        "[1]   trackId=" +
        fid + " parent=" + g + " depth=1 positionInFolder=0 resolvedColor=00FF7F folderPath=[0:" + g +
        ":123ABC]\n"
        "[2] trackId=" +
        g + " parent=<root> depth=0 positionInFolder=0 resolvedColor=123ABC folderPath=<empty>\n";
    EXPECT_EQ (controller.buildDebugDump(), expected);

    // Without tracks only the heading line is left.
    Edit empty;
    EXPECT_EQ (empty.getTrackHierarchyController().buildDebugDump(), "TrackHierarchyController dump\n");
}

//==============================================================================
void expectSameInfos (const std::vector<TrackHierarchyTrackInfo>& actual,
                      const std::vector<TrackHierarchyTrackInfo>& expected)
{
    // A failed ASSERT leaves this function only, not the calling test. It is needed here because
    // the loop indexes both lists with the same i.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE ("row " + std::to_string (i));
        const auto &a = actual[i], &e = expected[i];
        EXPECT_EQ (a.trackId, e.trackId);
        EXPECT_EQ (a.parentFolderTrackId, e.parentFolderTrackId);
        EXPECT_EQ (a.isFolder, e.isFolder);
        EXPECT_EQ (a.isExpanded, e.isExpanded);
        EXPECT_EQ (a.depth, e.depth);
        EXPECT_EQ (a.positionInFolder, e.positionInFolder);
        EXPECT_EQ (a.openedFolderDepths, e.openedFolderDepths);
        EXPECT_EQ (a.resolvedColour, e.resolvedColour);
        // Guards the inner loop in the same way, since both paths are read with one index.
        ASSERT_EQ (a.folderPath.size(), e.folderPath.size());
        for (size_t j = 0; j < a.folderPath.size(); ++j)
        {
            EXPECT_EQ (a.folderPath[j].trackId, e.folderPath[j].trackId);
            EXPECT_EQ (a.folderPath[j].depth, e.folderPath[j].depth);
            EXPECT_EQ (a.folderPath[j].colour, e.folderPath[j].colour);
        }
    }
}

/** What every reader sees of the hierarchy: the controller's rows and lookups, the copy the
    edit state publishes with its lookups, and the display controller's list and indices. */
struct HierarchyView
{
    std::vector<TrackHierarchyTrackInfo> controllerInfos, publishedInfos;
    // One entry per track of the edit, in the edit's order, with no value where the track has no
    // row. Comparing row numbers catches a lookup that points to the wrong row even when the lists
    // themselves match.
    std::vector<std::optional<size_t>> controllerRowOfTrack, publishedRowOfTrack;
    Ids displayed;
    // Tracks hidden in a closed folder have no index.
    std::vector<std::optional<int>> displayIndexOfTrack;

    explicit HierarchyView (Edit& edit)
    {
        const auto& controller = edit.getTrackHierarchyController();
        const auto& state = edit.getEditState();
        const auto& display = edit.getTrackDisplayController();
        // These are copies, so a view stays as it was taken when a later rebuild changes the
        // lists.
        controllerInfos = controller.getTrackInfosInDisplayOrder();
        publishedInfos = state.getTrackHierarchyTrackInfosInDisplayOrder();
        displayed = display.getVisibleTrackIdsInOrder();

        // Turns the pointer from a lookup into a row number by subtracting the start of the list.
        // That is valid only if the lookup points into this very list, so each call pairs a lookup
        // with the rows of the same owner.
        const auto rowIn = [] (const TrackHierarchyTrackInfo* info, const std::vector<TrackHierarchyTrackInfo>& rows)
        { return info == nullptr ? std::nullopt : std::optional<size_t> ((size_t) (info - rows.data())); };

        for (const auto& track : edit.getTracks())
        {
            controllerRowOfTrack.push_back (rowIn (controller.getTrackInfo (track->getId()),
                                                   controller.getTrackInfosInDisplayOrder()));
            publishedRowOfTrack.push_back (rowIn (state.getTrackHierarchyTrackInfo (track->getId()),
                                                  state.getTrackHierarchyTrackInfosInDisplayOrder()));
            displayIndexOfTrack.push_back (display.getDisplayIndexForTrackId (track->getId()));
        }
    }
};

void expectSameAsAFullRebuild (Edit& edit)
{
    // Must be taken before the rebuild below, which replaces the state under test. The edit is
    // left rebuilt, so in the step loop each step starts from a fully computed list and a
    // difference belongs to that step alone.
    const HierarchyView kept (edit);
    edit.getTrackHierarchyController().rebuild();
    const HierarchyView rebuilt (edit);

    {
        SCOPED_TRACE ("controller");
        expectSameInfos (kept.controllerInfos, rebuilt.controllerInfos);
    }
    {
        SCOPED_TRACE ("edit state");
        expectSameInfos (kept.publishedInfos, rebuilt.publishedInfos);
    }
    EXPECT_EQ (kept.controllerRowOfTrack, rebuilt.controllerRowOfTrack);
    EXPECT_EQ (kept.publishedRowOfTrack, rebuilt.publishedRowOfTrack);
    EXPECT_EQ (kept.displayed, rebuilt.displayed);
    EXPECT_EQ (kept.displayIndexOfTrack, rebuilt.displayIndexOfTrack);
}

TEST (TrackHierarchyController, AddingTracksOneByOneKeepsEveryAnswerARebuildGives)
{
    Edit edit;
    auto& lifecycle = edit.getTrackLifecycleService();
    auto& controller = edit.getTrackHierarchyController();
    // Group folders are stored under their key and other tracks under their name, so a step can
    // name either as a parent.
    std::map<std::string, std::shared_ptr<Track>> tracks;

    // Returns a function instead of creating the track at once, because the step table is built
    // before the parents exist. The parameters are captured by value, as they are gone when the
    // step runs; the pointers stay valid because they refer to string literals.
    const auto add = [&] (const char* name, TrackType type, const char* parent)
    {
        return [&, name, type, parent]
        { tracks[name] = createTrack (edit, type, name, *tracks.at (parent)); };
    };
    // The inner lambda returns nothing, which is what allows ASSERT inside it. On failure it
    // leaves only the lambda, and the step loop then stops the test.
    const auto groupFolder = [&] (const char* key)
    {
        return [&, key]
        {
            tracks[key] = lifecycle.ensureGroupFolderExists (key);
            ASSERT_NE (tracks[key], nullptr);
        };
    };
    // The name is looked up when the step runs, and at() throws if no earlier step has created
    // that track.
    const auto toggle = [&] (const char* name)
    { return [&, name] { controller.toggleFolderCollapsed (tracks.at (name)->getId()); }; };

    enum class Update
    {
        inPlace, ///< only the new track's rows changed
        rebuilt, ///< the whole list was rebuilt
        // The step passes with or without a splice; only its result is compared.
        either
    };

    // The order matters, since each step works on the edit the earlier ones left. After B2 is
    // added, for example, the rows are A1, B1, C1, N, B2, F, DIR: the new row goes in before F,
    // and F and DIR move down by one.
    const struct
    {
        const char* what;
        std::function<void()> run;
        Update update;
    } steps[] = {
        {"a first group folder", groupFolder ("DIR"), Update::either},
        {"a track into it", add ("A1", TrackType::Audio, "DIR"), Update::inPlace},
        {"a folder into it", add ("F", TrackType::Folder, "DIR"), Update::inPlace},
        {"the folder's first track, opening its tree guide", add ("B1", TrackType::Audio, "F"), Update::inPlace},
        {"a nested folder", add ("N", TrackType::Folder, "F"), Update::inPlace},
        {"a track three folders deep", add ("C1", TrackType::Audio, "N"), Update::inPlace},
        {"a track after the nested folder", add ("B2", TrackType::Audio, "F"), Update::inPlace},
        {"a second group folder at the root", groupFolder ("MUS"), Update::inPlace},
        {"a track into the first group folder, rows below it", add ("A2", TrackType::Audio, "DIR"), Update::inPlace},
        {"an aux bus last in each group folder", [&] { ASSERT_TRUE (edit.getAuxBuses().createFamily ("Reverb")); },
         Update::either},
        {"a track placed before the aux bus, which moves down", add ("A3", TrackType::Audio, "DIR"), Update::inPlace},
        {"the first track before a lone aux bus, whose row gains a tree guide", add ("M0", TrackType::Audio, "MUS"),
         Update::inPlace},
        {"collapsing the nested folder", toggle ("N"), Update::rebuilt},
        {"a track into the collapsed folder", add ("C2", TrackType::Audio, "N"), Update::inPlace},
        {"a track beside the collapsed folder", add ("B3", TrackType::Audio, "F"), Update::inPlace},
        {"expanding it", toggle ("N"), Update::rebuilt},
        {"moving a track into the nested folder",
         [&] { lifecycle.moveTracksToContainer ({tracks.at ("B1")->getId()}, tracks.at ("N")->getId(), 0); },
         Update::rebuilt},
        {"a track after the move", add ("C3", TrackType::Audio, "N"), Update::inPlace},
        {"deleting the folder with its children",
         [&]
         {
             DeleteTracksRequest request;
             // This removes the whole subtree of F, nested folder N included. The map still holds
             // pointers to those tracks, so later steps must not use them as parents.
             request.trackIds = {tracks.at ("F")->getId()};
             request.folderChildrenPolicy = DeleteTracksRequest::FolderChildrenPolicy::DeleteChildren;
             ASSERT_FALSE (lifecycle.deleteTracks (request).empty());
         },
         Update::rebuilt},
        {"a track after the deletion", add ("A4", TrackType::Audio, "DIR"), Update::inPlace},
        // Colours change without a rebuild; a track below the changed folder must not keep
        // the old colour in its path.
        {"recolouring a group folder, then a track into it",
         [&]
         {
             // The colour change and the new track belong to one step, so the old colour is still
             // in the published rows when the track arrives. Adding only M1's row would leave the
             // row of MUS outdated, hence the full rebuild.
             tracks.at ("MUS")->setCustomColour (juce::Colours::green);
             add ("M1", TrackType::Audio, "MUS")();
         },
         Update::rebuilt},
        {"a new stem colour, then a track into its group folder",
         [&]
         {
             // The provider changes the stem colour of rows that already exist, so inserting one
             // row isn't enough here either.
             controller.setGroupFolderColourProvider ([] (StemType) { return juce::Colours::blue; });
             add ("A5", TrackType::Audio, "DIR")();
         },
         Update::rebuilt},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Read before the step runs, to be compared afterwards.
        const auto revision = revisionOf (edit);
        step.run();
        // An ASSERT that fails inside a step only ends its lambda, so the test itself has to be
        // stopped here.
        ASSERT_FALSE (::testing::Test::HasFatalFailure());
        // Holds for each step, even for C2, which goes into a closed folder and gets no row.
        EXPECT_GT (revisionOf (edit), revision);

        // Checked before the comparison below, whose own rebuild then becomes the latest update. A
        // splice is present when the rows were changed in place and absent after a full rebuild.
        const auto& splice = edit.getEditState().getLastTrackHierarchyInfoSplice();
        if (step.update == Update::inPlace)
            EXPECT_TRUE (splice.has_value());
        else if (step.update == Update::rebuilt)
            EXPECT_FALSE (splice.has_value());

        // An in-place update must leave the same rows, lookups and indices as computing everything
        // anew.
        expectSameAsAFullRebuild (edit);
    }
}

} // namespace
