/*
 * Draws the ruler background, its tick marks and its timecode labels for the visible range. paint
 * hands the mapper, the project sample rate and the frame rate to walkMarks, which picks a tick
 * step through chooseScale, snaps the ticks to whole frames and calls back for those on the width.
 * The callback turns a mark into a rectangle and, for a labelled one, a text from formatTimecode.
 * The three helpers are static and take their inputs as arguments, so the numbers do not depend on
 * the state of a layer.
 */
#include "Gui/Components/Track/TimelineRulerCachedLayer.h"

#include "Debug/PaintProbe.h"
#include "Model/Edit.h"
#include "Model/EditState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>

namespace
{
const juce::Colour rulerBackgroundColour (0xff0d0b0e);
const juce::Colour rulerMarkColour (0xff8e8694);
const juce::Colour rulerBottomEdgeColour (0xff2a262e);

constexpr float rulerMinimumTickSpacingPixels = 3.0f;
constexpr float rulerMinimumLabelSpacingPixels = 60.0f;

// A view read from a file may hold any zoom; past this many ticks they would lie far closer
// than a pixel, so the walk stops rather than spend the paint on them.
constexpr int64_t rulerMaximumWalkTicks = 100000;
} // namespace

TimelineRulerCachedLayer::TimelineRulerCachedLayer (const Edit& editIn)
    : CachedPaintLayer (CacheOpacity::opaque, CacheScaleMode::physical), edit (editIn)
{
    setInterceptsMouseClicks (false, false);
}

ViewRangeMapper TimelineRulerCachedLayer::getMapper() const
{
    return ViewRangeMapper::fromComponent (edit, *this);
}

// Takes the first step that is wide enough, then a label interval to suit it, then turns both into
// a tick count. At 25 fps and 100 px per second a frame is 4 px wide, so the step is 0.04 s, the
// label interval 1 s and ticksPerLabel 25.
TimelineRulerCachedLayer::Scale TimelineRulerCachedLayer::chooseScale (double pixelsPerSecond, double fps)
{
    const double frame = 1.0 / fps;
    const double candidates[] = {frame, 2.0 * frame, 1.0, 10.0, 60.0, 600.0};

    int chosen = -1;
    for (int i = 0; i < (int) std::size (candidates); ++i)
        if (candidates[i] * pixelsPerSecond >= rulerMinimumTickSpacingPixels)
        {
            chosen = i;
            break;
        }

    Scale scale;
    scale.stepSeconds = chosen < 0 ? 3600.0 : candidates[chosen];

    switch (chosen)
    {
        case 0:
        case 1:
        {
            scale.labelIntervalSeconds = std::max (3600.0, scale.stepSeconds);
            // The first interval longer than the step wins. At ordinary frame rates that is 1 s;
            // the longer ones serve rates so low that the step itself lasts a second or more.
            for (const double interval : {1.0, 10.0, 60.0, 600.0})
                if (interval > scale.stepSeconds)
                {
                    scale.labelIntervalSeconds = interval;
                    break;
                }
            break;
        }
        case 2: scale.labelIntervalSeconds = 10.0; break;
        case 3: scale.labelIntervalSeconds = 60.0; break;
        case 4: scale.labelIntervalSeconds = 600.0; break;
        default: scale.labelIntervalSeconds = 3600.0; break;
    }

    // Counted in whole frames, so that labels fall on ticks whatever the rounding.
    const auto stepFrames = std::max<int64_t> (1, std::llround (scale.stepSeconds * fps));
    const auto labelFrames = std::max<int64_t> (stepFrames, std::llround (scale.labelIntervalSeconds * fps));
    // The division drops the remainder: at 25 fps a two-frame step gives 25 / 2 = 12 ticks, so
    // labels come 24 frames apart, not 25.
    scale.ticksPerLabel = (int) std::clamp<int64_t> (labelFrames / stepFrames, 1, std::numeric_limits<int>::max());
    return scale;
}

bool TimelineRulerCachedLayer::walkMarks (const ViewRangeMapper& mapper, double sr, double fps, float width,
                                          const std::function<void (const Mark&)>& visit)
{
    if (! (sr > 0.0) || ! (fps > 0.0) || ! mapper.isValid() || ! (width > 0.0f))
        return false;
    const double viewSeconds = (double) mapper.getViewLengthSamples() / sr;
    if (! (viewSeconds > 0.0))
        return false;

    const auto scale = chooseScale ((double) width / viewSeconds, fps);
    const double step = scale.stepSeconds;
    // Rounding outwards to step boundaries keeps the ticks at the same times while the view
    // scrolls. With a 10 s step a view from 12.3 s to 47 s walks from 10 s to 50 s, which is five
    // ticks.
    const double first = step * std::floor ((double) mapper.getViewStartSample() / sr / step);
    const double last = step * std::ceil ((double) mapper.getViewEndSample() / sr / step);
    if (! (first <= last))
        return true;

    const auto tickCount = std::min<int64_t> (rulerMaximumWalkTicks, std::llround ((last - first) / step) + 1);
    // Starts one full spacing left of the width, so that a first label at x = 0.5 already passes
    // the 60 px test.
    float lastLabelX = -rulerMinimumLabelSpacingPixels;
    int phase = 0;

    for (int64_t i = 0; i < tickCount; ++i)
    {
        const double t = first + (double) i * step;
        // Moves the tick onto a whole frame: at 29.97 fps a tick at 1 s becomes frame 30, at about
        // 1.001 s. Position and label both come from this snapped time, so they agree.
        const double snapped = (double) std::llround (t * fps) / fps;
        const auto sample = (int64_t) std::llround (sr * snapped);

        // Ticks outside the view (the walk starts at or before its start) are not drawn
        // at the clamped edge; they still count towards the labels.
        if (sample >= mapper.getViewStartSample() && sample <= mapper.getViewEndSample())
        {
            const float x = std::floor (mapper.sampleToX (sample)) + 0.5f;
            if (x >= 0.0f && x <= width)
            {
                Mark mark {x, false, snapped};
                if (phase == 0 && x - lastLabelX >= rulerMinimumLabelSpacingPixels)
                {
                    mark.labelled = true;
                    lastLabelX = x;
                }
                visit (mark);
            }
        }

        // The phase advances even where the 60 px test refused a label, so the next chance comes a
        // whole ticksPerLabel later, not at the next tick.
        if (++phase >= scale.ticksPerLabel)
            phase = 0;
    }
    return true;
}

juce::String TimelineRulerCachedLayer::formatTimecode (double seconds, double fps)
{
    const double t = std::max (0.0, seconds);
    const auto whole = (int64_t) std::floor (t);
    // The small addition keeps a product that rounding left just under a whole frame from being
    // floored to the frame before. 3661.5 s at 24 fps gives 01:01:01:12.
    const auto frames = (int64_t) std::floor ((t - (double) whole) * fps + 0.000001);
    char text[64];
    std::snprintf (text, sizeof (text), "%02lld:%02lld:%02lld:%02lld", (long long) (whole / 3600),
                   (long long) ((whole / 60) % 60), (long long) (whole % 60), (long long) frames);
    return text;
}

void TimelineRulerCachedLayer::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("TimelineRulerCachedLayer", *this, g);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The layer is declared opaque, so the whole area is filled before the early return below can
    // be taken.
    g.fillAll (rulerBackgroundColour);

    const auto& state = edit.getEditState();
    const double fps = state.getFrameRate();
    g.setColour (rulerMarkColour);
    g.setFont (g.getCurrentFont().withHeight (10.0f));

    const bool drawn = walkMarks (getMapper(), state.getProjectSampleRate(), fps, w,
                                  [&] (const Mark& mark)
                                  {
                                      // A 1 px line centred on x, as a rectangle: stroking a
                                      // path per tick costs several times more.
                                      const float top = mark.labelled ? 0.0f : h * 2.0f / 3.0f;
                                      g.fillRect (juce::Rectangle<float> (mark.x - 0.5f, top, 1.0f, h - top));
                                      if (! mark.labelled)
                                          return;
                                      g.drawText (formatTimecode (mark.seconds, fps),
                                                  juce::Rectangle<float> (std::floor (mark.x) + 3.0f, 2.0f, 80.0f, h),
                                                  juce::Justification::topLeft, false);
                                  });
    if (! drawn)
        return;

    // The last pixel row, whole: a 1 px line centred on its top edge would blur over two rows.
    g.setColour (rulerBottomEdgeColour);
    g.fillRect (0.0f, h - 1.0f, w, 1.0f);
}
