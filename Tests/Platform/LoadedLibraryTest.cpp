#include "Platform/LoadedLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The test plug-in's library stands for any plug-in: loaded by path, closed by its last user.
TEST (LoadedLibrary, ALibraryKeptUntilExitStaysLoadedWhenItsLastUserClosesIt)
{
    const auto library = platform::getVst3BundleLibrary (test::getTestPluginBundle().getFullPathName().toStdString());
    auto* handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    platform::keepLoadedLibrariesUntilExit();
    dlclose (handle);

    auto* stillLoaded = dlopen (library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE (stillLoaded, nullptr) << "the library was unloaded";
    if (stillLoaded != nullptr)
        dlclose (stillLoaded);
}

//==============================================================================
/** A trusted root and a folder outside it, each holding copies of a library whose start-up
    code leaves "<file>.ran" beside the file it was loaded from. */
struct LibraryFolders
{
    test::TemporaryFolder root;
    test::TemporaryFolder elsewhere;
    const juce::File outside = elsewhere.getChildFile ("Outside.so");

    LibraryFolders() { EXPECT_TRUE (juce::File (BRINDLEMOOR_OUTSIDE_CODE_LIBRARY).copyFileTo (outside)); }

    juce::File copyInside (const juce::String& relativePath) const
    {
        const auto file = root.getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_TRUE (outside.copyFileTo (file));
        return file;
    }

    void link (const juce::File& target, const juce::String& relativePath) const
    {
        const auto file = root.getChildFile (relativePath);
        EXPECT_TRUE (file.getParentDirectory().createDirectory());
        EXPECT_EQ (symlink (target.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
    }

    /** Both paths relative to the root, taken as written. */
    platform::LibraryLoad load (const std::string& library, const std::string& loadPath) const
    {
        const auto folder = root.getFolder().getFullPathName().toStdString();
        return platform::loadLibraryBelow (folder, folder + "/" + library, folder + "/" + loadPath);
    }
};

bool ran (const juce::File& library)
{
    return library.getSiblingFile (library.getFileName() + ".ran").exists();
}

// Nothing but a regular file reached from the root without a link is loaded, and a path
// the loader would load that names another file by now loads nothing.
TEST (LoadedLibrary, OnlyTheCheckedFileBelowTheRootIsLoaded)
{
    using platform::LibraryLoad;
    const LibraryFolders folders;
    const auto real = folders.copyInside ("Real/Lib.so");
    folders.link (folders.outside, "LinkedFile/Lib.so");
    folders.link (folders.outside.getParentDirectory(), "LinkedFolder");
    folders.link (real, "LinkedInside/Lib.so");
    ASSERT_TRUE (folders.root.getChildFile ("Folder.so").createDirectory());
    ASSERT_TRUE (folders.root.getChildFile ("NotAFolder").replaceWithText ("x"));
    ASSERT_TRUE (folders.root.getChildFile ("NotALibrary.so").replaceWithText ("x"));

    struct Case
    {
        const char* library;
        const char* loadPath;
        LibraryLoad expected;
    };
    for (const auto& c : {
             Case {"LinkedFile/Lib.so", "LinkedFile/Lib.so", LibraryLoad::refused},
             Case {"LinkedFolder/Outside.so", "LinkedFolder/Outside.so", LibraryLoad::refused},
             Case {"LinkedInside/Lib.so", "Real/Lib.so", LibraryLoad::refused}, // even a link that stays inside
             Case {"Real/../LinkedFile/Lib.so", "Real/Lib.so", LibraryLoad::refused},
             Case {"Missing/Lib.so", "Missing/Lib.so", LibraryLoad::missing},
             Case {"Folder.so", "Folder.so", LibraryLoad::missing},
             Case {"NotAFolder/Lib.so", "NotAFolder/Lib.so", LibraryLoad::missing},
             Case {"NotALibrary.so", "NotALibrary.so", LibraryLoad::missing},
         })
        EXPECT_EQ (folders.load (c.library, c.loadPath), c.expected) << c.library;

    EXPECT_EQ (platform::loadLibraryBelow (folders.root.getFolder().getFullPathName().toStdString(),
                                           folders.outside.getFullPathName().toStdString(),
                                           folders.outside.getFullPathName().toStdString()),
               LibraryLoad::refused)
        << "outside the root";
    EXPECT_FALSE (ran (folders.outside));
    EXPECT_FALSE (ran (real));

    // The checked file is loaded, but the path the host would load names the outside one.
    folders.link (folders.outside, "Host/Lib.so");
    EXPECT_EQ (folders.load ("Real/Lib.so", "Host/Lib.so"), LibraryLoad::refused);
    EXPECT_TRUE (ran (real));
    EXPECT_FALSE (ran (folders.outside));
}

// Once loaded, the load path answers with the checked library by name: when the file is
// moved away and a link to an outside library takes its place, loading by that path gets
// the checked library and runs nothing new.
TEST (LoadedLibrary, ALoadPathBoundToTheCheckedLibraryIgnoresALaterSwap)
{
    const LibraryFolders folders;
    const auto real = folders.copyInside ("Real/Lib.so");
    folders.link (real.getParentDirectory(), "Through/Real"); // a link on the way, as the host may name it
    ASSERT_EQ (folders.load ("Real/Lib.so", "Through/Real/Lib.so"), platform::LibraryLoad::loaded);
    EXPECT_TRUE (ran (real));
    ASSERT_EQ (folders.load ("Real/Lib.so", "Real/Lib.so"), platform::LibraryLoad::loaded)
        << "a second load of the same file";

    const auto moved = real.getSiblingFile ("Moved.so");
    ASSERT_TRUE (real.moveFileTo (moved));
    ASSERT_EQ (symlink (folders.outside.getFullPathName().toRawUTF8(), real.getFullPathName().toRawUTF8()), 0);

    for (const auto& path : {real, folders.root.getChildFile ("Through/Real/Lib.so")})
    {
        auto* handle = dlopen (path.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();
        EXPECT_EQ (juce::File (platform::getLoadedLibraryFile (path.getFullPathName().toStdString())), moved)
            << path.getFullPathName();
        dlclose (handle);
    }
    EXPECT_FALSE (ran (folders.outside));
}

// Debuggers, symbolisers and crash reports read a library's file from the name the loader
// keeps for it, in a process of their own: for a checked library that name names the same
// file there. (A name through "/proc/self" would name the reader's own descriptor: gdb then
// waits for ever on a pipe of its own instead of printing the stacks.)
TEST (LoadedLibrary, TheLoadersNameForACheckedLibraryNamesItsFileFromAnotherProcess)
{
    const LibraryFolders folders;
    const auto real = folders.copyInside ("Named/Lib.so");
    ASSERT_EQ (folders.load ("Named/Lib.so", "Named/Lib.so"), platform::LibraryLoad::loaded);

    auto* handle = dlopen (real.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (handle, nullptr) << dlerror();
    link_map* map = nullptr;
    ASSERT_EQ (dlinfo (handle, RTLD_DI_LINKMAP, &map), 0) << dlerror();
    const juce::String name (map->l_name);
    dlclose (handle);

    struct stat file = {};
    ASSERT_EQ (::stat (real.getFullPathName().toRawUTF8(), &file), 0);
    test::BoundedChildProcess reader ({"/usr/bin/stat", "--dereference", "--format=%d:%i", name});
    const auto outcome = reader.waitForEnd (std::chrono::minutes (1));
    const auto identity = std::to_string (file.st_dev) + ":" + std::to_string (file.st_ino);
    EXPECT_TRUE (outcome.exitedWith (0) && outcome.output.trim() == juce::String (identity))
        << "the loader knows the library as " << name << "; another process reading that name: " << outcome.describe();
}
} // namespace
