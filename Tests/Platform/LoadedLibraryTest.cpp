#include "Platform/LoadedLibrary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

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
} // namespace
