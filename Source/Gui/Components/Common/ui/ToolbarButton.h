#pragma once

#include "Gui/Components/Common/ui/SvgFactory.h"

#include <functional>

// The square icon buttons of the edit tools toolbar. Message thread.

namespace ui
{
class ToolbarButton : public juce::Component
{
public:
    enum class InteractionMode : int
    {
        selectable = 0, ///< the active look is set from outside (setSelected)
        momentary = 1   ///< the active look shows only while pressed
    };

    ToolbarButton (SVG_Assets asset, InteractionMode mode);

    /** Called when a release inside the button ends a click (for a momentary button, a
        press that started inside). */
    std::function<void()> onClick;

    /** Shows the selected look; a momentary button takes every request as false. */
    void setSelected (bool shouldBeSelected);
    bool isSelected() const noexcept { return selected; }

    /** Selected, or a momentary button while pressed. */
    bool hasActiveAppearance() const noexcept;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void reloadIcon();
    int iconInset() const noexcept;

    SVG_Assets asset;
    InteractionMode mode;
    std::unique_ptr<juce::Drawable> icon;
    bool selected = false;
    bool hovered = false;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarButton)
};
} // namespace ui
