#pragma once

#include "../../../Model/EditTestSupport.h"

#include "Editing/ClipSelectionManager.h"
#include "Editing/CursorController.h"
#include "Editing/SelectionManager.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/TrackContentTypeStore.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

// A real edit for the tests of the time selection and the clip selection that follows it:
// audio tracks A and B and a folder track F in one group folder, clips on a small WAV file
// the fixture writes, the selection managers and the cursor wired as the main window wires
// them. Message thread (the test thread).

namespace rangeselectiontest
{
class RangeSelectionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto dir = edittest::groupFolder (edit);
        trackA = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "A", dir));
        trackB = std::dynamic_pointer_cast<AudioTrack> (edittest::addTrack (edit, TrackType::Audio, "B", dir));
        folderTrack = edittest::addTrack (edit, TrackType::Folder, "F", dir);
        ASSERT_NE (trackA, nullptr);
        ASSERT_NE (trackB, nullptr);
        ASSERT_NE (folderTrack, nullptr);

        const auto file = folder.getChildFile ("source.wav");
        ASSERT_TRUE (test::writeFloatWavFile (file, 1, 48000, 48000.0, [] (int, juce::int64) { return 0.25f; }));
        source = AudioFile::get (file);
        ASSERT_NE (source, nullptr);

        selectionManager.setCursorController (&cursor);
    }

    /** A clip [start, end) on the track, added to its list; its file material starts 4000
        samples into the file so that a crossfade can extend its head. */
    std::shared_ptr<AudioClip> addClip (AudioTrack& track, int64_t start, int64_t end, int64_t fadeIn = 0,
                                        int64_t fadeOut = 0)
    {
        auto clip = AudioClip::create (source, 4000, start, end);
        if (fadeIn > 0)
            clip->setFadeInLength (fadeIn, FadeCurveType::Linear, 2.0f);
        if (fadeOut > 0)
            clip->setFadeOutLength (fadeOut, FadeCurveType::Linear, 2.0f);
        auto clips = track.getClips();
        clips.push_back (clip);
        track.replaceClips (clips);
        return clip;
    }

    /** A crossfade between two neighbouring clips; fails the test when the track refuses it. */
    juce::String addCrossfade (AudioTrack& track, const std::shared_ptr<AudioClip>& left,
                               const std::shared_ptr<AudioClip>& right, int64_t cut, int64_t half)
    {
        TrackCrossfade crossfade (left->getId(), right->getId(), cut, half, FadeCurveType::Linear, 2.0f);
        const auto id = crossfade.getId();
        EXPECT_TRUE (track.addOrUpdateCrossfade (std::move (crossfade)));
        return id;
    }

    static EditState::SelectedClipEntry wholeClip (const AudioTrack& track, const AudioClip& clip)
    {
        return {clip.getId(), track.getId(), true, false, false};
    }

    void showAutomation (const Track& track)
    {
        edit.getEditState().setTrackSelectedDisplayMode (track.getId(),
                                                         TrackContentTypeStore::automationDisplayModeId());
    }

    /** The clip selection as sorted keys, so that comparisons ignore order. */
    std::vector<juce::String> selectedKeys() const
    {
        std::vector<juce::String> keys;
        for (const auto& entry : clipSelection.getSelectedClipEntries())
            keys.push_back (ClipSelectionDelta::keyOf (entry));
        for (const auto& crossfade : clipSelection.getSelectedCrossfades())
            keys.push_back (ClipSelectionDelta::keyOf (crossfade));
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    static std::vector<juce::String> sortedKeys (std::vector<juce::String> keys)
    {
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    /** The key of a clip entry with the facet digits (clip, fade-in, fade-out). */
    static juce::String key (const AudioTrack& track, const AudioClip& clip, const char* facets = "100")
    {
        return track.getId() + "::" + clip.getId() + "::" + facets;
    }

    static juce::String key (const AudioTrack& track, const juce::String& crossfadeId)
    {
        return track.getId() + "::" + crossfadeId;
    }

    test::TemporaryFolder folder;
    Edit edit;
    SelectionManager selectionManager {edit};
    CursorController cursor {edit, selectionManager};
    ClipSelectionManager clipSelection {edit};
    std::shared_ptr<AudioTrack> trackA, trackB;
    std::shared_ptr<Track> folderTrack;
    std::shared_ptr<AudioFile> source;
};
} // namespace rangeselectiontest
