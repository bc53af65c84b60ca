#pragma once

#include <juce_core/juce_core.h>

/** Turns a file into the text that identifies it among the project's audio. Any thread. */
class PathCanonicalizer
{
public:
    virtual ~PathCanonicalizer() = default;
    virtual juce::String canonicalizeForIdentity (const juce::File& file) const = 0;
};

/** The full path exactly as the framework holds it: no link resolution, case kept. */
class PathCanonicalizerAbsolute : public PathCanonicalizer
{
public:
    juce::String canonicalizeForIdentity (const juce::File& file) const override { return file.getFullPathName(); }
};
