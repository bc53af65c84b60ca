#pragma once

#include "Editing/MoveClickedClipToCursorCommand.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AudioClipComponent;
class AudioTrack;
class ClipSelectionManager;
class Edit;
class SelectionManager;
class Track;

/** Makes a lane's clip views and wires every hook of a view to the clip selection, the
    time-range gesture, the panel's clip drag and the lane's trim callbacks. Hooks that need
    the panel (the nearest TrackContentPanel above the lane) do nothing without one, so a
    factory-made view also lives in a tree without a panel.

    Message thread only. The edit and the selection managers outlive the views it makes.
*/
class TrackContentClipFactory
{
public:
    /** Where a view's trim requests go; either may be empty. */
    struct Callbacks
    {
        std::function<void (const juce::String& clipId, int64_t targetSample, bool trimHead, bool trimFade, bool commit,
                            float parentX)>
            onClipTrim;
        std::function<void (const juce::String& clipId, int64_t targetSample, bool fadeIn, bool commit, float parentX)>
            onFadeTrim;
    };

    TrackContentClipFactory (Edit& edit, SelectionManager& selectionManager,
                             ClipSelectionManager& clipSelectionManager);

    /** Removes and destroys every view, then, with both tracks present, adds one view per
        non-null clip of the audio track to the parent, in list order, all in the track's
        colour (its folder colour when it sits in the hierarchy). Linear in the clips. */
    void rebuildClipComponents (juce::Component& parent, const std::shared_ptr<Track>& track,
                                const std::shared_ptr<AudioTrack>& audioTrack,
                                std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                const Callbacks& callbacks) const;

    void applyWaveformScale (std::vector<std::unique_ptr<AudioClipComponent>>& clipViews, float scale) const;

private:
    void installHooks (AudioClipComponent& view, juce::Component& parent, const juce::String& trackId,
                       const Callbacks& callbacks) const;

    Edit& edit;
    SelectionManager& selectionManager;
    ClipSelectionManager& clipSelectionManager;
    MoveClickedClipToCursorCommand moveClickedClipToCursor;
};
