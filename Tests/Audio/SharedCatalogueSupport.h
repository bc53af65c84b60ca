#pragma once

#include "Audio/PluginCatalog.h"
#include "Audio/PluginSearchLocations.h"
#include "Platform/SanitizerBuild.h"
#include "TestSupport.h"

#if BRINDLEMOOR_ADDRESS_SANITIZER
 #include <sanitizer/lsan_interface.h>
#endif

namespace test
{
/** Adds the test plug-in's folder to the search locations, then makes the process's shared
    plug-in catalogue scan (its first use) with the leak checker paused: some installed
    zam-plugins leak when a scan instantiates them, which is theirs, not ours. Call it before
    anything in the process uses the shared catalogue. */
inline void scanSharedPluginCatalogue()
{
    PluginSearchLocations::addSearchLocation (getTestPluginFolder());
#if BRINDLEMOOR_ADDRESS_SANITIZER
    const __lsan::ScopedDisabler thirdPartyLeaks;
#endif
    juce::ignoreUnused (PluginCatalog::getShared());
}
} // namespace test
