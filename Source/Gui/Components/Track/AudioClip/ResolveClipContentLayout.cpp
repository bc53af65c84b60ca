#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"

#include "Gui/Components/Common/ui/Fonts.h"

#include <algorithm>
#include <cmath>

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

    const auto fontHeight = std::max (std::ceil (Fonts::p (fontSize, Fonts::regular).getHeight()), 1.0f);
    const auto titleHeight = std::min (std::min (std::max (h - 10.0f, 0.0f), inset + fontHeight), h);

    ClipContentLayout layout;
    layout.titleBounds = {bounds.getX(), bounds.getY(), bounds.getWidth(), titleHeight};
    layout.bodyBounds = {bounds.getX(), bounds.getY() + titleHeight, bounds.getWidth(), h - titleHeight};
    layout.waveformBounds = layout.bodyBounds;
    layout.titleFontSize = fontSize;
    return layout;
}
