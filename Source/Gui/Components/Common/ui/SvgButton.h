#pragma once

#include "Gui/Components/Common/ui/SvgFactory.h"

#include <functional>

// A clickable icon with two tints: its tint, and the active tint while it is active.
// Message thread.

class SvgButton : public juce::Component
{
public:
    SvgButton (SVG_Assets asset, juce::Colour tint);

    /** Called on every mouse-up that ends a press on the button, wherever it is released
        and with whatever mouse button. */
    std::function<void()> onClick;

    /** Stores both tints and reloads the icon with the one of the current state. */
    void setTintColours (juce::Colour tint, juce::Colour activeTint);

    /** Switches between the tint (false) and the active tint (true). */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    const juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

private:
    void reloadDrawable();

    SVG_Assets asset;
    juce::Colour tint;
    juce::Colour activeTint { 0xffd7a256 };
    bool active = false;
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
