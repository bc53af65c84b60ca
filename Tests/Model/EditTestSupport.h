/*
 * Creates folders and tracks through the edit's lifecycle service and captures the edit's state
 * for comparison. The name helpers turn track and id lists into readable names, so a failed
 * comparison shows which track is out of place. For a failing operation, a test takes
 * EditSnapshot::of before it and hands that to expectUnchanged afterwards, which takes a second
 * snapshot and compares the two.
 */
#pragma once

#include "Automation/AutomationManager.h"
#include "Automation/ParameterStore.h"
#include "Model/CreateTrackRequest.h"
#include "Model/Edit.h"
#include "Model/Track.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Small builders for edits with tracks in folders, and a snapshot of everything a failed
// lifecycle operation must leave alone.

namespace edittest
{
inline TrackLifecycleService& lifecycle (Edit& edit)
{
    return edit.getTrackLifecycleService();
}

/** The standard group folder with the key, created when missing. */
inline std::shared_ptr<TrackGroupFolder> groupFolder (Edit& edit, const juce::String& key = "DIR")
{
    auto folder = lifecycle (edit).ensureGroupFolderExists (key);
    // Only EXPECT can be used here, since ASSERT returns without a value. A failure is recorded
    // and the null pointer still reaches the caller.
    EXPECT_NE (folder, nullptr);
    return folder;
}

/** A new track of the kind as the last child of the parent; fails the test when refused. */
inline std::shared_ptr<Track> addTrack (Edit& edit, TrackType type, const juce::String& name,
                                        const std::shared_ptr<Track>& parent, const juce::String& outputId = {})
{
    CreateTrackRequest request;
    request.type = type;
    request.name = name;
    // A null parent is passed on as an empty folder id instead of being dereferenced.
    request.parentFolderId = parent != nullptr ? parent->getId() : juce::String();
    request.outputTrackId = outputId;
    auto track = lifecycle (edit).createTrack (request);
    EXPECT_NE (track, nullptr) << name;
    return track;
}

/** The names of the tracks in the edit's list order. */
inline std::vector<juce::String> trackNames (const Edit& edit)
{
    std::vector<juce::String> names;
    // A null entry is given a text of its own, so a broken list fails the comparison readably
    // instead of crashing.
    for (const auto& track : edit.getTracks())
        names.push_back (track != nullptr ? track->getName() : juce::String ("<null>"));
    return names;
}

/** The names of the ids, through the edit's map. */
inline std::vector<juce::String> namesOf (const Edit& edit, const std::vector<juce::String>& ids)
{
    std::vector<juce::String> names;
    for (const auto& id : ids)
    {
        const auto track = TrackLookup::findTrackById (edit, id);
        // An id the edit does not know comes out as the id behind a question mark, so a stale
        // hierarchy entry can be seen in the failure text.
        names.push_back (track != nullptr ? track->getName() : "?" + id);
    }
    return names;
}

/** The names of a folder's children in the edit's hierarchy. */
inline std::vector<juce::String> childNames (const Edit& edit, const std::shared_ptr<Track>& folder)
{
    // The folder must not be null. The order is that of the hierarchy, which is kept apart from
    // the edit's track list.
    return namesOf (edit, edit.getTrackHierarchy().getChildrenOrderTrackIds (folder->getId()));
}

/** Everything of the edit that track operations may change. */
struct EditSnapshot
{
    // Kept in list order, so a mere reordering counts as a change.
    std::vector<juce::String> trackIds;
    std::vector<juce::String> mapIds;
    std::vector<juce::String> rootOrder;
    std::map<juce::String, std::vector<juce::String>> folders;
    // Keyed by track id; an empty string stands for no parent, and in outputs for no output.
    std::map<juce::String, juce::String> parents;
    std::map<juce::String, juce::String> outputs;
    juce::String trackStateNodes;
    // A track without parameters gets no entry, because the entry is made when its first key is
    // added.
    std::map<juce::String, std::vector<juce::String>> parameterKeys;
    std::vector<juce::String> lanes;

    // Copies ids and texts and keeps no track pointers, so a snapshot neither keeps tracks alive
    // nor changes with them.
    static EditSnapshot of (const Edit& edit)
    {
        EditSnapshot s;
        for (const auto& track : edit.getTracks())
        {
            s.trackIds.push_back (track->getId());
            s.parents[track->getId()] = track->getParent() != nullptr ? track->getParent()->getId() : juce::String();
            // The output is a weak reference. One whose target is gone locks to null and is
            // recorded like a track with no output.
            const auto output = track->getOutput().lock();
            s.outputs[track->getId()] = output != nullptr ? output->getId() : juce::String();
        }
        for (const auto& [id, track] : edit.getTrackMap())
            s.mapIds.push_back (id);
        // Sorting takes the map's own iteration order out of the comparison.
        std::sort (s.mapIds.begin(), s.mapIds.end());

        s.rootOrder = edit.getTrackHierarchy().getRootOrderTrackIds();
        for (const auto& [folderId, children] : edit.getTrackHierarchy().getChildrenOrderByFolderId())
            s.folders[folderId] = children;

        // The const is cast away to reach the edit state; the lines below only read through it.
        auto& state = const_cast<Edit&> (edit).getEditState();
        // The text copy matters: a ValueTree is a handle to shared data, so a stored tree would
        // show later changes in the old snapshot too.
        s.trackStateNodes = state.getRoot().getChildWithName ("TRACKS").toXmlString();

        for (const auto& id : s.mapIds)
            for (const auto& definition : edit.getParameterStore().getTrackParameters (id))
                s.parameterKeys[id].push_back (definition.key);

        // Lanes are not sorted, so the order in which the manager returns them is compared as
        // well.
        for (const auto& laneId : edit.getAutomationManager().getRegisteredParameterIds())
            s.lanes.push_back (laneId.toString());
        return s;
    }

    bool operator== (const EditSnapshot&) const = default;
};

// Compares part by part instead of with operator==, so a failure names what changed. A field added
// to EditSnapshot needs its own line here.
inline void expectUnchanged (const EditSnapshot& before, const Edit& edit)
{
    const auto after = EditSnapshot::of (edit);
    EXPECT_EQ (after.trackIds, before.trackIds);
    EXPECT_EQ (after.mapIds, before.mapIds);
    EXPECT_EQ (after.rootOrder, before.rootOrder);
    EXPECT_EQ (after.folders, before.folders);
    EXPECT_EQ (after.parents, before.parents);
    EXPECT_EQ (after.outputs, before.outputs);
    EXPECT_EQ (after.trackStateNodes, before.trackStateNodes);
    EXPECT_EQ (after.parameterKeys, before.parameterKeys);
    EXPECT_EQ (after.lanes, before.lanes);
}
} // namespace edittest
