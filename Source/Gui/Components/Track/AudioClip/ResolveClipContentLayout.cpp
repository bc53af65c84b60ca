#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"

#include "Gui/Components/Common/ui/Fonts.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The face is loaded once, so each of the three title sizes has one height: measured once
// instead of making a font at every layout (the curve editor asks for every clip's layout
// at every pointer move).
float titleFontHeight (float fontSize)
{
    static const std::array<float, 3> heights = [] {
        std::array<float, 3> h {};
        const float sizes[] = {8.0f, 9.0f, 10.0f};
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = std::max (std::ceil (Fonts::p (sizes[i], Fonts::regular).getHeight()), 1.0f);
        return h;
    }();
    return heights[fontSize >= 10.0f ? 2 : (fontSize >= 9.0f ? 1 : 0)];
}
} // namespace

ClipContentLayout resolveClipContentLayout (const juce::Rectangle<float>& bounds)
{
    const auto h = bounds.getHeight();
    float fontSize = 8.0f;
    float inset = 2.0f;
    if (h > 40.001f)
    {
        fontSize = 10.0f;
        inset = 7.0f;
    }
    else if (h > 20.001f)
    {
        fontSize = 9.0f;
        inset = 5.0f;
    }

    const auto fontHeight = titleFontHeight (fontSize);
    const auto titleHeight = std::min (std::min (std::max (h - 10.0f, 0.0f), inset + fontHeight), h);

    ClipContentLayout layout;
    layout.titleBounds = {bounds.getX(), bounds.getY(), bounds.getWidth(), titleHeight};
    layout.bodyBounds = {bounds.getX(), bounds.getY() + titleHeight, bounds.getWidth(), h - titleHeight};
    layout.waveformBounds = layout.bodyBounds;
    layout.titleFontSize = fontSize;
    return layout;
}
