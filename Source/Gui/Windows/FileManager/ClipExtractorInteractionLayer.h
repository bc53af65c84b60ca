#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ClipSelectionOverlay;
class ImportClipMarkerOverlay;

/** A transparent layer over the clip extractor's waveform that takes every press, drag and
    key there and offers each first to the markers, then to the cursor: a press on a marker's
    handle works on the marker, any other press places the cursor. Paints nothing.

    Message thread only. */
class ClipExtractorInteractionLayer : public juce::Component
{
public:
    ClipExtractorInteractionLayer (ImportClipMarkerOverlay* markerOverlay, ClipSelectionOverlay* selectionOverlay);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    ImportClipMarkerOverlay* markerOverlay;
    ClipSelectionOverlay* selectionOverlay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipExtractorInteractionLayer)
};
