#pragma once

#include "Gui/Components/Common/ui/SvgFactory.h"

// A passive icon: one asset, tinted once, fitted into the component. Message thread.

class SvgIcon : public juce::Component
{
public:
    SvgIcon (SVG_Assets asset, juce::Colour tint);

    void paint (juce::Graphics& g) override;

    const juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

private:
    std::unique_ptr<juce::Drawable> drawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgIcon)
};
