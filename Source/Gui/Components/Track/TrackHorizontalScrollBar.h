#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class Edit;

/** The horizontal scroll bar under the timeline: its thumb shows which part of the project
    the view covers and moves the view start when dragged. The zoom never changes here.

    The bar spans the total length, the larger of the view end and the project end; the
    thumb is at least 16 px wide. A press on the thumb grabs it where it was pressed; a press
    beside it centres the thumb on the pointer at once. The bar repaints on any change of
    the edit state.

    Message thread only. */
class TrackHorizontalScrollBar : public juce::Component, private juce::ValueTree::Listener
{
public:
    /** Thumb placement for a bar of the given width; one function for paint and pointer. */
    struct Geometry
    {
        int64_t viewLength = 0; ///< view end - view start
        int64_t total = 0;      ///< max(view end, project end)
        float thumbWidth = 0.0f;
        float thumbX = 0.0f;

        /** False when the bar can neither be drawn nor moved (no width, view or total). */
        bool isUsable (float width) const noexcept { return width > 0.0f && viewLength > 0 && total > 0; }
    };

    static constexpr float minimumThumbWidth = 16.0f;

    /** The height the main window gives the bar under the lanes. */
    static constexpr int getPreferredHeight() noexcept { return 6; }

    static Geometry computeGeometry (int64_t viewStart, int64_t viewEnd, int64_t projectEnd, float width) noexcept;

    explicit TrackHorizontalScrollBar (Edit& edit);
    ~TrackHorizontalScrollBar() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    /** Moves the view so that the thumb's left edge sits at x (held inside the bar's travel),
        keeping the view length; no undo. */
    void setViewStartFromThumb (float x);

private:
    //==============================================================================
    Geometry currentGeometry() const;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { repaint(); }

    Edit& edit;
    juce::ValueTree stateRoot;
    bool dragging = false;
    float grabOffset = 0.0f;
    float thumbX = 0.0f; ///< where the last paint put the thumb: presses are judged against what is seen

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackHorizontalScrollBar)
};
