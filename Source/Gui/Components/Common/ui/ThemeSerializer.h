#pragma once

#include <juce_core/juce_core.h>

// The interface's palette as named colours, ready for the framework's JSON writer. The
// views paint the same colours as literals; nothing reads a theme back. Any thread.

class ThemeSerializer
{
public:
    /** Groups "accent", "neutral", "typography", "indicators" and "track", in this order,
        each colour as "#RRGGBB" (alpha dropped). Built afresh on each call. */
    static juce::var exportCurrentTheme();
};
