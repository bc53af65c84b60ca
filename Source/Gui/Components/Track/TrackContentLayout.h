#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class AudioClipComponent;
class Edit;

/** Places a lane's clip views for the edit's current view range: each view spans its clip's
    visible pixels, at least 2 px wide (a narrower clip is centred on its position); a clip
    outside the view is hidden and keeps its bounds. A view whose clip shows the same part
    as before keeps its view range and is not repainted for it.

    Message thread only. One pass touches each view once and reads the view range once.
*/
class TrackContentLayout
{
public:
    TrackContentLayout (Edit& edit, const juce::Component& lane);

    /** Nothing while the lane has no area or the edit no valid view range. */
    void updateLayout (std::vector<std::unique_ptr<AudioClipComponent>>& clipViews) const;

private:
    Edit& edit;
    const juce::Component& lane;
};
