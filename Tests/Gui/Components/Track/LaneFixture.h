#pragma once

#include "RangeSelectionFixture.h"

#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentPanel.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Lanes of a real edit: tracks A and B of the range selection fixture, each lane 1000 x 80
// px over the view [0, 128000) (128 samples per pixel: zoom levels are powers of two),
// inside a panel that records what the lanes tell it, or alone. Message thread (the test
// thread).

namespace lanetest
{
/** A panel that records the lane calls instead of acting on them; it keeps no lanes of its
    own (the tests place theirs) and ignores the refresh tick. */
class RecordingPanel : public TrackContentPanel
{
public:
    using TrackContentPanel::TrackContentPanel;
    void resized() override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}
    void playbackUiRefreshTick (float) override {}
    bool startClipDrag (const AudioClip&, const juce::String&, const juce::MouseEvent&) override
    {
        calls.push_back ("startClipDrag");
        return true;
    }
    void updateClipDrag (const juce::MouseEvent&) override { calls.push_back ("updateClipDrag"); }
    ClipDragController::Result endClipDrag (const juce::MouseEvent&) override
    {
        calls.push_back ("endClipDrag");
        ClipDragController::Result result;
        result.wasClick = endsAsClick;
        return result;
    }
    void updateClipTrimPreview (const juce::String&, const juce::String& clipId, int64_t sample, bool, bool,
                                float x) override
    {
        calls.push_back ("trimPreview " + clipId.toStdString() + " " + std::to_string (sample) + " x" +
                         std::to_string ((int) x));
    }
    void clearClipTrimPreview() override { calls.push_back ("clearTrimPreview"); }
    void cancelClipGesturePreviews() override { calls.push_back ("cancelPreviews"); }

    std::vector<std::string> calls;
    bool endsAsClick = false;
};

class LaneFixture : public rangeselectiontest::RangeSelectionFixture
{
protected:
    static constexpr int laneWidth = 1000;
    static constexpr int laneHeight = 80;
    static constexpr int64_t samplesPerPixel = 128;

    /** The sample at a lane x. */
    static constexpr int64_t at (int x) { return x * samplesPerPixel; }

    void SetUp() override
    {
        RangeSelectionFixture::SetUp();
        auto& state = edit.getEditState();
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel ((double) samplesPerPixel);
        state.setViewWidthPixels ((float) laneWidth);
        state.setSelectedEditTool (EditState::kObjectSelectionToolId);
        panel.setBounds (0, 0, laneWidth, 2 * laneHeight);
    }

    /** A lane of the track, laid out at the given y, inside the recording panel or alone. */
    std::unique_ptr<TrackContent> makeLane (const std::shared_ptr<Track>& track, int y = 0, bool inPanel = true)
    {
        auto lane = std::make_unique<TrackContent> (edit, selectionManager, clipSelection, previewStore, track);
        if (inPanel)
            panel.addAndMakeVisible (*lane);
        lane->setBounds (0, y, laneWidth, laneHeight);
        return lane;
    }

    static AudioClipComponent& viewOf (TrackContent& lane, const AudioClip& clip)
    {
        for (const auto& view : lane.getClipViews())
            if (view->getClip().getId() == clip.getId())
                return *view;
        ADD_FAILURE() << "no view for " << clip.getId();
        return *lane.getClipViews().front();
    }

    /** A mouse event on the view at a lane x (y 60, inside every clip body). */
    static juce::MouseEvent laneEvent (AudioClipComponent& view, float laneX, float pressLaneX,
                                       juce::ModifierKeys modifiers = guitest::left)
    {
        const auto offset = (float) view.getX();
        return guitest::mouseEvent (view, {laneX - offset, 60.0f}, modifiers, {pressLaneX - offset, 60.0f});
    }

    /** Press at one lane x, drag through the others, release at the last. */
    static void dragOnView (AudioClipComponent& view, float pressX, std::vector<float> xs,
                            juce::ModifierKeys releaseModifiers = guitest::left)
    {
        view.mouseDown (laneEvent (view, pressX, pressX));
        for (const auto x : xs)
            view.mouseDrag (laneEvent (view, x, pressX));
        view.mouseUp (laneEvent (view, xs.empty() ? pressX : xs.back(), pressX, releaseModifiers));
    }

    /** The clip with that id as the tracks hold it now: edits and undo replace clip objects. */
    const AudioClip& now (const std::shared_ptr<AudioClip>& clip) const
    {
        for (const auto& track : {trackA, trackB})
            for (const auto& c : track->getClips())
                if (c->getId() == clip->getId())
                    return *c;
        ADD_FAILURE() << "no clip " << clip->getId();
        return *clip;
    }

    /** Every clip and crossfade of both tracks as text: what an undo must give back. */
    juce::String clipState() const
    {
        juce::String text;
        for (const auto& track : {trackA, trackB})
        {
            text << track->getName() << ":";
            for (const auto& clip : track->getClips())
                text << " " << clip->getId() << "[" << clip->getSessionStartSample() << ","
                     << clip->getSessionEndSample() << ") in" << clip->getFadeIn().lengthSamples << " out"
                     << clip->getFadeOut().lengthSamples;
            for (const auto& crossfade : track->getCrossfades())
                text << " x" << crossfade.getId() << "@" << crossfade.getCutSample() << "/"
                     << crossfade.getHalfLengthSamples();
            text << "\n";
        }
        return text;
    }

    /** Undo gives back the state before the commit, redo the one after. */
    void expectUndoRedoExact (const juce::String& before)
    {
        const auto after = clipState();
        ASSERT_TRUE (edit.getUndoManager().undo());
        EXPECT_EQ (clipState(), before);
        ASSERT_TRUE (edit.getUndoManager().redo());
        EXPECT_EQ (clipState(), after);
    }

    CurveEditorPreviewStore previewStore;
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    RecordingPanel panel {edit, selectionManager, clipSelection, refresh};
};
} // namespace lanetest
