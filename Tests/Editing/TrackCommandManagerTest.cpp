/*
 * Drives the track switches and height commands of TrackCommandManager on real Edit trees. The
 * solo tests toggle tracks by id and read the effect on the whole tree from the edit's state, in
 * places also from the Track objects that have to agree with it. The undo test interleaves a clip
 * edit with a switch to see where one undo step ends and the next begins. The height tests count
 * callbacks, expecting one for a command that changed some height and none for a command that
 * changed nothing.
 */
#include "EditingTestSupport.h"
#include "Editing/ClipRangeActions.h"
#include "Editing/SelectionManager.h"
#include "Editing/TrackCommandManager.h"
#include "Editing/TrackCommands.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackHierarchyController.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using Ids = std::vector<juce::String>;

/** DIR holds F1 (holding F2, which holds A and B) and C; D is solo-safe in DIR. Folders
    are solo-safe from the start, so switched off they hold 2. */
class TrackSoloTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        f1 = edittest::addTrack (edit, TrackType::Folder, "F1", dir);
        f2 = edittest::addTrack (edit, TrackType::Folder, "F2", f1);
        a = edittest::addTrack (edit, TrackType::Audio, "A", f2);
        b = edittest::addTrack (edit, TrackType::Audio, "B", f2);
        c = edittest::addTrack (edit, TrackType::Audio, "C", dir);
        d = edittest::addTrack (edit, TrackType::Audio, "D", dir);
        // Audio tracks start without the solo-safe flag, so one toggle sets it and D holds 2 from
        // here on.
        manager.toggleSoloSafeState (d->getId());
    }

    // 0 is off, 1 is soloed and 2 is solo-safe without being soloed. The safe flag is kept apart
    // from this value, which is how a safe track can show 1 while soloed and return to 2
    // afterwards.
    int solo (const std::shared_ptr<Track>& t) const { return edit.getEditState().getTrackSoloState (t->getId()); }
    // The effective mute: 0 is audible, 1 is muted by a solo elsewhere and 2 is muted by the user.
    // The user's mute wins when both apply.
    int mute (const std::shared_ptr<Track>& t) const { return edit.getEditState().getTrackMuteState (t->getId()); }

    /** name -> solo state, for every track. */
    std::map<juce::String, int> solos() const
    {
        // Comparing the full map also catches changes to tracks the test did not touch. Track
        // names must be unique, or one entry would overwrite another.
        std::map<juce::String, int> result;
        for (const auto& t : edit.getTracks())
            result[t->getName()] = edit.getEditState().getTrackSoloState (t->getId());
        return result;
    }

    std::map<juce::String, int> mutes() const
    {
        std::map<juce::String, int> result;
        for (const auto& t : edit.getTracks())
            result[t->getName()] = edit.getEditState().getTrackMuteState (t->getId());
        return result;
    }

    Edit edit;
    // Takes the edit, so it has to be declared after it: members are built in declaration order
    // and destroyed in reverse.
    TrackCommandManager manager {edit};
    std::shared_ptr<Track> dir, f1, f2, a, b, c, d;
};

TEST_F (TrackSoloTest, SoloingATrackInNestedFoldersSolosItsFoldersAndMutesTheRestExceptSoloSafe)
{
    manager.toggleSoloState (a->getId());

    // The folders above A give up their 2 for a 1, while D keeps its 2 and stays audible. B and C
    // are neither soloed nor safe, so they are the ones that get muted.
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 1}, {"F1", 1}, {"F2", 1}, {"A", 1}, {"B", 0}, {"C", 0}, {"D", 2}}));
    EXPECT_EQ (mutes(), (std::map<juce::String, int> {{"DIR", 0}, {"F1", 0}, {"F2", 0}, {"A", 0}, {"B", 1}, {"C", 1}, {"D", 0}}));
    EXPECT_EQ (a->getSoloState(), TrackSoloState::Soloed) << "the track follows its node";
    EXPECT_EQ (c->getMuteState(), TrackMuteState::MutedBySolo);

    manager.toggleSoloState (a->getId());
    // Each track falls back to what its own safe flag says: the folders to 2, A to 0. With no solo
    // left, the mutes on B and C are lifted too.
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 2}, {"F1", 2}, {"F2", 2}, {"A", 0}, {"B", 0}, {"C", 0}, {"D", 2}}));
    EXPECT_EQ (mutes(), (std::map<juce::String, int> {{"DIR", 0}, {"F1", 0}, {"F2", 0}, {"A", 0}, {"B", 0}, {"C", 0}, {"D", 0}}));
}

TEST_F (TrackSoloTest, SwitchingOffStopsAtTheFirstFolderStillHoldingASolo)
{
    manager.toggleSoloState (a->getId());
    manager.toggleSoloState (c->getId());
    // Going up from A, F2 and then F1 have nothing soloed below them and drop to 2. DIR keeps its
    // 1 because of C, and that same solo now mutes A.
    manager.toggleSoloState (a->getId());

    // F2 and F1 hold no solo any more; DIR still holds C.
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 1}, {"F1", 2}, {"F2", 2}, {"A", 0}, {"B", 0}, {"C", 1}, {"D", 2}}));
    EXPECT_EQ (mute (a), 1);
}

TEST_F (TrackSoloTest, ASoloedFolderSolosEverythingBelowSoloSafeIncludedAndGivesItBack)
{
    manager.toggleSoloState (dir->getId());
    // D changes from 2 to 1 here without losing its safe flag, so the second toggle can bring back
    // 2 rather than 0.
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 1}, {"F1", 1}, {"F2", 1}, {"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}}));

    manager.toggleSoloState (dir->getId());
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 2}, {"F1", 2}, {"F2", 2}, {"A", 0}, {"B", 0}, {"C", 0}, {"D", 2}}));
}

TEST_F (TrackSoloTest, ExclusiveModeLeavesOnlyTheNewSolo)
{
    edit.getEditState().setSoloMode (EditState::SoloMode::Exclusive);
    manager.toggleSoloState (c->getId());
    // Soloing A takes the solo away from C. DIR holds both tracks and stays at 1, now on account
    // of A.
    manager.toggleSoloState (a->getId());
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 1}, {"F1", 1}, {"F2", 1}, {"A", 1}, {"B", 0}, {"C", 0}, {"D", 2}}));

    // Switching the solo off clears nothing else.
    manager.toggleSoloState (b->getId());
    // The first press, being a new solo, already cleared A. The second removes B's own solo, so
    // none is left and the folders are back at 2.
    manager.toggleSoloState (b->getId());
    EXPECT_EQ (solos(), (std::map<juce::String, int> {{"DIR", 2}, {"F1", 2}, {"F2", 2}, {"A", 0}, {"B", 0}, {"C", 0}, {"D", 2}}));
}

TEST_F (TrackSoloTest, MuteCases)
{
    // clearAndSolo on the only solo leaves none, every user mute as the effective one.
    manager.toggleMuteState (b->getId());
    manager.toggleSoloState (c->getId());
    // C is the only soloed track, so the call acts as a switch-off. B was muted by the user before
    // the solo began and shows 2 again once it ends, while A goes back to 0.
    manager.clearAndSolo (c->getId());
    EXPECT_EQ (solo (c), 0);
    EXPECT_EQ (mutes(), (std::map<juce::String, int> {{"DIR", 0}, {"F1", 0}, {"F2", 0}, {"A", 0}, {"B", 2}, {"C", 0}, {"D", 0}}));

    // A safe unsoloed track keeps 0 while others are soloed, 2 when the user muted it.
    manager.clearAndSolo (a->getId());
    // No solo is active at this point, so the same call now turns A's solo on.
    EXPECT_EQ (solo (c), 0);
    EXPECT_EQ (mute (d), 0);
    manager.toggleMuteState (d->getId());
    EXPECT_EQ (mute (d), 2);

    // A soloed track the user muted has 2.
    manager.toggleMuteState (a->getId());
    // Muting does not end the solo; both states are held side by side.
    EXPECT_EQ (solo (a), 1);
    EXPECT_EQ (mute (a), 2);

    // Solo-safe on a soloed track flips only the flag.
    manager.toggleSoloSafeState (a->getId());
    EXPECT_TRUE (edit.getEditState().getTrackSoloSafeState (a->getId()));
    EXPECT_EQ (solo (a), 1);
    manager.toggleSoloSafeState (d->getId());
    // Without its safe flag D would be muted by A's solo with a 1, but the user's mute set above
    // takes precedence and keeps it at 2.
    EXPECT_EQ (solo (d), 0);
    EXPECT_EQ (mute (d), 2);
}

TEST_F (TrackSoloTest, SelectionTogglesShallowestFirstAndUnknownIdsAreIgnored)
{
    // The folder goes first and solos A; A is then toggled from soloed to off.
    manager.toggleSoloSelection ({a->getId(), "nope", f2->getId(), ""});
    EXPECT_EQ (solo (a), 0);
    EXPECT_EQ (solo (f2), 1) << "B is still soloed below it";
    EXPECT_EQ (solo (b), 1);

    const auto before = solos();
    const auto undoSteps = edit.getUndoManager().getNumActionsInCurrentTransaction();
    manager.toggleSoloSelection ({"nope", ""});
    manager.toggleMuteSelection ({});
    manager.toggleSoloState ("nope");
    EXPECT_EQ (solos(), before);
    // An unchanged count shows that the ignored calls recorded no undoable action.
    EXPECT_EQ (edit.getUndoManager().getNumActionsInCurrentTransaction(), undoSteps);
}

TEST_F (TrackSoloTest, ArmAndMonitoringToggle)
{
    manager.toggleArmState (a->getId());
    manager.toggleInputMonitoringState (a->getId());
    EXPECT_EQ (edit.getEditState().getTrackArmState (a->getId()), 1);
    EXPECT_EQ (edit.getEditState().getTrackInputMonitoringState (a->getId()), 1);
    // Arming is read twice, from the edit's state and from the Track object, because both have to
    // change together.
    EXPECT_EQ (a->getArmState(), TrackArmState::Armed);
    manager.toggleArmState (a->getId());
    EXPECT_EQ (edit.getEditState().getTrackArmState (a->getId()), 0);
}

//==============================================================================
class TrackSwitchUndoTest : public editingtest::EditingTest
{
protected:
    TrackCommandManager manager {edit};
};

TEST_F (TrackSwitchUndoTest, EachSwitchIsItsOwnUndoStepAndNeverJoinsAnEarlierEdit)
{
    const auto track = addAudioTrack ("A");
    const auto other = addAudioTrack ("B");
    addClip (*track, 0, 4000);
    // This is the earlier edit the switch must not join. The split at 1000 turns the clip [0,
    // 4000) into two, so the clip count tells whether the split is still in place.
    ASSERT_TRUE (perform (new SplitClipsAction (edit, {track->getId()}, {1000})));
    ASSERT_EQ (track->getClips().size(), 2u);

    manager.toggleSoloState (track->getId());
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Toggle Solo");
    EXPECT_EQ (edit.getEditState().getTrackMuteState (other->getId()), 1);

    // One undo takes back both the solo on A and the mute it put on B. Had the switch joined the
    // split's step, the clip count would drop to 1 here instead of after the second undo.
    ASSERT_TRUE (undo());
    EXPECT_EQ (edit.getEditState().getTrackSoloState (track->getId()), 0);
    EXPECT_EQ (edit.getEditState().getTrackMuteState (other->getId()), 0);
    EXPECT_EQ (track->getClips().size(), 2u) << "the split stays";

    ASSERT_TRUE (undo());
    EXPECT_EQ (track->getClips().size(), 1u);

    struct Case
    {
        std::function<void()> run;
        const char* name;
    };
    // The cases run in order on one edit and their effects add up. The solo selection entry leaves
    // the track soloed, which gives the last entry a solo to clear.
    const std::vector<Case> cases {
        {[&] { manager.toggleMuteState (track->getId()); }, "Toggle Mute"},
        {[&] { manager.toggleSoloSafeState (track->getId()); }, "Toggle Solo Safe"},
        {[&] { manager.toggleArmState (track->getId()); }, "Toggle Arm"},
        {[&] { manager.toggleInputMonitoringState (track->getId()); }, "Toggle Input Monitoring"},
        {[&] { manager.toggleSoloSelection ({track->getId()}); }, "Toggle Solo Selection"},
        {[&] { manager.toggleMuteSelection ({track->getId()}); }, "Toggle Mute Selection"},
        {[&] { manager.clearAllSolo(); }, "Clear All Solo"},
    };
    for (const auto& c : cases)
    {
        c.run();
        EXPECT_EQ (edit.getUndoManager().getUndoDescription(), c.name);
    }
}

//==============================================================================
/** Three visible tracks in DIR (four with the folder). */
class TrackHeightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = edittest::groupFolder (edit);
        for (auto name : {"A", "B", "C"})
            tracks.push_back (edittest::addTrack (edit, TrackType::Audio, name, dir));
        manager.setOnTrackHeightsChanged ([this] { ++callbacks; });
    }

    Edit edit;
    TrackCommandManager manager {edit};
    std::shared_ptr<Track> dir;
    std::vector<std::shared_ptr<Track>> tracks;
    int callbacks = 0;
};

TEST_F (TrackHeightTest, StepsUpAndDown)
{
    struct Case
    {
        float height;
        bool up;
        float expected;
    };
    // A step goes to the next height on a fixed ladder, so 100 goes to 80 or 120. A value just
    // under a rung counts as that rung: 79.9995 steps up to 120, not 80. Outside the range the
    // directions differ: 5 up skips 20 and gives 40, while 1300 down stops at 1200.
    const Case cases[] = {
        {20.0f, true, 40.0f},     {1200.0f, true, 1200.0f}, {1300.0f, true, 1200.0f}, {1300.0f, false, 1200.0f},
        {20.0f, false, 20.0f},    {79.9995f, true, 120.0f}, {80.0f, false, 60.0f},    {5.0f, true, 40.0f},
        {800.0f, true, 1200.0f},  {1200.0f, false, 800.0f}, {100.0f, false, 80.0f},   {100.0f, true, 120.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ (TrackCommandManager::getSteppedTrackHeight (c.height, c.up), c.expected)
            << c.height << (c.up ? " up" : " down");
}

TEST_F (TrackHeightTest, ResizingCallsBackOnceAndOnlyOnChange)
{
    manager.resizeSelectedTracksByHeightStep ({tracks[0]->getId(), tracks[0]->getId(), "x"}, true);
    // Tracks start at 80, so a single step gives 120. The unknown id "x" is skipped without
    // affecting the others.
    EXPECT_EQ (tracks[0]->getHeight(), 120.0f) << "stepped once though named twice";
    EXPECT_EQ (tracks[1]->getHeight(), 80.0f);
    EXPECT_EQ (callbacks, 1);

    // Heights set directly on a track bypass the manager and its callback. With the folder
    // included, everything now sits at the lowest height and a step down has nothing to change.
    for (const auto& track : tracks)
        track->setHeight (20.0f);
    dir->setHeight (20.0f);
    manager.resizeAllTracksByHeightStep (false);
    manager.resizeSelectedTracksByHeightStep ({}, true);
    EXPECT_EQ (callbacks, 1);

    // Four tracks grow from 20 to 40, yet the callback runs once for the whole command.
    manager.resizeAllTracksByHeightStep (true);
    EXPECT_EQ (callbacks, 2);
    for (const auto& track : edit.getTracks())
        EXPECT_EQ (track->getHeight(), 40.0f);
}

TEST_F (TrackHeightTest, FitSharesTheProvidedHeight)
{
    manager.fitAllTracksToViewportHeight();
    EXPECT_EQ (callbacks, 0) << "no provider";

    // An available height of 0 is treated like a missing provider: no track is resized.
    manager.setFitTracksAvailableHeightProvider ([] { return 0; });
    manager.fitAllTracksToViewportHeight();
    EXPECT_EQ (callbacks, 0);

    manager.setFitTracksAvailableHeightProvider ([] { return 1000; });
    manager.fitAllTracksToViewportHeight();
    const auto visible = edit.getTrackDisplayController().getVisibleTracksInOrder();
    ASSERT_EQ (visible.size(), 4u);
    for (const auto& track : visible)
        EXPECT_FLOAT_EQ (track->getHeight(), 250.0f);
    EXPECT_EQ (callbacks, 1);

    manager.fitAllTracksToViewportHeight();
    EXPECT_EQ (callbacks, 1) << "nothing changed";

    // Only visible tracks share: a collapsed folder hides its children.
    edit.getTrackHierarchyController().toggleFolderCollapsed (dir->getId());
    ASSERT_EQ (edit.getTrackDisplayController().getVisibleTracksInOrder().size(), 1u);
    manager.setFitTracksAvailableHeightProvider ([] { return 999; });
    manager.fitAllTracksToViewportHeight();
    // DIR is now the only visible track and receives the full 999.
    EXPECT_FLOAT_EQ (dir->getHeight(), 999.0f);
}

TEST (TrackHeightFitTest, ThreeTracksShareAThousandAndAHundredGetTheFloor)
{
    // Three tracks get 1000 / 3 each, with the fraction kept. A hundred would get 10 each, which
    // is below the minimum of 20, so they take 20 and together exceed the available height.
    for (const auto count : {3, 100})
    {
        Edit edit;
        const auto dir = edittest::groupFolder (edit);
        for (int i = 1; i < count; ++i) // the folder is the first visible track
            edittest::addTrack (edit, TrackType::Audio, "T" + juce::String (i), dir);
        ASSERT_EQ (edit.getTrackDisplayController().getVisibleTracksInOrder().size(), (size_t) count);

        TrackCommandManager manager (edit);
        manager.setFitTracksAvailableHeightProvider ([] { return 1000; });
        manager.fitAllTracksToViewportHeight();
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
            EXPECT_FLOAT_EQ (track->getHeight(), count == 3 ? 1000.0f / 3.0f : 20.0f);
    }
}

} // namespace
