#include "Gui/Components/Track/Automation/AutomationOverlay.h"

AutomationOverlay::AutomationOverlay (Edit& e, SelectionManager& selection, juce::String id)
    : edit (e), selectionManager (selection), trackId (std::move (id))
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
}

AutomationOverlay::~AutomationOverlay() = default;

bool AutomationOverlay::hitTest (int, int)
{
    return false;
}
