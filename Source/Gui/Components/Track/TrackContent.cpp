#include "Gui/Components/Track/TrackContent.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/Automation/AutomationOverlay.h"
#include "Gui/Components/Track/AudioClip/ClipGainOverlay.h"
#include "Gui/Components/Track/TrackContentBlinkCursorComponent.h"
#include "Gui/Components/Track/TrackContentClipLayer.h"
#include "Model/Edit.h"

TrackContent::TrackContent (Edit& e, SelectionManager& selection, ClipSelectionManager& clipSelection,
                            CurveEditorPreviewStore& store, std::shared_ptr<Track> t)
    : edit (e), selectionManager (selection), clipSelectionManager (clipSelection), previewStore (store),
      track (std::move (t)), audioTrack (std::dynamic_pointer_cast<AudioTrack> (track)),
      clipLayer (std::make_unique<TrackContentClipLayer>())
{
}

TrackContent::~TrackContent() = default;

juce::String TrackContent::getTrackId() const { return {}; }
void TrackContent::rebuildClipComponents() {}
void TrackContent::updateLayout() {}
void TrackContent::updateDisplayModeVisuals() {}
void TrackContent::applySelectedClipState() {}
void TrackContent::updateClipZOrder() {}
void TrackContent::applySelectionVisualForClip (AudioClipComponent&) {}
void TrackContent::applyClipSelectionDelta (const TrackClipSelectionDelta&) {}
void TrackContent::updateBlinkCursorVisual() {}
void TrackContent::refreshAutomationPreviewOverlay() {}
void TrackContent::setMovePreviewActive (bool) {}
void TrackContent::setTrimPreviewClipId (const std::optional<juce::String>&) {}
void TrackContent::setMoveReachabilityState (MoveReachabilityState) {}
void TrackContent::setSelectionPreviewHidden (bool) {}
juce::MouseCursor TrackContent::getDefaultCursor (const juce::ModifierKeys&) const { return {}; }
void TrackContent::handleDoubleClick (int64_t, bool) const {}
ViewRangeMapper TrackContent::getMapper() const { return ViewRangeMapper::fromComponent (edit, *this); }
void TrackContent::applyWaveformScale() {}
void TrackContent::paint (juce::Graphics&) {}
void TrackContent::paintOverChildren (juce::Graphics&) {}
void TrackContent::resized() {}
void TrackContent::mouseDoubleClick (const juce::MouseEvent&) {}
void TrackContent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}
void TrackContent::handleAsyncUpdate() {}
void TrackContent::clipsChanged (AudioTrack&) {}
void TrackContent::trackSelectionChanged() {}
bool TrackContent::isAutomationMode() const { return false; }
