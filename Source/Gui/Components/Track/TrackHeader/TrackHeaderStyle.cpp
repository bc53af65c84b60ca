/*
 * Blends a header's colours from four fixed base colours. Type and depth pick the background; the
 * selector and toggle fills are then mixed from it, so they shift with it, while the outline stays
 * fixed.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderStyle.h"

#include <algorithm>

namespace ui::style
{
TrackHeaderStyle resolveTrackHeaderStyle (TrackType type, int depth)
{
    const auto d = (float) std::max (depth, 0);
    const juce::Colour card {0xff1a171c}, deep {0xff0d0b0e}, raised {0xff252129}, control {0xff332e38};

    TrackHeaderStyle style;
    // A folder at depth 1 blends 0.14 + 0.06 = 0.20 towards deep; from depth 3 the 0.30 cap holds.
    if (type == TrackType::Folder)
        style.background = card.interpolatedWith (deep, std::clamp (0.14f + 0.06f * d, 0.14f, 0.30f));
    else if (type == TrackType::GroupFolder)
        style.background = card.interpolatedWith (deep, 0.3f).interpolatedWith (deep, std::clamp (0.30f + 0.03f * d, 0.30f, 0.36f));
    else
        style.background = card.interpolatedWith (raised, 0.34f);

    style.outline = juce::Colour (0xff2a262e);
    style.selectorFill = style.background.interpolatedWith (control, 0.34f);
    style.selectorHighlight = style.selectorFill.interpolatedWith (control, 0.24f);
    style.toggleBackground = style.selectorFill.interpolatedWith (deep, 0.1f);
    return style;
}
} // namespace ui::style
