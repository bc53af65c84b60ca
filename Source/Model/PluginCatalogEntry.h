#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// What a track insert copies of a catalogued plug-in. Plain data; any thread.

/** The plug-in formats that can be hosted. */
enum class PluginFileFormat : int32_t
{
    VST3 = 0 ///< VST3; the token and the framework's format name are "VST3"
};

/** One plug-in found by a catalog scan, as copied into a track insert. */
struct PluginCatalogEntry
{
    juce::String id;           ///< "VST3:" followed by the path
    juce::String name;         ///< the plug-in's name
    juce::String manufacturer; ///< the plug-in's manufacturer
    juce::String path;         ///< the plug-in bundle's file or identifier
    PluginFileFormat format = PluginFileFormat::VST3;

    bool operator== (const PluginCatalogEntry&) const = default;
};
