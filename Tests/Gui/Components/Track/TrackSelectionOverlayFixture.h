#pragma once

#include "RangeSelectionFixture.h"

#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Track/TrackContent.h"
#include "Gui/Components/Track/TrackSelectionOverlay.h"
#include "Model/TrackDisplayController.h"

#include "Gui/GuiTestSupport.h"

#include <map>
#include <memory>
#include <optional>

// Real lanes of a real edit stacked as the track content panel stacks them, with the time
// selection overlay in front, driven with synthetic mouse events. Message thread; the mouse
// events need an X display.

namespace overlaytest
{
inline constexpr int width = 1000;
inline constexpr int rowHeight = 80;
inline constexpr double samplesPerPixel = 8.0; // the view shows [0, 8000] over 1000 px

inline const juce::ModifierKeys shiftLeft {juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier};
inline const juce::ModifierKeys commandShiftLeft {
    juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier};

/** A panel as the track content panel stacks it: one lane per visible track (rows of 80 px:
    A, B, the folder F, then their group folder), the overlay in front over the whole 1000 x 400 px
    area, so that below the last lane (y 320 on) lies empty panel. Clips: a1 [800, 1600) and
    a2 [2400, 4000) on A, b1 [800, 1600) and b2 [3000, 6000) on B. */
class TrackSelectionOverlayTest : public rangeselectiontest::RangeSelectionFixture
{
protected:
    void SetUp() override
    {
        RangeSelectionFixture::SetUp();
        a1 = addClip (*trackA, 800, 1600);
        a2 = addClip (*trackA, 2400, 4000);
        b1 = addClip (*trackB, 800, 1600);
        b2 = addClip (*trackB, 3000, 6000);

        auto& state = edit.getEditState();
        state.setViewWidthPixels ((float) width);
        state.setViewStartSampleF (0.0);
        state.setSamplesPerPixel (samplesPerPixel);

        panel.setBounds (0, 0, width, 400);
        panel.setVisible (true);
        int y = 0;
        for (const auto& track : edit.getTrackDisplayController().getVisibleTracksInOrder())
        {
            track->setHeight ((float) rowHeight);
            auto lane = std::make_unique<TrackContent> (edit, selectionManager, clipSelection, store, track);
            lane->setBounds (0, y, width, rowHeight);
            panel.addAndMakeVisible (*lane);
            lane->updateLayout();
            lanes[track->getId()] = std::move (lane);
            y += rowHeight;
        }
        ASSERT_EQ (y, 4 * rowHeight);

        overlay = std::make_unique<TrackSelectionOverlay> (edit, selectionManager, clipSelection);
        overlay->setBounds (panel.getLocalBounds());
        panel.addAndMakeVisible (*overlay);
    }

    void TearDown() override
    {
        overlay.reset();
        lanes.clear();
    }

    /** The row's y centre: 0 track A, 1 track B, 2 the folder F, 3 the group folder. */
    static float row (int index) { return (float) (index * rowHeight + rowHeight / 2); }
    static float xOf (int64_t sample) { return (float) ((double) sample / samplesPerPixel); }

    void press (juce::Point<float> at, juce::ModifierKeys modifiers = guitest::left)
    {
        pressedAt = at;
        overlay->mouseDown (guitest::mouseEvent (*overlay, at, modifiers));
    }

    void drag (juce::Point<float> to, juce::ModifierKeys modifiers = guitest::left)
    {
        overlay->mouseDrag (guitest::mouseEvent (*overlay, to, modifiers, pressedAt));
    }

    void release (juce::Point<float> at)
    {
        overlay->mouseUp (guitest::mouseEvent (*overlay, at, guitest::none, pressedAt));
    }

    std::optional<SelectionRange> range() const { return edit.getEditState().getSelectionRange(); }
    int64_t cursorSample() const { return edit.getEditState().getCursorSample(); }

    juce::Component panel;
    CurveEditorPreviewStore store;
    std::map<juce::String, std::unique_ptr<TrackContent>> lanes;
    std::unique_ptr<TrackSelectionOverlay> overlay;
    std::shared_ptr<AudioClip> a1, a2, b1, b2;
    juce::Point<float> pressedAt;
};

} // namespace overlaytest
