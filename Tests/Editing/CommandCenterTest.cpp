/*
 * Checks the command center from input to effect: key presses are looked up in the installed
 * mappings or pressed through the Shell, wheel steps and direct perform calls go in beside them,
 * and the results are read from the edit state, the undo history and the calls the Shell records.
 * The fixture builds a new Shell for each test, so selections, key mappings and recorded calls
 * start afresh. Scrolling is visible as soon as the wheel step returns, whereas a waveform scale
 * step arrives through the message loop, so a test must pump messages before reading it.
 */
#include "CommandCenterTestSupport.h"
#include "EditingTestSupport.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Audio/Transport.h"
#include "Automation/AutomationManager.h"
#include "Editing/ShortcutMappings.h"
#include "Model/AudioTrack.h"
#include "Model/TrackContentTypeStore.h"
#include "Platform/DefaultKeyMap.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using commandcentertest::Shell;
using K = juce::KeyPress;
// Plain ints, so that the case tables can combine them with | in the modifier argument of a
// KeyPress.
constexpr int shiftKey = juce::ModifierKeys::shiftModifier;
constexpr int ctrlKey = juce::ModifierKeys::ctrlModifier;
constexpr int altKey = juce::ModifierKeys::altModifier;

class CommandCenterTest : public ::testing::Test
{
protected:
    std::shared_ptr<AudioTrack> addAudioTrack (const juce::String& name)
    {
        // The folder is made on first use and then shared, so all tracks added by one test are
        // siblings in the order they were added.
        if (dir == nullptr)
            dir = edittest::groupFolder (edit());
        // The cast gives null if the new track is not an audio track.
        return std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit(), TrackType::Audio, name, dir));
    }

    Edit& edit() { return shell.edit(); }

    /** Every (command, key press) pair installed, the infos' own keys included. */
    std::vector<std::pair<int, juce::KeyPress>> installedKeys()
    {
        std::vector<std::pair<int, juce::KeyPress>> keys;
        juce::Array<juce::CommandID> ids;
        // Fills the array in registration order, which the order test below relies on as well.
        shell.center->getAllCommands (ids);
        for (auto id : ids)
            for (const auto& key : shell.center->getKeyMappings()->getKeyPressesAssignedToCommand (id))
                keys.emplace_back (id, key);
        return keys;
    }

    int commandFor (const juce::KeyPress& key) const
    {
        // Only looks the key up and runs nothing. The result is 0 when no command has the key.
        return shell.center->getKeyMappings()->findCommandForKeyPress (key);
    }

    Shell shell;
    // Declared after the shell, so this reference is released before the shell is destroyed.
    std::shared_ptr<Track> dir;
};

TEST_F (CommandCenterTest, RegistersTheSeventySevenCommandsInOrder)
{
    juce::Array<juce::CommandID> ids;
    shell.center->getAllCommands (ids);
    // The first 17 ids. Together with the 41 of the tail they pin 58 of the 77 positions; the 19
    // between them are covered only by the count and the check for duplicates.
    const juce::Array<juce::CommandID> expected {
        0x2000, 0x2002, 0x2001,                                                         // transport
        0x2200, 0x2201, 0x2202, 0x221c, 0x221d, 0x2215, 0x2203, 0x2220, 0x2207, 0x2208, // view
        0x2224, 0x2225, 0x2226,                                                         // clipboard
        0x2206,                                                                         // delete selection
    };
    // Must be an ASSERT, because the loops below index into the array on the strength of this
    // size.
    ASSERT_EQ (ids.size(), 77);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (ids[i], expected[i]) << i;

    // After the clip edit set: cursor, automation, track selection, track, waveform, singles.
    const juce::Array<juce::CommandID> tail {
        0x220a, 0x220b, 0x220c, 0x220d, 0x2501, 0x2502, 0x2503, 0x2504, 0x2505, 0x2500, 0x2210, 0x2211,
        0x2300, 0x2301, 0x2302, 0x2303, 0x2304, 0x2305, 0x2306, 0x2307, 0x2309, 0x230a, 0x230b, 0x2100,
        0x2101, 0x2400, 0x2401, 0x2600, 0x2603, 0x2604, 0x2602, 0x2601, 0x2605, 0x2606, 0x2607, 0x2608,
        0x2609, 0x2700, 0x2308, 0x2905, 0x2906};
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ (ids[77 - tail.size() + i], tail[i]) << i;

    // A set drops duplicates, so 77 distinct values out of 77 show that no id is registered twice.
    std::set<int> distinct (ids.begin(), ids.end());
    EXPECT_EQ (distinct.size(), 77u);
    // 0x2800 is an id that handleWheelCommand takes, yet it is not a registered command. That is
    // why it gets no info and perform refuses it further down.
    EXPECT_EQ (distinct.count (0x2800), 0u);
    EXPECT_EQ (shell.center->getCommandManager().getNumCommands(), 77);

    // Every command has its name, description and category, and no flag but 0x2308's.
    for (auto id : ids)
    {
        juce::ApplicationCommandInfo info (id);
        shell.center->getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isNotEmpty() && info.description.isNotEmpty() && info.categoryName.isNotEmpty())
            << std::hex << id;
        // Nothing is selected here, so 0x2308 carries the disabled flag and has to be left out.
        if (id != 0x2308)
            EXPECT_EQ (info.flags, 0) << std::hex << id;
    }

    juce::ApplicationCommandInfo save (0x2400);
    shell.center->getCommandInfo (0x2400, save);
    EXPECT_EQ (save.shortName, "Save Session");
    EXPECT_EQ (save.categoryName, "Session");

    juce::ApplicationCommandInfo unknown (0x2800);
    shell.center->getCommandInfo (0x2800, unknown);
    // An id the center does not know leaves the info as it was constructed, with an empty name.
    EXPECT_TRUE (unknown.shortName.isEmpty());
    EXPECT_FALSE (shell.center->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2800)));
    EXPECT_FALSE (shell.center->perform (juce::ApplicationCommandTarget::InvocationInfo (0x1234)));
    // Null ends JUCE's search for a target, so a command refused here is not passed on from this
    // one.
    EXPECT_EQ (shell.center->getNextCommandTarget(), nullptr);
}

TEST_F (CommandCenterTest, NoKeyPressReachesTwoCommandsAndNoneIsTheDesktops)
{
    const auto keys = installedKeys();
    // Guards the loops below, which would pass without checking anything if no keys were
    // installed.
    ASSERT_GT (keys.size(), 70u);
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_FALSE (platform::isReservedByDesktop (keys[i].second)) << keys[i].second.getTextDescription();
        // Starting at i + 1 compares each pair once. Only keys of different commands count as a
        // clash.
        for (size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i].first != keys[j].first)
                EXPECT_FALSE (keys[i].second == keys[j].second)
                    << std::hex << keys[i].first << " and " << keys[j].first << " share "
                    << keys[i].second.getTextDescription();
    }

    // Every default key of the table is installed on its command.
    for (const auto& key : ShortcutMappings::getDefaultKeys())
        EXPECT_EQ (commandFor (ShortcutMappings::toKeyPress (key)), key.commandId) << std::hex << key.commandId;

    // A second pass changes nothing.
    ShortcutMappings::applyDefaultMappings (shell.center->getCommandManager());
    EXPECT_EQ (installedKeys().size(), keys.size());
}

TEST_F (CommandCenterTest, EachCommandAnswersItsLinuxKey)
{
    // Each row goes from key to command, so a command may have several rows: 0x2207 answers both Z
    // and Ctrl+Z, and 0x220a answers Tab with or without Shift.
    struct Case
    {
        int commandId;
        K key;
    };
    const Case cases[] = {
        // The keys the table's form would have lost or given to the desktop.
        {0x2212, K ('s', altKey, 0)},
        {0x2213, K ('q', altKey, 0)},
        {0x2303, K (K::upKey, altKey, 0)},
        {0x2304, K (K::downKey, altKey, 0)},
        {0x2306, K (K::upKey, altKey | shiftKey, 0)},
        {0x2307, K (K::downKey, altKey | shiftKey, 0)},
        {0x2305, K (K::downKey, shiftKey, 0)},
        {0x220b, K (K::tabKey, ctrlKey, 0)},
        {0x220b, K (K::tabKey, ctrlKey | shiftKey, 0)},
        // The rule.
        {0x2400, K ('s', ctrlKey, 0)},
        {0x2208, K ('z', ctrlKey | shiftKey, 0)},
        {0x2207, K ('z', 0, 0)},
        {0x2207, K ('z', ctrlKey, 0)},
        {0x2221, K (K::upKey, ctrlKey, 0)},
        {0x2220, K ('m', ctrlKey | altKey, 0)},
        {0x2002, K (K::spaceKey, ctrlKey, 0)},
        {0x2002, K ('l', ctrlKey, 0)},
        {0x2000, K (K::spaceKey, 0, 0)},
        {0x2906, K ('g', ctrlKey | shiftKey, 0)},
        {0x2300, K ('S', shiftKey, 0)},
        {0x2301, K ('s', shiftKey | altKey, 0)},
        {0x220f, K ('s', 0, 0)},
        {0x220a, K (K::tabKey, 0, 0)},
        {0x220a, K (K::tabKey, shiftKey, 0)},
        {0x220d, K (K::returnKey, altKey, 0)},
        // What JUCE's X11 layer delivers for keypad + and - and for Shift+;.
        {0x2218, K ('+', 0, 0)},
        {0x2219, K (0xad, 0, 0)},
        {0x2302, K (':', shiftKey, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ (commandFor (c.key), c.commandId) << c.key.getTextDescription();

    // Zero means no command. The keypad's plus arrives as the character '+', as in the table
    // above, so JUCE's own keypad code stays unbound.
    EXPECT_EQ (commandFor (K (K::numberPadAdd, 0, 0)), 0);
}

TEST_F (CommandCenterTest, WheelStepsFollowTheTable)
{
    auto& state = edit().getEditState();
    state.setViewWidthPixels (1024.0f);
    // The view spans 32768 - 16384 = 16384 samples. A step scrolls by its delta times that span,
    // so 0.25 moves the start by 4096 and 0.5 by 8192.
    state.setViewRange (16384, 32768);
    const auto viewStart = [&state] { return state.getViewStartSample(); };

    // Horizontal alone: scrolls by its own delta; equal magnitudes take the vertical one.
    EXPECT_TRUE (shell.wheelStep (0, 0.25f, 0.0f));
    EXPECT_EQ (viewStart(), 16384 + 4096);
    // Both deltas have magnitude 0.25. Had the horizontal one won, the view would have moved on to
    // 24576; the vertical -0.25 takes it back to 16384.
    EXPECT_TRUE (shell.wheelStep (0, 0.25f, -0.25f));
    EXPECT_EQ (viewStart(), 16384);
    EXPECT_TRUE (shell.wheelStep (shiftKey, 0.0f, 0.5f));
    EXPECT_EQ (viewStart(), 16384 + 8192);

    // Unbound modifiers and a zero step invoke nothing.
    const auto scale = state.getWaveformScale();
    for (int mods : {ctrlKey, altKey, ctrlKey | altKey})
        EXPECT_FALSE (shell.wheelStep (mods, 0.0f, 1.0f)) << mods;
    // A refused step must also leave the view alone, which the next check confirms.
    EXPECT_FALSE (shell.wheelStep (0, 0.0f, 0.0f));
    EXPECT_EQ (viewStart(), 16384 + 8192);

    // Shift+Alt (and Shift+Ctrl) step the waveform scale by 0.2 whatever the delta, through
    // the command manager's asynchronous invocation.
    EXPECT_TRUE (shell.wheelStep (shiftKey | altKey, 0.0f, 0.01f));
    // Waits for the scale to pass the middle of the 0.2 step instead of testing for an exact
    // float; the comparison after it checks the value itself.
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state.getWaveformScale() > scale + 0.1f; }));
    EXPECT_FLOAT_EQ (state.getWaveformScale(), scale + 0.2f);
    // A delta of -7 still gives a single step down, so the scale returns to where it started.
    EXPECT_TRUE (shell.wheelStep (shiftKey | ctrlKey, 0.0f, -7.0f));
    EXPECT_TRUE (test::pumpMessagesUntil ([&] { return state.getWaveformScale() < scale + 0.1f; }));
    EXPECT_FLOAT_EQ (state.getWaveformScale(), scale);
    // The scale steps must not have scrolled the view as a side effect.
    EXPECT_EQ (viewStart(), 16384 + 8192);
}

TEST_F (CommandCenterTest, AWheelStepOverATimeSelectionOffsetsValuesInsteadOfScrolling)
{
    auto track = addAudioTrack ("A");
    auto& state = edit().getEditState();
    state.setViewWidthPixels (1024.0f);
    state.setViewRange (16384, 32768);
    // The offset needs a target: a selected track that shows its automation, with a parameter
    // chosen. All of this is in place before the first step, so the time selection is the only
    // difference between the two wheel calls.
    state.setTrackSelectedDisplayMode (track->getId(), TrackContentTypeStore::automationDisplayModeId());
    state.setTrackSelectedAutomationParameterId (track->getId(), ParameterId::fromTrackId (track->getId(), "native.pan"));
    shell.selection.setSelection ({track->getId()});

    // No time selection: the step scrolls.
    EXPECT_TRUE (shell.center->handleWheelCommand (0x2800, 0.25f));
    EXPECT_EQ (state.getViewStartSample(), 16384 + 4096);

    state.setSelectionRange (1000, 9000);
    // The same id and delta are handled again, but the view start stays at 20480, because the step
    // now goes to the automation values in the range.
    EXPECT_TRUE (shell.center->handleWheelCommand (0x2800, 0.25f));
    EXPECT_EQ (state.getViewStartSample(), 16384 + 4096);

    // A key press commits the session as one undo step.
    shell.center->notifyWheelSessionKeyboardEvent();
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "Offset Automation Points In Range");

    // The waveform ids are left to the command manager.
    EXPECT_FALSE (shell.center->handleWheelCommand (0x2100, 1.0f));
    EXPECT_FALSE (shell.center->handleWheelCommand (0x2101, 1.0f));
}

TEST_F (CommandCenterTest, DeleteSelectedTracksIsInactiveWhilePlayingAndStillHandled)
{
    auto track = addAudioTrack ("A");
    // Asks for the info anew on each call, because the disabled flag is worked out from the
    // current selection and playback state.
    const auto active = [this]
    {
        juce::ApplicationCommandInfo info (0x2308);
        shell.center->getCommandInfo (0x2308, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    // No track is selected yet, which is enough to disable the command.
    EXPECT_FALSE (active());
    shell.selection.setSelection ({track->getId()});
    EXPECT_TRUE (active());
    // Sets the flag directly, so the command sees playback without the transport being started.
    edit().getTransport()->playing.store (true);
    EXPECT_FALSE (active());
    // True means only that the id belongs to this target. No deletion is requested, as the empty
    // record below shows.
    EXPECT_TRUE (shell.center->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2308)));
    // The key reaches nothing while the command is inactive.
    EXPECT_FALSE (shell.press (K (K::backspaceKey, ctrlKey | shiftKey, 0)));
    EXPECT_TRUE (shell.record.deletions.empty());

    edit().getTransport()->playing.store (false);
    EXPECT_TRUE (shell.press (K (K::backspaceKey, ctrlKey | shiftKey, 0)));
    // Exactly one request: neither the direct perform nor the key pressed during playback was kept
    // for later.
    ASSERT_EQ (shell.record.deletions.size(), 1u);
    EXPECT_EQ (shell.record.deletions[0].trackIds, std::vector<juce::String> {track->getId()});
}

TEST_F (CommandCenterTest, ShellCommandsReachTheirCallbacks)
{
    struct Case
    {
        int commandId;
        const char* callback;
    };
    const Case cases[] = {
        {0x2203, "debugWatch"},     {0x2220, "audioGraph"},         {0x2600, "createNewTrack"},
        {0x2603, "addVideo"},       {0x2604, "videoWindow"},        {0x2602, "fileManager"},
        {0x2601, "renameTracks"},   {0x2605, "offlineProcessor"},   {0x2606, "userPreferences"},
        {0x2607, "projectSettings"}, {0x2608, "deviceConfiguration"}, {0x2609, "projectManager"},
        {0x2401, "exportTemplate"},
    };
    for (const auto& c : cases)
    {
        // Cleared for each case, so the comparison below also fails if a command reaches a second
        // callback or the same one twice.
        shell.record.calls.clear();
        EXPECT_TRUE (shell.invoke (c.commandId)) << std::hex << c.commandId;
        EXPECT_EQ (shell.record.calls, std::vector<juce::String> {c.callback}) << std::hex << c.commandId;
    }
}

TEST_F (CommandCenterTest, SaveSessionKeepsTheDiagnosticForTheShell)
{
    test::TemporaryFolder folder;
    const auto project = folder.getChildFile ("Blocked");
    ASSERT_TRUE (project.createDirectory().wasOk());
    // A plain file with this name stands where the save needs its folder, which makes the save
    // fail predictably.
    ASSERT_TRUE (project.getChildFile ("exports").replaceWithText ("in the way"));
    shell.session.setProjectDirectory (project);

    // Ctrl+S is taken; the save fails and says why.
    EXPECT_TRUE (shell.press (K ('s', ctrlKey, 0)));
    EXPECT_TRUE (shell.center->getLastSaveDiagnostic().contains (project.getChildFile ("exports").getFullPathName()))
        << shell.center->getLastSaveDiagnostic();
    // The command ran (the framework asserts on an active command that did not); its
    // outcome is the diagnostic.
    EXPECT_TRUE (shell.center->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2400)));
    EXPECT_TRUE (shell.center->getLastSaveDiagnostic().isNotEmpty());

    const auto good = folder.getChildFile ("Good");
    ASSERT_TRUE (good.createDirectory().wasOk());
    shell.session.setProjectDirectory (good);
    EXPECT_TRUE (shell.center->perform (juce::ApplicationCommandTarget::InvocationInfo (0x2400)));
    // A successful save clears the message of the earlier failure; otherwise the shell would go on
    // showing it.
    EXPECT_TRUE (shell.center->getLastSaveDiagnostic().isEmpty());
    EXPECT_TRUE (good.getChildFile ("exports").getChildFile ("brindlemoor.manifest.json").existsAsFile());
}

TEST_F (CommandCenterTest, BackspaceDeletesPointsAndClipsAsOneStep)
{
    auto clipTrack = addAudioTrack ("A");
    auto laneTrack = addAudioTrack ("B");
    test::TemporaryFolder folder;
    const auto wav = folder.getChildFile ("source.wav");
    ASSERT_TRUE (test::writeFloatWavFile (wav, 1, 100000, 48000.0, [] (int, juce::int64) { return 0.5f; }));
    auto clip = AudioClip::create (AudioFile::get (wav), 0, 2000, 6000);
    clipTrack->replaceClips ({clip});

    auto& state = edit().getEditState();
    const auto panId = ParameterId::fromTrackId (laneTrack->getId(), "native.pan");
    // Only this track is switched to the automation view. That decides what Backspace removes:
    // points on this track, clips on the other.
    state.setTrackSelectedDisplayMode (laneTrack->getId(), TrackContentTypeStore::automationDisplayModeId());
    state.setTrackSelectedAutomationParameterId (laneTrack->getId(), panId);
    auto& automation = edit().getAutomationManager();
    // Of these points only the one at 3000 lies in the range 1000 to 8000 selected below; those at
    // 0 and 20000 are outside it.
    ASSERT_TRUE (automation.restoreCommittedPoints (panId, {{0, 0.5f}, {3000, 0.1f}, {20000, 0.9f}}));
    // Read back from the manager, so the later checks compare against what it really holds.
    const auto pointsBefore = automation.getCommittedPoints (panId).size();

    shell.selection.setSelection ({clipTrack->getId(), laneTrack->getId()});
    state.setSelectionRange (1000, 8000);

    EXPECT_TRUE (shell.press (K (K::backspaceKey, 0, 0)));
    EXPECT_TRUE (clipTrack->getClips().empty());
    // Checks only that there are fewer points, not an exact number.
    EXPECT_LT (automation.getCommittedPoints (panId).size(), pointsBefore);
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "Delete Selection");

    // One undo has to bring back both the clip and the points. If they were separate steps, one of
    // the two checks below would fail.
    ASSERT_TRUE (edit().getUndoManager().undo());
    EXPECT_EQ (clipTrack->getClips().size(), 1u);
    EXPECT_EQ (automation.getCommittedPoints (panId).size(), pointsBefore);

    // With no automation-view track, the clips alone, still under "Delete Selection" (the
    // deletion cleared the time selection, and undo leaves selections alone).
    shell.selection.setSelection ({clipTrack->getId()});
    // The undo has put the clip back, so it can be deleted a second time once the range is set
    // again.
    state.setSelectionRange (1000, 8000);
    EXPECT_TRUE (shell.press (K (K::backspaceKey, 0, 0)));
    EXPECT_TRUE (clipTrack->getClips().empty());
    EXPECT_EQ (edit().getUndoManager().getUndoDescription(), "Delete Selection");
}

TEST_F (CommandCenterTest, KeysReachTheirSets)
{
    auto a = addAudioTrack ("A");
    auto b = addAudioTrack ("B");
    // Only A is selected, so the mute and solo keys act on it and the later Shift+M has a
    // selection to grow from.
    shell.selection.setSelection ({a->getId()});

    // Shift+; toggles mute, Shift+S solo: the track command set.
    EXPECT_TRUE (shell.press (K (':', shiftKey, 0)));
    // Zero is the state without a user mute, so any other value shows that the key arrived.
    EXPECT_NE (edit().getEditState().getTrackUserMuteState (a->getId()), 0);
    EXPECT_TRUE (shell.press (K ('S', shiftKey, 0)));
    EXPECT_NE (edit().getEditState().getTrackSoloState (a->getId()), 0);

    // M with Shift grows the selection: the track selection set reads the key's Shift.
    EXPECT_TRUE (shell.press (K ('m', shiftKey, 0)));
    // B joins A instead of replacing it, and the ids come in track order.
    EXPECT_EQ (shell.selection.getSelectedTrackIds(), (std::vector<juce::String> {a->getId(), b->getId()}));

    // Keypad + asks for the move duration.
    EXPECT_TRUE (shell.press (K ('+', 0, 0)));
    // The key only asks for the duration; the test gives no answer and checks just the single
    // request.
    EXPECT_TRUE (shell.record.moveRequests == 1);

    // Space plays, and again stops.
    EXPECT_TRUE (shell.press (K (K::spaceKey, 0, 0)));
    EXPECT_TRUE (edit().getTransport()->playing.load());
    EXPECT_TRUE (shell.press (K (K::spaceKey, 0, 0)));
    EXPECT_FALSE (edit().getTransport()->playing.load());

    // E toggles the edit tool; an unbound key does nothing.
    const auto tool = edit().getEditState().getSelectedEditTool();
    EXPECT_TRUE (shell.press (K ('e', 0, 0)));
    EXPECT_NE (edit().getEditState().getSelectedEditTool(), tool);
    // False means that no command took the key.
    EXPECT_FALSE (shell.press (K ('y', 0, 0)));
}

} // namespace
