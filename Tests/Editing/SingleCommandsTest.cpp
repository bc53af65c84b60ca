/*
 * Runs single editing, session and shell commands by calling perform directly, then checks the
 * edit state, the undo history or a recorded callback. The return value carries a shared rule: a
 * command returns false for an id that is not its own. Beyond that it varies: some commands also
 * return false when they find nothing to work on, while track deletion and saving return true even
 * when nothing was deleted or the save failed. Most of the checks use one fixture with audio, aux
 * and folder tracks; the session and shell tests build their own objects.
 */
#include "EditingTestSupport.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Editing/AutomationPreviewCommands.h"
#include "Editing/ClipGainVisibilityCommands.h"
#include "Editing/DeleteAutomationPointsInSelectionCommand.h"
#include "Editing/DeleteSelectedTracksCommand.h"
#include "Editing/SelectionManager.h"
#include "Editing/ShellCommands.h"
#include "Editing/WriteAutomationToSelectionCommand.h"
#include "Model/TrackContentTypeStore.h"
#include "Persistence/Session.h"

#include <gtest/gtest.h>

namespace
{
// Wraps a bare command id, which is enough to call perform without a command manager.
juce::ApplicationCommandTarget::InvocationInfo invocationFor (int commandId)
{
    return juce::ApplicationCommandTarget::InvocationInfo (commandId);
}

/** Audio tracks A and B (A showing its volume lane), the aux track X, and the folder F
    holding the audio track C. */
class SingleCommandsTest : public editingtest::EditingTest
{
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        a = addAudioTrack ("A");
        b = addAudioTrack ("B");
        x = edittest::addTrack (edit, TrackType::Aux, "X", dir);
        f = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        c = edittest::addTrack (edit, TrackType::Audio, "C", f);

        auto& state = edit.getEditState();
        // Puts A in automation view with volume as its lane. B is left as created and serves as
        // the counter-case in the automation tests.
        state.setTrackSelectedDisplayMode (a->getId(), TrackContentTypeStore::automationDisplayModeId());
        state.setTrackSelectedAutomationParameterId (a->getId(), volumeId());
    }

    // Derived from A's id, so points and preview values reached through it belong to A; it can be
    // called only after SetUp has created A.
    ParameterId volumeId() const { return ParameterId::fromTrackId (a->getId(), NativeParameterKeys::volume); }

    AutomationManager& automation() { return edit.getAutomationManager(); }

    SelectionManager selection {edit};
    std::shared_ptr<AudioTrack> a, b;
    std::shared_ptr<Track> x, f, c;
};

TEST_F (SingleCommandsTest, WriteAutomationToSelectionWritesTheCachedPreviewValueOnly)
{
    auto& state = edit.getEditState();
    state.setAutomationMode (AutomationMode::Latch);
    state.setIsAutomationPreviewEnabled (true);
    selection.setSelection ({a->getId()});
    // The gesture leaves a cached preview value for A's volume, which the command needs as its
    // source; the assertion stops the test if none is there.
    automation().beginPreviewLaneGesture (volumeId(), -6.0f);
    ASSERT_TRUE (automation().getCachedPreviewValue (volumeId()).has_value());
    // `auto` makes a copy here, so the later writes cannot change the count they are compared
    // with.
    const auto before = automation().getCommittedPoints (volumeId());

    WriteAutomationToSelectionCommand command {edit, selection};

    // No time selection, then the preview off: nothing written.
    EXPECT_FALSE (command.perform (invocationFor (WriteAutomationToSelectionCommand::commandId)));
    state.setSelectionRange (48000, 96000);
    state.setIsAutomationPreviewEnabled (false);
    EXPECT_FALSE (command.perform (invocationFor (WriteAutomationToSelectionCommand::commandId)));
    EXPECT_EQ (automation().getCommittedPoints (volumeId()).size(), before.size());

    state.setIsAutomationPreviewEnabled (true);
    // A successful write adds points, uses up the cached value and forms one undo step, so a
    // single undo brings the count back to that of `before`.
    EXPECT_TRUE (command.perform (invocationFor (WriteAutomationToSelectionCommand::commandId)));
    EXPECT_GT (automation().getCommittedPoints (volumeId()).size(), before.size());
    EXPECT_FALSE (automation().getCachedPreviewValue (volumeId()).has_value());
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Write Automation To Selection");

    ASSERT_TRUE (edit.getUndoManager().undo());
    EXPECT_EQ (automation().getCommittedPoints (volumeId()).size(), before.size());

    // A track in content view is no automation-view track.
    selection.setSelection ({b->getId()});
    EXPECT_FALSE (command.perform (invocationFor (WriteAutomationToSelectionCommand::commandId)));
    EXPECT_FALSE (command.perform (invocationFor (0x2501)));
}

// Suspend and disable both switch the preview off but treat the cached value differently. Suspend
// keeps it, so retrieve can switch the preview back on with the value still there; disable drops
// it. Disable therefore has to come after the other two here.
TEST_F (SingleCommandsTest, PreviewCommandsSwitchTheFlagsWithoutUndo)
{
    auto& state = edit.getEditState();
    state.setAutomationMode (AutomationMode::Latch);
    state.setIsAutomationPreviewEnabled (true);
    state.setIsAutomationSuspendEnabled (false);
    automation().beginPreviewLaneGesture (volumeId(), -6.0f);

    AutomationPreviewSuspendCommand suspend {edit};
    AutomationPreviewRetrieveCommand retrieve {edit};
    AutomationPreviewDisableCommand disable {edit};
    AutomationPreviewPunchCommand punch {edit};
    TriggerAutomationAutoMatchCommand autoMatch {edit};

    EXPECT_TRUE (suspend.perform (invocationFor (AutomationPreviewSuspendCommand::commandId)));
    EXPECT_FALSE (state.getIsAutomationPreviewEnabled());
    EXPECT_TRUE (automation().getCachedPreviewValue (volumeId()).has_value());
    EXPECT_TRUE (retrieve.perform (invocationFor (AutomationPreviewRetrieveCommand::commandId)));
    EXPECT_TRUE (state.getIsAutomationPreviewEnabled());

    EXPECT_TRUE (disable.perform (invocationFor (AutomationPreviewDisableCommand::commandId)));
    EXPECT_FALSE (state.getIsAutomationPreviewEnabled());
    EXPECT_TRUE (state.getIsAutomationSuspendEnabled());
    EXPECT_FALSE (automation().getCachedPreviewValue (volumeId()).has_value());

    // The preview is off and the cached value gone by now, and both commands still report success.
    EXPECT_TRUE (punch.perform (invocationFor (AutomationPreviewPunchCommand::commandId)));
    EXPECT_TRUE (autoMatch.perform (invocationFor (TriggerAutomationAutoMatchCommand::commandId)));
    // Five commands have run and the undo history is still empty, so these flag changes cannot be
    // taken back with undo.
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    // Each answers only its own id.
    for (int id : {0x2500, 0x2501, 0x2503, 0x2504})
        EXPECT_FALSE (disable.perform (invocationFor (id))) << id;
    juce::ApplicationCommandInfo info (0x2505);
    disable.getCommandInfo (0x2505, info);
    EXPECT_EQ (info.shortName, "Automation Preview Disable");
    EXPECT_EQ (info.categoryName, "Automation");
}

TEST_F (SingleCommandsTest, DeleteAutomationPointsNeedsASelectionAndAShownLane)
{
    auto& state = edit.getEditState();
    // The selection used below, 500 to 5000, covers the points at 1000 and 3000; those at 0 and
    // 9000 lie outside and may stay.
    automation().restoreCommittedPoints (volumeId(), {{0, 0.5f}, {1000, 0.2f}, {3000, 0.9f}, {9000, 0.4f}});
    DeleteAutomationPointsInSelectionCommand command {edit, selection};

    selection.setSelection ({a->getId()});
    EXPECT_FALSE (command.deleteAutomationPointsInSelection (Edit::TransactionMode::NewTransaction));

    state.setSelectionRange (500, 5000);
    // The time range is set now, but B shows no automation lane, so there is still nothing to act
    // on.
    selection.setSelection ({b->getId()});
    EXPECT_FALSE (command.deleteAutomationPointsInSelection (Edit::TransactionMode::NewTransaction));

    // One selected track with a shown lane is enough; B does not make the command fail.
    selection.setSelection ({a->getId(), b->getId()});
    EXPECT_TRUE (command.deleteAutomationPointsInSelection (Edit::TransactionMode::NewTransaction));
    EXPECT_EQ (edit.getUndoManager().getUndoDescription(), "Delete Automation Points");
    // The range is half-open: a point at 500 has to go, while one at 5000 may stay.
    for (const auto& point : automation().getCommittedPoints (volumeId()))
        EXPECT_TRUE (point.sample < 500 || point.sample >= 5000) << point.sample;

    // Nothing left inside: still true, and no further undo step.
    EXPECT_TRUE (command.deleteAutomationPointsInSelection (Edit::TransactionMode::NewTransaction));
}

TEST_F (SingleCommandsTest, ClipGainTogglesShowAllUnlessAllAreShown)
{
    auto& state = edit.getEditState();
    ToggleClipGainCommand selected {edit, selection};
    ToggleAllTracksClipGainCommand all {edit};
    // Holds the state by reference and reads it on each call, so the same lambda serves before and
    // after a toggle.
    const auto visible = [&state] (const std::shared_ptr<Track>& track) { return state.isClipGainVisible (track->getId()); };

    state.setTrackClipGainVisibility (a->getId(), true);
    state.setTrackClipGainVisibility (b->getId(), false);
    // A is shown and B hidden, so the first toggle shows both and the second hides both. The aux
    // track must be skipped in that decision: if it counted as hidden, the second toggle would
    // show again instead of hiding.
    selection.setSelection ({a->getId(), b->getId(), x->getId()});

    EXPECT_TRUE (selected.perform (invocationFor (ToggleClipGainCommand::commandId)));
    EXPECT_TRUE (visible (a) && visible (b));
    EXPECT_TRUE (selected.perform (invocationFor (ToggleClipGainCommand::commandId)));
    EXPECT_FALSE (visible (a) || visible (b));
    EXPECT_FALSE (visible (x));

    // Only a folder and an aux track: no candidate.
    selection.setSelection ({f->getId(), x->getId()});
    EXPECT_FALSE (selected.perform (invocationFor (ToggleClipGainCommand::commandId)));
    EXPECT_FALSE (visible (f) || visible (x));

    // This command takes no selection manager, so the folder and aux track still selected do not
    // limit it. A and B are hidden at this point, so it shows them along with C inside the folder,
    // and the next run hides all three.
    EXPECT_TRUE (all.perform (invocationFor (ToggleAllTracksClipGainCommand::commandId)));
    EXPECT_TRUE (visible (a) && visible (b) && visible (c));
    EXPECT_TRUE (all.perform (invocationFor (ToggleAllTracksClipGainCommand::commandId)));
    EXPECT_FALSE (visible (a) || visible (b) || visible (c));
    EXPECT_FALSE (edit.getUndoManager().canUndo());

    EXPECT_FALSE (all.perform (invocationFor (ToggleClipGainCommand::commandId)));
    // No tracks are added to this edit, so even the command's own id returns false.
    Edit empty;
    ToggleAllTracksClipGainCommand none {empty};
    EXPECT_FALSE (none.perform (invocationFor (ToggleAllTracksClipGainCommand::commandId)));
}

//==============================================================================
using Policy = DeleteTracksRequest::FolderChildrenPolicy;

// Keeps what the command asked for instead of carrying it out. `first` holds the action of the
// clip question or the keep answer of the folder question; `second` is set by the folder question
// alone.
struct DeleteRecord
{
    std::vector<std::pair<std::vector<juce::String>, Policy>> deletions;
    std::vector<std::string> questions;
    std::function<void()> first, second;
};

// The callbacks hold `record` by reference, so it must outlive the command. Assigning `record =
// {}` between steps clears the contents and leaves the callbacks attached to the same object.
DeleteSelectedTracksCommand makeDeleteCommand (Edit& edit, SelectionManager& selection, DeleteRecord& record,
                                               bool withConfirmations)
{
    auto onDelete = [&record] (const std::vector<juce::String>& ids, Policy policy)
    { record.deletions.push_back ({ids, policy}); };
    // Empty functions in place of the two questions make the command delete without asking.
    if (! withConfirmations)
        return {edit, selection, onDelete, {}, {}};

    return {edit, selection, onDelete,
            [&record] (std::function<void()> action)
            {
                record.questions.push_back ("clips");
                record.first = std::move (action);
            },
            [&record] (std::function<void()> keep, std::function<void()> deleteAll)
            {
                record.questions.push_back ("folders");
                record.first = std::move (keep);
                record.second = std::move (deleteAll);
            }};
}

TEST_F (SingleCommandsTest, DeleteSelectedTracksAsksTheFolderQuestionFirst)
{
    // With a clip on A and C inside F, selecting A and F meets the condition of both questions at
    // once.
    addClip (*a, 0, 1000);
    DeleteRecord record;
    auto command = makeDeleteCommand (edit, selection, record, true);
    const auto invoke = [&command] { return command.perform (invocationFor (DeleteSelectedTracksCommand::commandId)); };

    // A folder with children and a track with clips: only the folder question.
    selection.setSelection ({a->getId(), f->getId()});
    // Taken before the selection changes, as the list both stored actions still have to deliver.
    const auto ids = selection.getSelectedTrackIds();
    EXPECT_TRUE (invoke());
    EXPECT_EQ (record.questions, std::vector<std::string> {"folders"});
    EXPECT_TRUE (record.deletions.empty());

    // The actions keep their ids when the selection changes before the answer.
    selection.setSelection ({b->getId()});
    // Both answers can be run one after the other because the delete callback only records; no
    // track is removed in between.
    record.first();
    record.second();
    ASSERT_EQ (record.deletions.size(), 2u);
    EXPECT_EQ (record.deletions[0], std::make_pair (ids, Policy::KeepChildren));
    EXPECT_EQ (record.deletions[1], std::make_pair (ids, Policy::DeleteChildren));

    // Clips alone ask the clip question, whose action keeps children.
    record = {};
    // A has a clip and is no folder, so the other question is left. It has one action, and the
    // policy that action passes is KeepChildren.
    selection.setSelection ({a->getId()});
    EXPECT_TRUE (invoke());
    EXPECT_EQ (record.questions, std::vector<std::string> {"clips"});
    record.first();
    EXPECT_EQ (record.deletions, (std::vector<std::pair<std::vector<juce::String>, Policy>> {
                                     {{a->getId()}, Policy::KeepChildren}}));

    // Neither: deleted at once. An empty folder asks nothing either.
    record = {};
    // B has no clips and this folder no children, so neither condition holds and the deletion is
    // recorded during perform.
    auto emptyFolder = edittest::addTrack (edit, TrackType::Folder, "E", dir);
    selection.setSelection ({b->getId(), emptyFolder->getId()});
    EXPECT_TRUE (invoke());
    EXPECT_TRUE (record.questions.empty());
    ASSERT_EQ (record.deletions.size(), 1u);
    EXPECT_EQ (record.deletions[0].second, Policy::KeepChildren);

    // Without confirmations a folder with children is deleted at once, keeping them.
    DeleteRecord unasked;
    // F still holds C, which would raise the folder question above. With no question to ask, the
    // command falls back to the policy that leaves C in place.
    auto direct = makeDeleteCommand (edit, selection, unasked, false);
    selection.setSelection ({f->getId()});
    EXPECT_TRUE (direct.perform (invocationFor (DeleteSelectedTracksCommand::commandId)));
    EXPECT_EQ (unasked.deletions, (std::vector<std::pair<std::vector<juce::String>, Policy>> {
                                      {{f->getId()}, Policy::KeepChildren}}));
    EXPECT_FALSE (direct.perform (invocationFor (0x2309)));
}

TEST_F (SingleCommandsTest, DeleteSelectedTracksIsInactiveWhilePlayingOrWithoutSelectionYetHandled)
{
    DeleteRecord record;
    auto command = makeDeleteCommand (edit, selection, record, true);
    // Asks for new info on each call, because the result depends on the selection and the
    // transport at that moment. A clear isDisabled bit means the command is active.
    const auto active = [&command]
    {
        juce::ApplicationCommandInfo info (DeleteSelectedTracksCommand::commandId);
        command.getCommandInfo (DeleteSelectedTracksCommand::commandId, info);
        EXPECT_EQ (info.shortName, "Delete Selected Tracks");
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    EXPECT_FALSE (active());
    // True says the command took the id as its own, not that it deleted anything; the record is
    // still empty after the second call below.
    EXPECT_TRUE (command.perform (invocationFor (DeleteSelectedTracksCommand::commandId)));

    selection.setSelection ({b->getId()});
    EXPECT_TRUE (active());
    // B stays selected, so the playing flag is the one thing that turns the command inactive here,
    // and clearing it is enough to enable it again.
    edit.getTransport()->playing.store (true);
    EXPECT_FALSE (active());
    EXPECT_TRUE (command.perform (invocationFor (DeleteSelectedTracksCommand::commandId)));
    EXPECT_TRUE (record.deletions.empty());

    edit.getTransport()->playing.store (false);
    EXPECT_TRUE (command.isEnabled());
    // Unknown and empty ids are passed over and do not count as folders. F counts because it holds
    // C.
    EXPECT_FALSE (command.hasSelectedFolderWithChildren ({b->getId(), "unknown", ""}));
    EXPECT_TRUE (command.hasSelectedFolderWithChildren ({b->getId(), f->getId()}));
    EXPECT_FALSE (command.hasAnySelectedTrackWithClips ({b->getId(), x->getId()}));
}

//==============================================================================
TEST (SaveSessionCommandTest, SavesTheFiveFilesAndKeepsTheDiagnosticOfAFailure)
{
    test::TemporaryFolder folder;
    const auto project = folder.getChildFile ("Project");
    ASSERT_TRUE (project.createDirectory().wasOk());

    Session session;
    session.getEdit();
    session.setProjectDirectory (project);
    SaveSessionCommand command {session};

    // The project folder is new and empty, so the save itself has to create the "exports" folder
    // the files are looked up in.
    EXPECT_TRUE (command.perform (invocationFor (SaveSessionCommand::commandId)));
    EXPECT_TRUE (command.getLastDiagnostic().isEmpty());
    for (const auto* name : {"brindlemoor.manifest.json", "session_core.bmjson", "automation.bmjson", "audio.bmjson",
                             "video.bmjson"})
        EXPECT_TRUE (project.getChildFile ("exports").getChildFile (name).existsAsFile()) << name;

    // A folder that cannot be written (a file stands where "exports" must be; permissions
    // would not stop a test run as root).
    const auto blocked = folder.getChildFile ("Blocked");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    ASSERT_TRUE (blocked.getChildFile ("exports").replaceWithText ("not a folder"));
    // The same command is used again, so it has to take the directory from the session at perform
    // time and replace the empty diagnostic of the first save.
    session.setProjectDirectory (blocked);
    // A failed save returns true as well, so a caller has to read the diagnostic to learn of it.
    // The text names the path that could not be used.
    EXPECT_TRUE (command.perform (invocationFor (SaveSessionCommand::commandId))) << "it ran, and failed";
    EXPECT_TRUE (command.getLastDiagnostic().contains (blocked.getChildFile ("exports").getFullPathName()))
        << command.getLastDiagnostic();

    // False is the answer to a foreign id; ExportTemplateCommand accepts this one in the next
    // test.
    EXPECT_FALSE (command.perform (invocationFor (0x2401)));
}

TEST (ShellCallbackCommandsTest, CallTheirCallbackAndSucceedWithout)
{
    int calls = 0;
    ShowProjectManagerCommand withCallback {[&calls] { ++calls; }};
    // The inner braces pass an empty callback. Calling an empty std::function would throw, so
    // perform has to check for it and still return true.
    ExportTemplateCommand empty {{}};

    EXPECT_TRUE (withCallback.perform (invocationFor (0x2609)));
    EXPECT_EQ (calls, 1);
    // The id belongs to the export command, which accepts it on the next line, so having a
    // callback does not make a command take a foreign id.
    EXPECT_FALSE (withCallback.perform (invocationFor (0x2401)));
    EXPECT_TRUE (empty.perform (invocationFor (0x2401)));

    juce::ApplicationCommandInfo info (0x2401);
    empty.getCommandInfo (0x2401, info);
    EXPECT_EQ (info.shortName, "Export Template...");
    EXPECT_EQ (info.categoryName, "Session");
}

} // namespace
