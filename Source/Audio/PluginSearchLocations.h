#pragma once

#include <juce_core/juce_core.h>

/** The folders from which VST3 plug-ins may be listed and loaded.

    A plug-in path read from a project or template file names native code that the process
    would load and run, so only plug-ins inside these folders are ever instantiated or
    catalogued: the platform's default VST3 folders (VST3PluginFormat's default search
    locations; on Linux "~/.vst3", "/usr/lib/vst3" and "/usr/local/lib/vst3") plus the
    folders added with addSearchLocation, for the life of the process. Tests add the folder
    of their fixture plug-in this way; nothing else in the application adds any.

    Paths are compared after resolving symbolic links and "." / ".." components, so a link
    or a relative hop out of a folder does not count as inside it. For a bundle, the
    shared library inside it is checked as well, before loading and, from the process's
    own mappings, after loading.

    Process-wide; any thread.
*/
class PluginSearchLocations
{
public:
    /** The failure text for a plug-in path that lies outside every search location. */
    static constexpr const char* outsideLocationsMessage = "Plugin path is outside the VST3 search locations";

    /** Adds a folder to the search locations for the rest of the process; a folder already
        present is not added again. A path that is not absolute is ignored. */
    static void addSearchLocation (const juce::File& folder);

    /** The platform's default VST3 folders, then the added ones, each once. */
    static juce::FileSearchPath getSearchLocations();

    /** Whether the file or bundle at that absolute path lies strictly inside one of the
        search locations once both are resolved to canonical paths. The path need not
        exist (the part that does not exist is normalised lexically). False for an empty
        or relative path. */
    static bool contains (const juce::String& pluginPath);

    /** Whether a plug-in bundle may be loaded: the bundle and, resolved on its own, the
        shared library inside it (a link in the bundle may lead anywhere) both lie inside
        a search location (contains). */
    static bool containsPlugin (const juce::String& bundlePath);

    /** After the plug-in host has loaded the bundle at that path: whether the library it
        really loaded lies inside a search location. The library's file is taken from the
        process's own mappings, so a folder swapped between the check above and the load
        is caught. False when the bundle's library is not loaded. */
    static bool isLoadedPluginInside (const juce::String& bundlePath);

    /** The path with symbolic links and "." / ".." resolved as far as it exists, the rest
        normalised lexically; empty for an empty or relative path. */
    static juce::String canonicalise (const juce::String& absolutePath);

    PluginSearchLocations() = delete;
};
