#pragma once

#include "Gui/Components/Track/TimelineRulerCachedLayer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

/** The strip above the lanes with the time scale of the visible range. It draws nothing
    itself: it hosts the cached layer and invalidates it when the view start, the zoom, the
    frame rate or the session start timecode changes (nothing else in the edit state, so
    playback never redraws it). The owner sets its bounds.

    Message thread only. */
class TimelineRuler : public juce::Component, private juce::ValueTree::Listener
{
public:
    /** Sized (0, rulerHeight) until the owner places it. */
    TimelineRuler (const Edit& edit, int rulerHeight);
    ~TimelineRuler() override;

    /** Stores a new height and redraws the layer; the owner still sets the bounds. */
    void setRulerHeight (int height);
    int getRulerHeight() const noexcept { return rulerHeight; }

    /** The layer, for owners that measure or inspect it. */
    TimelineRulerCachedLayer& getLayer() noexcept { return layer; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    TimelineRulerCachedLayer layer;
    int rulerHeight;
    /** The edit state's root, kept to unregister from it. */
    juce::ValueTree stateTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineRuler)
};
