#pragma once

#include "Gui/Components/Track/AudioClip/WaveformPaintStrategy.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ClipDragController;
class Edit;

/** Paints the moves a clip drag plans as half-transparent ghost clips over the track area,
    each on its target track's row at its new position. Laid over every lane; never takes a
    mouse click. Paints nothing while the drag shows no preview. Message thread only. */
class ClipDragOverlay : public juce::Component
{
public:
    ClipDragOverlay (Edit& edit, const ClipDragController& controller);

    void paint (juce::Graphics& g) override;

private:
    Edit& edit;
    const ClipDragController& controller;
    WaveformPaintStrategy paintStrategy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipDragOverlay)
};
