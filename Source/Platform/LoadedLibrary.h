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

/** What loadLibraryBelow did. */
enum class LibraryLoad
{
    loaded,  ///< the checked file is loaded, and loading by the load path gets it
    missing, ///< no library to load: a component is missing or of the wrong kind, or the
             ///< loader cannot load the file
    refused, ///< outside the root, a symbolic link on the way, or a path that names
             ///< another file by the time it is used
};

/** Loads the shared library at libraryPath, which lies strictly below the folder
    trustedRoot, from the very file checked here, and binds loadPath (the path by which the
    plug-in host will load it, which may lead there through links) to it, so that a later
    load by loadPath gets the checked library even if the path names another file by then:
    - the file is opened once, walking every component below trustedRoot without following
      a symbolic link (a link is refused);
    - it must be a regular file whose path, as the kernel reports it for the descriptor, is
      still libraryPath;
    - it is loaded through "/proc/<pid>/fd/<n>", so the loader maps the checked inode, and
      the name it keeps names that file from any process (a debugger reading it too);
    - the loader, asked for loadPath without loading anything, must answer with that same
      library: loadPath is then one of the library's names, and the loader no longer
      looks at the disk for it.
    No file other than the checked one is ever loaded. A library that was loaded stays
    loaded with its descriptor open (the loader knows it by its /proc name, which must
    never come to name another file). trustedRoot and libraryPath absolute, with no link or
    "." / ".." component.
    Any thread; takes a lock, opens files and runs the library's start-up code. */
LibraryLoad loadLibraryBelow (const std::string& trustedRoot, const std::string& libraryPath,
                              const std::string& loadPath);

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
