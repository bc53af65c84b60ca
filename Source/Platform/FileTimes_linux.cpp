/*
 * Reads a file's modification time through stat, which follows symbolic links.
 */
#include "Platform/FileTimes.h"

#include <sys/stat.h>

namespace platform
{
std::optional<int64_t> getLastModificationTimeMs (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    // Nanoseconds are truncated, not rounded: 5 s and 1999999 ns give 5001.
    return (int64_t) info.st_mtim.tv_sec * 1000 + (int64_t) info.st_mtim.tv_nsec / 1000000;
}
} // namespace platform
