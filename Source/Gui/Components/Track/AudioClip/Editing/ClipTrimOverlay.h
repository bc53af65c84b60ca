#pragma once

#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ClipTrimController;
class Edit;

/** Paints the trim preview: the trimmed copy of the clip over its track's row, with a bright
    handle bar at the moving edge. Laid over every lane; never takes a mouse click. Paints
    nothing without a preview. Message thread only. */
class ClipTrimOverlay : public juce::Component
{
public:
    ClipTrimOverlay (Edit& edit, const ClipTrimController& controller);

    void paint (juce::Graphics& g) override;

private:
    Edit& edit;
    const ClipTrimController& controller;
    WaveformPaintStrategy paintStrategy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipTrimOverlay)
};
