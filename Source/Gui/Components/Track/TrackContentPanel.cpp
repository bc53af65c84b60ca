#include "Gui/Components/Track/TrackContentPanel.h"

TrackContentPanel::TrackContentPanel() = default;
TrackContentPanel::~TrackContentPanel() = default;

bool TrackContentPanel::startClipDrag (const AudioClip&, const juce::String&, const juce::MouseEvent&)
{
    return false;
}

void TrackContentPanel::updateClipDrag (const juce::MouseEvent&) {}

ClipDragController::Result TrackContentPanel::endClipDrag (const juce::MouseEvent&)
{
    return {};
}

void TrackContentPanel::updateClipTrimPreview (const juce::String&, const juce::String&, int64_t, bool, bool, float) {}

void TrackContentPanel::clearClipTrimPreview() {}

void TrackContentPanel::cancelClipGesturePreviews() {}
