#include "Gui/Components/Track/TrackContentPanel.h"

TrackContentPanel::TrackContentPanel() = default;
TrackContentPanel::~TrackContentPanel() = default;

bool TrackContentPanel::startClipDrag (const AudioClip&, const juce::String&, const juce::MouseEvent&)
{
    return false;
}

void TrackContentPanel::updateClipDrag (const juce::MouseEvent&) {}

void TrackContentPanel::updateClipTrimPreview (const juce::String&, const juce::String&, int64_t, bool, bool, float) {}

void TrackContentPanel::clearClipTrimPreview() {}

void TrackContentPanel::cancelClipGesturePreviews() {}
