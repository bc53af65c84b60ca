#pragma once

#include "../../../../../Model/EditTestSupport.h"

#include "Editing/ClipCreationActions.h"
#include "Editing/ClipSelectionManager.h"
#include "Editing/TrackLayoutMapper.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A real edit for the clip drag and trim tests (ClipScene): tracks of the given kinds in a
// group folder (whose row comes last), each 80 px tall, under a 1000 px wide panel showing samples [0, 8000) (8 samples per pixel). Clips
// are made by the undoable clip creation action on a small stereo WAV file the fixture
// writes. Message thread.

namespace clipeditingtest
{
constexpr int panelWidth = 1000;
constexpr int rowHeight = 80;
constexpr double samplesPerPixel = 8.0;
constexpr int64_t fileLength = 16384;

/** One edit with its tracks, clips and panel; a table builds one per case. */
struct ClipScene
{
    explicit ClipScene (const std::vector<TrackType>& types)
    {
        source = folder.getChildFile ("source.wav");
        // A different constant per channel, so a waveform shows on both lanes.
        EXPECT_TRUE (test::writeFloatWavFile (source, 2, fileLength, 48000.0,
                                              [] (int channel, juce::int64) { return channel == 0 ? 0.5f : -0.25f; }));
        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) panelWidth);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);

        // Only group folders sit at the root: the tracks are the children of one, whose
        // own row follows theirs.
        const auto group = edittest::groupFolder (edit);
        for (size_t i = 0; i < types.size(); ++i)
            tracks.push_back (edittest::addTrack (edit, types[i], "T" + juce::String ((int) i), group));
        const TrackLayoutMapper mapper (edit);
        for (size_t i = 0; i < types.size(); ++i)
            EXPECT_EQ (displayIndex ((int) i), (int) i);
        top = (float) mapper.getTrackBoundsAtIndex (displayIndex (0), panelWidth).getY();
        panel.setSize (panelWidth, rowHeight * mapper.getTrackCount());
    }

    /** The display index of the track. */
    int displayIndex (int trackIndex) const
    {
        return TrackLayoutMapper (edit).getTrackIndexForId (trackId (trackIndex)).value_or (-1);
    }

    /** A point of the tracks' area (y 0 at the first track's top) in panel coordinates. */
    juce::Point<float> at (juce::Point<float> p) const { return p.translated (0.0f, top); }

    std::shared_ptr<AudioTrack> audioTrack (int index) const
    {
        return std::dynamic_pointer_cast<AudioTrack> (tracks.at ((size_t) index));
    }

    juce::String trackId (int index) const { return tracks.at ((size_t) index)->getId(); }

    /** A clip made on the track by the undoable creation action ("Create Clip"); returns its
        id. The scene keeps no reference to the clip object. */
    juce::String createClip (int trackIndex, int64_t start, int64_t end, int64_t fileStart = 0)
    {
        auto track = audioTrack (trackIndex);
        EXPECT_NE (track, nullptr);
        if (track == nullptr)
            return {};
        const auto before = track->getClips().size();
        edit.getUndoManager().beginNewTransaction ("Create Clip");
        edit.getUndoManager().perform (new CreateClipFromAudioFileAction (edit, track->getId(), source, {}, start, end,
                                                                          fileStart, 48000.0));
        EXPECT_EQ (track->getClips().size(), before + 1);
        return track->getClips().empty() ? juce::String() : track->getClips().back()->getId();
    }

    std::shared_ptr<AudioClip> findClip (const juce::String& clipId, int trackIndex) const
    {
        for (const auto& clip : audioTrack (trackIndex)->getClips())
            if (clip != nullptr && clip->getId() == clipId)
                return clip;
        return nullptr;
    }

    /** A left-button event at the position of a gesture pressed there (both in the tracks'
        area). */
    juce::MouseEvent event (juce::Point<float> position, juce::Point<float> pressPosition)
    {
        return guitest::mouseEvent (panel, at (position), guitest::left, at (pressPosition));
    }

    test::TemporaryFolder folder;
    juce::File source;
    Edit edit;
    ClipSelectionManager selection {edit};
    std::vector<std::shared_ptr<Track>> tracks;
    float top = 0.0f; ///< the first track's top in the panel
    juce::Component panel;
};
} // namespace clipeditingtest
