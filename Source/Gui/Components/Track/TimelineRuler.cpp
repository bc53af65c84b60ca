/*
 * Hosts the cached layer with the time scale and tells it when its picture is stale. Changes
 * arrive through a listener on the edit state's root, held from construction to destruction, while
 * a new height comes from the owner.
 */
#include "Gui/Components/Track/TimelineRuler.h"

#include "Debug/PaintProbe.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

namespace
{
const juce::Identifier rulerViewStartSampleFId ("viewStartSampleF");
const juce::Identifier rulerSamplesPerPixelId ("samplesPerPixel");
const juce::Identifier rulerFrameRateId ("frameRate");
const juce::Identifier rulerSessionStartTimecodeId ("sessionStartTimecode");
} // namespace

TimelineRuler::TimelineRuler (const Edit& editIn, int height)
    : layer (editIn), rulerHeight (height),
      // Listening does not change the tree; the edit is const to say the ruler never writes it.
      stateTree (const_cast<Edit&> (editIn).getEditState().getRoot())
{
    setSize (0, rulerHeight);
    addAndMakeVisible (layer);
    // JUCE ties a listener to this ValueTree object, not to the data it shares, so the same member
    // must register and unregister.
    stateTree.addListener (this);
}

TimelineRuler::~TimelineRuler()
{
    stateTree.removeListener (this);
}

void TimelineRuler::setRulerHeight (int height)
{
    if (height == rulerHeight)
        return;
    rulerHeight = height;
    layer.invalidateCache();
}

void TimelineRuler::resized()
{
    layer.setBounds (getLocalBounds());
}

void TimelineRuler::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TimelineRuler", *this, g);
}

void TimelineRuler::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // The root also reports changes in its child trees; the property name alone decides, whichever
    // tree it came from.
    if (property == rulerViewStartSampleFId || property == rulerSamplesPerPixelId || property == rulerFrameRateId
        || property == rulerSessionStartTimecodeId)
        layer.invalidateCache();
}
