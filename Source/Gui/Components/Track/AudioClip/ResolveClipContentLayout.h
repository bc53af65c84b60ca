#pragma once

#include "Gui/Components/Track/AudioClip/ClipContentLayout.h"

/** Where title, body and waveform lie in a clip rectangle of any height: the title grows with
    the clip (font 8, 9 or 10 px above 20 and 40 px) but always leaves at least 10 px of body.
    Heights are compared against 20.001 and 40.001 so that a float rectangle a rounding error
    above a whole height lays out as that height. Pure function; any thread that may use
    fonts. */
ClipContentLayout resolveClipContentLayout (const juce::Rectangle<float>& bounds);
