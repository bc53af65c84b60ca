/*
 * Decides whether a plug-in path lies inside one of the allowed folders, and loads a bundle's
 * library only when both the bundle and its resolved library file do. Each check resolves the path
 * and every search folder it is compared with on the spot, so nothing resolved is kept between
 * calls. The one shared state is the process-wide list of added folders, guarded by its mutex.
 * loadPluginLibrary belongs before the host's own load and isLoadedPluginInside after it.
 */
#include "Audio/PluginSearchLocations.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <mutex>

namespace
{
struct AddedLocations
{
    std::mutex mutex;
    juce::Array<juce::File> folders;
};

// Built on the first call, which C++ makes thread-safe, so a folder can be added at any point of
// start-up.
AddedLocations& addedLocations()
{
    static AddedLocations instance;
    return instance;
}
} // namespace

void PluginSearchLocations::addSearchLocation (const juce::File& folder)
{
    if (! juce::File::isAbsolutePath (folder.getFullPathName()))
        return;

    auto& added = addedLocations();
    // Held over both the search for a duplicate and the append, so two threads adding one folder
    // leave a single entry.
    const std::lock_guard<std::mutex> lock (added.mutex);
    added.folders.addIfNotAlreadyThere (folder);
}

juce::FileSearchPath PluginSearchLocations::getSearchLocations()
{
    juce::FileSearchPath locations = juce::VST3PluginFormat().getDefaultLocationsToSearch();

    auto& added = addedLocations();
    // The caller gets its own copy, so the lock is released before findLocationHolding does any
    // file system work.
    const std::lock_guard<std::mutex> lock (added.mutex);
    for (const auto& folder : added.folders)
        locations.addIfNotAlreadyThere (folder);

    return locations;
}

juce::String PluginSearchLocations::canonicalise (const juce::String& absolutePath)
{
    if (absolutePath.isEmpty() || ! juce::File::isAbsolutePath (absolutePath))
        return {};

    // juce::File expands "~" and drops a trailing separator.
    const std::filesystem::path path (juce::File (absolutePath).getFullPathName().toStdString());
    std::error_code error;
    // The error_code overload reports failure without throwing; the empty result then counts as
    // outside in every check here.
    const auto canonical = std::filesystem::weakly_canonical (path, error);
    if (error)
        return {};

    return juce::String (canonical.string());
}

juce::String PluginSearchLocations::findLocationHolding (const juce::String& canonicalPath)
{
    if (canonicalPath.isEmpty())
        return {};

    const juce::File pluginFile (canonicalPath);
    const auto locations = getSearchLocations();
    for (int i = 0; i < locations.getNumPaths(); ++i)
    {
        const auto folder = canonicalise (locations[i].getFullPathName());
        // Strictly inside: "/a/vst3" holds "/a/vst3/X.vst3", but neither itself nor
        // "/a/vst3-old/X.vst3".
        if (folder.isNotEmpty() && pluginFile.isAChildOf (juce::File (folder)))
            return folder;
    }

    return {};
}

bool PluginSearchLocations::contains (const juce::String& pluginPath)
{
    return findLocationHolding (canonicalise (pluginPath)).isNotEmpty();
}

platform::LibraryLoad PluginSearchLocations::loadPluginLibrary (const juce::String& bundlePath)
{
    if (! contains (bundlePath))
        return platform::LibraryLoad::refused;

    // The host names the library from the bundle path as it gets it; a link inside the
    // bundle may lead anywhere, so the library is checked where it really lies.
    const auto loadPath = platform::getVst3BundleLibrary (juce::File (bundlePath).getFullPathName().toStdString());
    // An empty loadPath stays empty here, finds no location and so ends as refused.
    const auto library = canonicalise (juce::String (loadPath));
    const auto location = findLocationHolding (library);
    if (location.isEmpty())
        return platform::LibraryLoad::refused;

    return platform::loadLibraryBelow (location.toStdString(), library.toStdString(), loadPath);
}

bool PluginSearchLocations::isLoadedPluginInside (const juce::String& bundlePath)
{
    // The same path string the host handed to the loader, so the loader finds it by name.
    const auto library = platform::getVst3BundleLibrary (bundlePath.toStdString());
    if (library.empty())
        return false;

    const auto loaded = platform::getLoadedLibraryFile (library);
    return ! loaded.empty() && contains (juce::String (loaded));
}
