#include "Gui/Components/Track/PlayheadCursorComponent.h"

#include "Debug/PaintProbe.h"

#include <cmath>

PlayheadCursorComponent::PlayheadCursorComponent()
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

void PlayheadCursorComponent::setDrawable (const juce::Drawable* drawable)
{
    glyph = drawable != nullptr ? drawable->createCopy() : nullptr;
    repaint();
}

float PlayheadCursorComponent::getGlyphScale() const
{
    if (glyph == nullptr)
        return 1.0f;
    const auto boundsHeight = glyph->getDrawableBounds().getHeight();
    return boundsHeight > 0.0f ? (float) glyphHeight * 0.6666667f / boundsHeight : 1.0f;
}

int PlayheadCursorComponent::computeVisualWidth() const
{
    if (glyph == nullptr)
        return 1;
    const auto w = (int) std::ceil (glyph->getDrawableBounds().getWidth() * getGlyphScale());
    return w < -4 ? 1 : w + 6;
}

void PlayheadCursorComponent::setGlyphVisual (int x, int height)
{
    if (height < 1)
    {
        setVisible (false);
        return;
    }

    glyphHeight = height;
    const auto width = computeVisualWidth();
    const juce::Rectangle<int> bounds (x - (int) std::floor (width / 2.0), 0, width, height);
    if (bounds == getBounds() && isVisible())
        return;

    // Moved while hidden: new bounds on a showing component make the framework ask the
    // window system whether the window is minimised, a round trip to the X server that
    // held up every playback tick for as long as the server took to answer. Hiding and
    // showing repaints the same two areas a move does: the old bounds and the new.
    setVisible (false);
    setBounds (bounds);
    if (debug::isRepaintLogEnabled())
        debug::repaint::write ("PlayheadCursorComponent bounds=" + bounds.toString());
    setVisible (true);
}

void PlayheadCursorComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("PlayheadCursorComponent", *this, g);
    if (glyph == nullptr)
        return;

    const auto s = getGlyphScale();
    const auto bounds = glyph->getDrawableBounds();
    const auto dx = std::floor ((float) getWidth() * 0.5f) + 0.5f - 0.5f * s * bounds.getWidth();
    const auto dy = (float) glyphHeight - bounds.getHeight() * s;
    glyph->draw (g, 1.0f, juce::AffineTransform::scale (s).translated (dx, dy));
}
