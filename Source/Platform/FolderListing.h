#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

// The direct children of a folder with what a file browser shows of each, read in one pass
// without opening any of them, at the precision the file system keeps (the framework's
// iterator gives whole-second times). Each platform has its own implementation file
// (FolderListing_<platform>.cpp). Any thread.

namespace platform
{
/** One child of a folder. Symbolic links are followed: a link to a folder is a folder, and
    its size and time are those of what it points to. A link that points nowhere is a file
    of size 0 and time 0. */
struct FolderEntry
{
    juce::String name;       ///< the child's name, hidden ones (".name") included
    bool isFolder = false;   ///< a folder, or a link to one
    int64_t size = 0;        ///< bytes; 0 for folders
    int64_t modifiedMs = 0;  ///< last modification, milliseconds since 1970 (UTC)
};

/** The children of the folder in the order the file system gives them ("." and ".."
    left out); empty when the folder cannot be read. */
std::optional<std::vector<FolderEntry>> listFolder (const juce::File& folder);
} // namespace platform
