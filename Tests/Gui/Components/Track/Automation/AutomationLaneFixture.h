#pragma once

#include "../../../../Automation/AutomationManagerTestSupport.h"
#include "../../../../Model/EditTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Editing/SelectionManager.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackContentTypeStore.h"

#include <gtest/gtest.h>

#include <memory>

// A real edit with two audio tracks whose lanes show their "cutoff" automation (a 0..1
// parameter), for the automation lane adapter and overlay tests. Message thread.

namespace automationlanetest
{
using automation_test::Points;

/** The view shows samples [0, 6000) over 750 px (8 samples per px); lanes are 750 x 80 px.
    Track A's lane: 0 -> 0.5, 1000 -> 0.25, 3000 -> 0.75; track B's: 0 -> 0.5, 2000 -> 0.5.
    Both tracks show their automation lane and are selected. */
class AutomationLaneFixture : public ::testing::Test
{
protected:
    static constexpr float laneWidth = 750.0f;
    static constexpr int laneHeight = 80;

    void SetUp() override
    {
        auto dir = edittest::groupFolder (edit);
        trackA = edittest::addTrack (edit, TrackType::Audio, "A", dir)->getId();
        trackB = edittest::addTrack (edit, TrackType::Audio, "B", dir)->getId();
        idA = ParameterId::fromTrackId (trackA, "cutoff");
        idB = ParameterId::fromTrackId (trackB, "cutoff");
        edit.registerTrackParameter (trackA, automation_test::unitDefinition ("cutoff"));
        edit.registerTrackParameter (trackB, automation_test::unitDefinition ("cutoff"));
        manager().restoreCommittedPoints (idA, laneA);
        manager().restoreCommittedPoints (idB, {{0, 0.5f}, {2000, 0.5f}});

        auto& state = edit.getEditState();
        state.setViewWidthPixels (laneWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (8.0);

        for (const auto& [track, id] : {std::pair {trackA, idA}, std::pair {trackB, idB}})
        {
            state.setTrackSelectedDisplayMode (track, TrackContentTypeStore::automationDisplayModeId());
            state.setTrackSelectedAutomationParameterId (track, id);
        }

        selection.setSelection ({trackA, trackB});
        edit.getUndoManager().clearUndoHistory();
    }

    AutomationManager& manager() { return edit.getAutomationManager(); }
    Points committed (const ParameterId& id) { return manager().getCommittedPoints (id); }

    void showContent (const juce::String& track)
    {
        edit.getEditState().setTrackSelectedDisplayMode (track, TrackContentTypeStore::contentDisplayModeId());
    }

    /** The names of the undo steps, most recent first. */
    std::string undoSteps() { return edit.getUndoManager().getUndoDescriptions().joinIntoString ("|").toStdString(); }

    static float yOf (float value) { return 2.0f + (laneHeight - 4.0f) * (1.0f - value); }

    const Points laneA {{0, 0.5f}, {1000, 0.25f}, {3000, 0.75f}};
    Edit edit;
    SelectionManager selection {edit};
    juce::String trackA, trackB;
    ParameterId idA, idB;
};
} // namespace automationlanetest
