#pragma once

#include "Gui/Components/Common/ui/CachedPaintLayer.h"

/** The parent of a lane's clip views, drawn through one cached image at the display's
    physical resolution, so that the clips are redrawn only when the lane invalidates the
    cache and are blitted otherwise. It takes no click itself; its children do.

    Message thread only.
*/
class TrackContentClipLayer : public CachedPaintLayer
{
public:
    TrackContentClipLayer();
    ~TrackContentClipLayer() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackContentClipLayer)
};
