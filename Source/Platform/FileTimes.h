#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// File times at the precision the file system keeps (the framework's file times have whole
// seconds on Linux). Each platform has its own implementation file
// (FileTimes_<platform>.cpp). Any thread.

namespace platform
{
/** The last modification time in milliseconds since 1970 (UTC), empty when the file
    cannot be queried. */
std::optional<int64_t> getLastModificationTimeMs (const juce::File& file);
} // namespace platform
