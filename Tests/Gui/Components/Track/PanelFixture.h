#pragma once

#include "RangeSelectionFixture.h"

#include "Audio/Transport.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackContentPanel.h"
#include "Model/TrackHierarchyController.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// The timeline panel over a real edit: the group folder DIR holding audio tracks A and B
// (stereo), the folder F and a mono audio track M; every track 80 px
// high, in a panel 1000 px wide without the ruler row, over the view [0, 128000) at 128
// samples per pixel. The pointer the auto-scroll reads is placed by the test. Message
// thread (the test thread).

namespace paneltest
{
class PanelFixture : public rangeselectiontest::RangeSelectionFixture
{
protected:
    static constexpr int width = 1000;
    static constexpr int trackHeight = 80;
    static constexpr int64_t samplesPerPixel = 128;

    static constexpr int64_t at (int x) { return x * samplesPerPixel; }

    void SetUp() override
    {
        RangeSelectionFixture::SetUp();
        monoTrack = std::dynamic_pointer_cast<AudioTrack> (
            edittest::addTrack (edit, TrackType::Audio, "M", edittest::groupFolder (edit)));
        ASSERT_NE (monoTrack, nullptr);
        monoTrack->setFormat (ChannelsFormat::Mono);
        trackA->setFormat (ChannelsFormat::Stereo);
        trackB->setFormat (ChannelsFormat::Stereo);

        auto& state = edit.getEditState();
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel ((double) samplesPerPixel);
        state.setSelectedEditTool (EditState::kObjectSelectionToolId);

        panel = std::make_unique<TrackContentPanel> (edit, selectionManager, clipSelection, refresh);
        panel->setScreenPointerSource ([this] { return panel->localPointToGlobal (pointer); });
        panel->setShowsEmbeddedRulerRow (false);
        panel->setBounds (0, 0, width, 5 * trackHeight);
    }

    void TearDown() override { panel.reset(); }

    /** Runs the panel's and the lanes' pending layouts. */
    static void settle() { test::runPostedMessages(); }

    TrackContent& laneOf (const Track& track)
    {
        auto* lane = panel->findLane (track.getId());
        EXPECT_NE (lane, nullptr) << track.getName();
        return *lane;
    }

    static AudioClipComponent& viewOf (TrackContent& lane, const AudioClip& clip)
    {
        for (const auto& view : lane.getClipViews())
            if (view->getClip().getId() == clip.getId())
                return *view;
        ADD_FAILURE() << "no view for " << clip.getId();
        return *lane.getClipViews().front();
    }

    /** A mouse event on the view at a panel position, pressed at another. */
    juce::MouseEvent viewEvent (AudioClipComponent& view, juce::Point<float> at, juce::Point<float> press) const
    {
        return guitest::mouseEvent (view, view.getLocalPoint (panel.get(), at), guitest::left,
                                    view.getLocalPoint (panel.get(), press));
    }

    /** Presses on the clip's view at a panel position and drags through the positions. */
    void pressAndDrag (const std::shared_ptr<AudioClip>& clip, const Track& track, juce::Point<float> press,
                       std::initializer_list<juce::Point<float>> through)
    {
        auto& view = viewOf (laneOf (track), *clip);
        view.mouseDown (viewEvent (view, press, press));
        for (const auto& p : through)
            view.mouseDrag (viewEvent (view, p, press));
    }

    void release (const std::shared_ptr<AudioClip>& clip, const Track& track, juce::Point<float> at,
                  juce::Point<float> press)
    {
        auto& view = viewOf (laneOf (track), *clip);
        view.mouseUp (viewEvent (view, at, press));
    }

    void tick() { panel->playbackUiRefreshTick (1.0f / 30.0f); }

    double viewStart() const { return edit.getEditState().getViewStartSampleF(); }

    std::shared_ptr<AudioTrack> monoTrack;
    PlaybackUiRefreshController refresh {edit.getEditState(), 30, false, nullptr};
    std::unique_ptr<TrackContentPanel> panel;
    juce::Point<int> pointer; ///< panel coordinates
};
} // namespace paneltest
