#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

/** Orders texts by their UTF-8 bytes, which is the order of their code points (the order
    juce::String's own comparison gives), without decoding them character by character:
    maps keyed by parameter keys and owner ids are searched for every parameter of a graph
    build. Any thread; no allocation. */
struct Utf8TextOrder
{
    bool operator() (const juce::String& a, const juce::String& b) const noexcept
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }
};
