#pragma once

#include "Gui/Components/Track/AudioClip/Editing/ClipDragController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class AudioClip;

/** The clip area to the right of the track headers: one lane per visible track, with the
    overlays that span all lanes. It owns the clip drag and clip trim so that a clip can be
    dragged from one lane to another.

    This form holds only what the lanes call on it; every operation does nothing yet. The
    operations are virtual so that a test can stand in for the panel behind a lane.

    Message thread only.
*/
class TrackContentPanel : public juce::Component
{
public:
    TrackContentPanel();
    ~TrackContentPanel() override;

    //==============================================================================
    // Clip drag, reported by a clip view of a lane inside this panel.

    /** True when the press armed a clip drag (then updates and an end follow). */
    virtual bool startClipDrag (const AudioClip& clip, const juce::String& trackId, const juce::MouseEvent& event);
    virtual void updateClipDrag (const juce::MouseEvent& event);
    /** Ends the drag; the result's wasClick tells the view the press never became a drag. */
    virtual ClipDragController::Result endClipDrag (const juce::MouseEvent& event);

    //==============================================================================
    // Clip trim preview, reported by a lane while a clip edge or fade body is dragged.

    /** pointerX is in this panel's coordinates. */
    virtual void updateClipTrimPreview (const juce::String& trackId, const juce::String& clipId, int64_t targetSample,
                                        bool trimHead, bool trimFade, float pointerX);
    virtual void clearClipTrimPreview();

    /** A lane lost the view whose gesture fed a drag or trim preview (it was rebuilt mid-
        gesture): both previews are dropped without committing anything. */
    virtual void cancelClipGesturePreviews();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentPanel)
};
