#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CachedPaintLayer.h"

#include <functional>

class Edit;

/** The drawing of the timeline ruler, kept in an opaque bitmap at the display's physical
    resolution: the time scale of the visible range as timecode (hours, minutes, seconds,
    frames) counted from sample 0, with tick marks whose spacing follows the zoom. The owning
    `TimelineRuler` invalidates it when the view, the zoom or the frame rate changes, so
    playback (which changes none of them) never draws it again.

    Message thread only. */
class TimelineRulerCachedLayer : public CachedPaintLayer
{
public:
    explicit TimelineRulerCachedLayer (const Edit& edit);

    /** The view mapped onto the layer's width. */
    ViewRangeMapper getMapper() const;

    void paint (juce::Graphics& g) override;

    //==============================================================================
    /** Tick spacing and labelling for one zoom. */
    struct Scale
    {
        double stepSeconds = 0.0;          ///< time between two ticks
        double labelIntervalSeconds = 0.0; ///< time between two labels
        int ticksPerLabel = 1;             ///< every n-th tick of the walk carries a label
    };

    /** The scale for pixelsPerSecond at fps (both above 0): the first of 1 frame, 2 frames,
        1 s, 10 s, 60 s, 600 s whose ticks lie at least 3 px apart, else 3600 s. */
    static Scale chooseScale (double pixelsPerSecond, double fps);

    /** One mark of the walk, in paint order. */
    struct Mark
    {
        float x = 0.0f;       ///< pixel centre of the line
        bool labelled = false; ///< full-height line with a timecode beside it; else a short tick
        double seconds = 0.0; ///< the frame-snapped time of the mark
    };

    /** Walks the ticks of the view of the mapper at sr and fps and calls visit for every
        mark that falls on the width. Labels are counted from the first tick of the walk (the
        step boundary at or before the view start) and keep at least 60 px between them.
        Returns false, visiting nothing, when there is no time scale to draw (empty view, a
        sample rate or frame rate not above 0). */
    static bool walkMarks (const ViewRangeMapper& mapper, double sr, double fps, float width,
                           const std::function<void (const Mark&)>& visit);

    /** "HH:MM:SS:FF" of a time from 0 at fps (negative times show as 0). */
    static juce::String formatTimecode (double seconds, double fps);

private:
    const Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineRulerCachedLayer)
};
