#pragma once

#include <juce_core/juce_core.h>

/** One aux bus family: a named effects return (a reverb, a delay) that exists once per
    group folder as a concrete AuxBusTrack inside that folder.

    The id is a juce::Uuid as 32 lower-case hexadecimal digits without dashes; the name is
    unique among the edit's families when made by AuxBuses (restored names are kept as
    stored). Plain value; any thread may copy it.
*/
struct AuxBusFamily
{
    juce::String id;
    juce::String name;
};
