/*
 * Draws a track's crossfades in the order the track lists them. For each one it applies a running
 * drag to a copy, skips it if out of view, looks up its box among the clip views, picks the normal
 * or highlighted style and hands the shape painter two level functions. Selection, hover and
 * preview come in as arguments, so the caller must repaint when they change.
 */
#include "Gui/Components/Track/TrackCrossfadePainter.h"

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/ResolveTrackCrossfadeBounds.h"
#include "Model/AudioTrack.h"
#include "Model/Fade.h"
#include "Model/TrackCrossfade.h"

#include <algorithm>

namespace
{
const juce::Colour crossfadeAccent (0xffd7a256);

FadeShapePainter::Style laneCrossfadeStyle()
{
    // The fill is fully transparent here, so what lies under the box shows through; highlightStyle
    // replaces it with a light tint.
    FadeShapePainter::Style style;
    style.fillColour = juce::Colour (0xffe0dde3).withAlpha (0.0f);
    style.outlineColour = juce::Colour (0xff8e8694);
    style.curveColour = juce::Colour (0xffe0dde3);
    style.cornerRadius = 8.0f;
    style.outlineThickness = 1.0f;
    style.curveThickness = 1.0f;
    style.pointCount = 24;
    return style;
}

// A crossfade with a non-positive exponent is drawn as the left clip held at full level and
// the right one silent, whatever its shape: the exponent has no meaning there, and a flat
// pair of lines shows that the crossfade needs mending.

float crossfadeRisingLevel (FadeCurveType curve, float exponent, float t)
{
    // The guard keeps a bad exponent away from the gain function. With exponent -1 and t = 0.5
    // this returns 0 and crossfadeFallingLevel returns 1.
    return exponent <= 0.0f ? 0.0f : fadeRisingGain (curve, t, exponent);
}

float crossfadeFallingLevel (FadeCurveType curve, float exponent, float t)
{
    return exponent <= 0.0f ? 1.0f : fadeFallingGain (curve, t, exponent);
}
} // namespace

TrackCrossfadePainter::TrackCrossfadePainter() : style (laneCrossfadeStyle()) {}

TrackCrossfadePainter::TrackCrossfadePainter (const FadeShapePainter::Style& s) : style (s) {}

FadeShapePainter::Style TrackCrossfadePainter::highlightStyle (const FadeShapePainter::Style& base)
{
    // Starts from a copy, so the corner radius and point count stay those of the base and the box
    // keeps its shape when it lights up.
    auto highlighted = base;
    highlighted.fillColour = crossfadeAccent.withAlpha (0.14f);
    highlighted.outlineColour = crossfadeAccent;
    highlighted.curveColour = crossfadeAccent;
    highlighted.outlineThickness = 2.0f;
    highlighted.curveThickness = 2.0f;
    return highlighted;
}

void TrackCrossfadePainter::paint (juce::Graphics& g, const AudioTrack& track,
                                   const std::vector<std::unique_ptr<AudioClipComponent>>& clipViews,
                                   const ViewRangeMapper& mapper, const std::optional<Preview>& preview,
                                   const std::optional<Hover>& hover,
                                   const std::vector<juce::String>& selectedCrossfadeIds) const
{
    if (! mapper.isValid())
        return;

    const auto highlighted = highlightStyle (style);
    // Declared outside the loop because the search position carries over from one crossfade to the
    // next; resetting it per crossfade would search the views from the beginning again.
    size_t viewSearchStart = 0;

    for (const auto& stored : track.getCrossfades())
    {
        auto crossfade = stored;
        const auto previewed = preview.has_value() && preview->crossfadeId == crossfade.getId();
        if (previewed)
        {
            // The copy takes the dragged geometry before the visibility test, so a crossfade
            // dragged into or out of view is judged by where it is shown, while the track's own
            // data stays as it was.
            crossfade.setCutSample (preview->cutSample);
            crossfade.setHalfLengthSamples (preview->halfLengthSamples);
        }

        if (! mapper.isRangeVisible (crossfade.getStartSample(), crossfade.getEndSample()))
            continue;

        const auto box = resolveTrackCrossfadeBounds (crossfade, clipViews, mapper, viewSearchStart);
        if (! box.has_value())
            continue;

        // Empty means this crossfade is not hovered. An empty optional compares unequal to 0, so
        // the test for a whole-box hover below is false without a pointer over it.
        const auto hoveredEdge = hover.has_value() && hover->crossfadeId == crossfade.getId()
                                     ? std::optional<int> (hover->edge)
                                     : std::nullopt;
        const auto selected = std::find (selectedCrossfadeIds.begin(), selectedCrossfadeIds.end(), crossfade.getId()) !=
                              selectedCrossfadeIds.end();
        const auto wholeHighlight = selected || previewed || hoveredEdge == 0;

        const auto curve = crossfade.getCurveType();
        const auto exponent = crossfade.getCurveExponent();
        shapePainter.paint (
            g, *box, [curve, exponent] (float t) { return crossfadeFallingLevel (curve, exponent, t); },
            [curve, exponent] (float t) { return crossfadeRisingLevel (curve, exponent, t); },
            wholeHighlight ? highlighted : style);

        // Drawn after the shape so that the bar lies on top. Both bars stay inside the box: for a
        // box from 100 to 140 the left one covers 100 to 102 and the right one 138 to 140.
        if (hoveredEdge == 1 || hoveredEdge == 2)
        {
            constexpr float barWidth = 2.0f;
            const auto x = *hoveredEdge == 1 ? box->getX() : box->getRight() - barWidth;
            g.setColour (crossfadeAccent);
            g.fillRect (juce::Rectangle<float> (x, box->getY(), barWidth, box->getHeight()));
        }
    }
}
