#pragma once

#include "Fixtures/TestPlugin/TestPluginCounters.h"
#include "TestSupport.h"

#include <dlfcn.h>

namespace test
{
/** The counters of the in-tree test plug-in, or null while no host in this process has
    loaded its bundle (the library is looked up, never loaded here). */
inline BrindlemoorTestPluginCounters* findTestPluginCounters()
{
    const auto bundle = getTestPluginBundle();
    const auto so =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto fn = reinterpret_cast<BrindlemoorTestPluginCountersFn> (dlsym (handle, brindlemoorTestPluginCountersSymbol));
    dlclose (handle);
    return fn != nullptr ? fn() : nullptr;
}
} // namespace test
