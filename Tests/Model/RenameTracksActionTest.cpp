/*
 * Checks the names that tracks end up with after RenameTracksAction::run, working on a real Edit
 * with one group folder. Each test builds a RenameEdit, turns track positions into ids with idOf,
 * runs the action once and compares names() with the full expected list, so tracks that should
 * stay as they were are checked too. Wanted names are trimmed, an empty one stands for the track's
 * current name, and a clash is settled with a suffix.
 */
#include "Model/RenameTracksAction.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

namespace
{
using Names = std::vector<juce::String>;

/** An edit with one group folder holding audio tracks with the given names, in order. */
struct RenameEdit
{
    // Gives up with false as soon as the folder or a track cannot be made, so callers assert on
    // the result before using group or idOf. Positions in tracks follow trackNames, which lets the
    // tests address tracks by index.
    bool build (const Names& trackNames)
    {
        group = edit.getTrackLifecycleService().ensureGroupFolderExists ("DIR");
        if (group == nullptr)
            return false;

        for (const auto& name : trackNames)
        {
            CreateTrackRequest request;
            request.type = TrackType::Audio;
            request.name = name;
            request.parentFolderId = group->getId();
            auto track = edit.getTrackLifecycleService().createTrack (request);
            if (track == nullptr)
                return false;
            tracks.push_back (track);
        }
        return true;
    }

    juce::String idOf (size_t index) const { return tracks[index]->getId(); }

    Names names() const
    {
        Names result;
        for (const auto& track : tracks)
            result.push_back (track->getName());
        return result;
    }

    Edit edit;
    std::shared_ptr<TrackGroupFolder> group;
    std::vector<std::shared_ptr<Track>> tracks;
};
} // namespace

//==============================================================================
TEST (RenameTracksAction, RenamesTracksKeepingEveryNameUnique)
{
    // When several rows want one name, each gets a number: two rows for Dialog give Dialog 1 and
    // Dialog 2, and neither keeps the bare name. If a third track already holds Dialog 1, they
    // become 2 and 3. A wanted name ending in a digit takes letters, so Take 1 becomes Take 1A. In
    // the swap, the old names of tracks being renamed do not block each other.
    const struct
    {
        const char* description;
        Names existing;
        std::vector<std::pair<int, const char*>> renames; // track index, new name
        Names expected;
    } cases[] = {
        {"own current name", {"Kick", "Snare"}, {{0, "Kick"}}, {"Kick", "Snare"}},
        {"spaces around a free name are trimmed", {"Drum", "Snare"}, {{0, "  Kick  "}}, {"Kick", "Snare"}},
        {"a name another track has gets a suffix", {"Drum", "Kick"}, {{0, "  Kick  "}}, {"Kick 1", "Kick"}},
        {"two tracks asking for one name",
         {"A", "B", "C"},
         {{0, "Dialog"}, {1, "Dialog"}},
         {"Dialog 1", "Dialog 2", "C"}},
        {"numbering continues after names in use",
         {"A", "B", "Dialog 1"},
         {{0, "Dialog"}, {1, "Dialog"}},
         {"Dialog 2", "Dialog 3", "Dialog 1"}},
        {"empty keeps the current name", {"Kick", "Snare"}, {{0, ""}}, {"Kick", "Snare"}},
        {"white space only keeps the current name", {"Kick", "Snare"}, {{0, "   "}}, {"Kick", "Snare"}},
        {"empty gets a suffix when another track has the name", {"Kick", "Kick"}, {{0, ""}}, {"Kick 1", "Kick"}},
        {"two tracks sharing a name, both emptied",
         {"Same", "Same", "X"},
         {{0, ""}, {1, ""}},
         {"Same 1", "Same 2", "X"}},
        {"a base ending in a digit gets letters", {"A", "B"}, {{0, "Take 1"}, {1, "Take 1"}}, {"Take 1A", "Take 1B"}},
        {"later rows see the names given to earlier ones",
         {"A", "B", "C"},
         {{0, "Pad"}, {1, "Pad"}, {2, "Pad 1"}},
         {"Pad 1", "Pad 2", "Pad 1A"}},
        {"swapping two names", {"Left", "Right"}, {{0, "Right"}, {1, "Left"}}, {"Right", "Left"}},
        {"names are compared exactly", {"A", "kick"}, {{0, "Kick"}}, {"Kick", "kick"}},
        {"the group folder's name counts as taken", {"A"}, {{0, "DIR"}}, {"DIR 1"}},
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.description);
        // A fresh edit for each row keeps the names of one case from counting as taken in the
        // next.
        RenameEdit e;
        ASSERT_TRUE (e.build (row.existing));

        std::vector<RenameTrackParams> params;
        for (const auto& [index, name] : row.renames)
            params.push_back ({e.idOf ((size_t) index), name});
        RenameTracksAction::run (e.edit, params);

        EXPECT_EQ (e.names(), row.expected);
    }
}

TEST (RenameTracksAction, SkipsRowsForMissingTracksAndAppliesTheOthers)
{
    RenameEdit e;
    ASSERT_TRUE (e.build ({"A", "B"}));
    // The unknown id and the empty id come before the valid row, so stopping at the first bad row
    // would leave B unchanged and fail the test.
    RenameTracksAction::run (e.edit, {{"no-such-track", "Dialog"}, {{}, "Dialog"}, {e.idOf (1), "Dialog"}});

    // The rows for missing tracks do not count towards "Dialog": B gets it bare.
    EXPECT_EQ (e.names(), (Names {"A", "Dialog"}));
    EXPECT_EQ (e.group->getName(), "DIR");
}

TEST (RenameTracksAction, SkipsATrackWhoseRequestedAndCurrentNamesAreBothEmpty)
{
    RenameEdit e;
    ASSERT_TRUE (e.build ({"A", "B"}));
    // Emptied directly on the track, so that neither the row nor the track offers a name to fall
    // back on; the two blanks in the row trim to nothing.
    e.tracks[0]->setName ({});
    RenameTracksAction::run (e.edit, {{e.idOf (0), "  "}, {e.idOf (1), "Bass"}});

    EXPECT_EQ (e.names(), (Names {"", "Bass"}));
}

TEST (RenameTracksAction, NoParamsChangesNothing)
{
    RenameEdit e;
    ASSERT_TRUE (e.build ({"Same", "Same"}));
    // No row asks for either track, so the duplicate that was there before is left unresolved.
    RenameTracksAction::run (e.edit, {});
    EXPECT_EQ (e.names(), (Names {"Same", "Same"}));
}
