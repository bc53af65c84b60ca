#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class SelectionManager;

/** The automation editor laid over one track lane. This form only holds the place of the
    real editor: it is transparent, takes no pointer event (every click reaches the lane
    below) and paints nothing. The lane sizes it to itself, shows it only while the track is
    in the automation display mode and asks it to repaint when a preview moves.

    Message thread only. The edit and the selection manager outlive it.
*/
class AutomationOverlay : public juce::Component
{
public:
    /** An empty track id stands for a lane without a track. */
    AutomationOverlay (Edit& edit, SelectionManager& selectionManager, juce::String trackId);
    ~AutomationOverlay() override;

    const juce::String& getTrackId() const noexcept { return trackId; }

    /** Always false: no point is taken. */
    bool hitTest (int x, int y) override;

private:
    Edit& edit;
    SelectionManager& selectionManager;
    const juce::String trackId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationOverlay)
};
