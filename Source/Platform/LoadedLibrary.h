#pragma once

// Where a plug-in's shared library lies in its bundle, and where a library that the
// process has loaded really lies on disk. Each platform has its own implementation file
// (LoadedLibrary_<platform>.cpp); the interface stays the same.

#include <string>

namespace platform
{
/** The path of the shared library inside a VST3 bundle, exactly as the plug-in host loads
    it: on Linux "<bundle>/Contents/<machine>-linux/<bundle name without extension>.so".
    Any thread. */
std::string getVst3BundleLibrary (const std::string& bundlePath);

/** The file that the library loaded under that path (the path given to the loader) is
    mapped from, as the kernel sees it: links resolved at load time, whatever the path
    names now. Empty when no library is loaded under that path or its file cannot be
    told (a file deleted since it was loaded gives empty too). Any thread. */
std::string getLoadedLibraryFile (const std::string& loadPath);

/** Keeps every shared library the process has loaded so far loaded until the process
    ends, whoever closes it: a thread that a plug-in started, or a render call stuck in
    one, may still run its code after the host has given its objects up. Any thread;
    allocates and takes the loader's lock.
*/
void keepLoadedLibrariesUntilExit();
} // namespace platform
