#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application's dark popup menu style: background ff1a171c, highlighted row ff252129,
// all text ff8e8694, in the regular 14 px face. Message thread.

class ContextualMenuStyle
{
public:
    class PopupLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::Font getPopupMenuFont() override;
    };

    ContextualMenuStyle();

    juce::LookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }

private:
    PopupLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE (ContextualMenuStyle)
};
