#pragma once

#include "Platform/LoadedLibrary.h"

#include <juce_core/juce_core.h>

/** The folders from which VST3 plug-ins may be listed and loaded.

    A plug-in path read from a project or template file names native code that the process
    would load and run, so only plug-ins inside these folders are ever instantiated or
    catalogued: the platform's default VST3 folders (VST3PluginFormat's default search
    locations; on Linux "~/.vst3", "/usr/lib/vst3" and "/usr/local/lib/vst3") plus the
    folders added with addSearchLocation, for the life of the process. Tests add the folder
    of their fixture plug-in this way; nothing else in the application adds any.

    Paths are compared after resolving symbolic links and "." / ".." components, so a link
    or a relative hop out of a folder does not count as inside it. A bundle's shared
    library is loaded here, from the very file that was checked (loadPluginLibrary), before
    the plug-in host asks for it by path, and checked again from the process's own
    mappings once loaded.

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

    /** Loads the shared library of a plug-in bundle so that the plug-in host, handed
        exactly this bundle path, gets the very file checked here when it loads the library
        by path (platform::loadLibraryBelow). Refused, having run no code, when the bundle
        or its library (links resolved) lies outside every search location (contains), a
        link is met on the way down to the library when it is opened, or the path the host
        will load names another library by then; missing when there is no loadable
        library where the bundle's should be. Call it right before handing the bundle path
        to the host, and hand it over only when the library is loaded. */
    static platform::LibraryLoad loadPluginLibrary (const juce::String& bundlePath);

    /** After the plug-in host has loaded the bundle at that path: whether the library it
        really loaded lies inside a search location. The library's file is taken from the
        process's own mappings, so a library the host had loaded under that path from
        elsewhere before (the host keeps what it loaded once) is caught. False when the
        bundle's library is not loaded. */
    static bool isLoadedPluginInside (const juce::String& bundlePath);

    /** The path with symbolic links and "." / ".." resolved as far as it exists, the rest
        normalised lexically; empty for an empty or relative path. */
    static juce::String canonicalise (const juce::String& absolutePath);

    PluginSearchLocations() = delete;

private:
    /** The canonical search location that holds a canonical path strictly inside it, or
        empty. */
    static juce::String findLocationHolding (const juce::String& canonicalPath);
};
