/*
 * Test base class that the inspector suites derive from. SetUp builds the tracks through the
 * edittest helpers, and the other helpers change the edit or read it back in the form the tests
 * compare, such as ordered ids and undo names joined in one string. The track pointers are null
 * until SetUp has run, so a derived SetUp calls this one first. Parameters come before values: a
 * send's level can be set only after addSend has registered it.
 */
#pragma once

#include "../../../Model/EditTestSupport.h"
#include "../../Components/Track/Automation/PluginEditorTestSupport.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "Editing/SelectionManager.h"
#include "Model/DeleteTracksRequest.h"
#include "Model/Edit.h"
#include "Model/Send.h"
#include "Model/TrackLifecycleService.h"

#include <gtest/gtest.h>

// A real edit with three stereo audio tracks A, B, C and two aux destinations X and Y, for
// the inspector's target scope, binders and sections. Message thread.

namespace inspectortest
{
class InspectorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = addStereoTrack ("A");
        b = addStereoTrack ("B");
        c = addStereoTrack ("C");
        x = edittest::addTrack (edit, TrackType::Aux, "X", edittest::groupFolder (edit));
        y = edittest::addTrack (edit, TrackType::Aux, "Y", edittest::groupFolder (edit));
    }

    /** A stereo audio track; towards a stereo output it has a width too. */
    std::shared_ptr<Track> addStereoTrack (const juce::String& name)
    {
        auto track = edittest::addTrack (edit, TrackType::Audio, name, edittest::groupFolder (edit));
        track->setFormat (ChannelsFormat::Stereo);
        if (! edit.getParameterStore().findTrackParameter (track->getId(), NativeParameterKeys::width))
            edit.registerTrackParameter (track->getId(), {NativeParameterKeys::width, "Width", {0.0f, 1.0f}, 1.0f, false});
        return track;
    }

    AutomationManager& manager() { return edit.getAutomationManager(); }

    /** Holds the parameter at a plain value (a one-point lane). */
    void setPlain (const std::shared_ptr<Track>& track, const juce::String& key, float plain)
    {
        const auto id = ParameterId::fromTrackId (track->getId(), key);
        const auto definition = edit.getParameterStore().findParameter (id);
        ASSERT_TRUE (definition.has_value()) << key;
        // Volumes and send levels are given in dB and go through the dB curve, while pan and width
        // are scaled linearly by the range of their own definition.
        const auto normalised = key == NativeParameterKeys::volume || NativeParameterKeys::isSendVolume (key)
                                    ? VolumeDbCurve::dbToNormalized (plain)
                                    : definition->range.convertTo0to1 (plain);
        manager().restoreCommittedPoints (id, {{0, normalised}}); // false when already so
    }

    // Adds the send and then registers its level as a parameter. With the first step alone the
    // send exists, but setPlain finds no definition for its level and the send binder skips its
    // slot.
    void addSend (const std::shared_ptr<Track>& from, const std::shared_ptr<Track>& to)
    {
        from->addSend (Send::create (to, {}));
        edit.registerTrackSendVolumeParameter (from->getId(), to->getId(), to->getName());
    }

    void deleteTrack (const std::shared_ptr<Track>& track)
    {
        DeleteTracksRequest request;
        request.trackIds = {track->getId()};
        ASSERT_FALSE (edittest::lifecycle (edit).deleteTracks (request).empty());
    }

    std::string undoSteps() { return edit.getUndoManager().getUndoDescriptions().joinIntoString ("|").toStdString(); }

    static std::vector<juce::String> idsOf (std::initializer_list<std::shared_ptr<Track>> tracks)
    {
        std::vector<juce::String> ids;
        for (const auto& t : tracks)
            ids.push_back (t->getId());
        return ids;
    }

    // Declared before the selection manager, which is built on it and destroyed before it.
    Edit edit;
    SelectionManager selection {edit};
    std::shared_ptr<Track> a, b, c, x, y;
    plugineditortest::RecordingGestureInput gestures;
};
} // namespace inspectortest
