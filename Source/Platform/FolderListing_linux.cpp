/*
 * Lists a folder in one readdir pass, querying each child through the open folder's descriptor and
 * collecting the results by value.
 */
#include "Platform/FolderListing.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform
{
std::optional<std::vector<FolderEntry>> listFolder (const juce::File& folder)
{
    DIR* directory = ::opendir (folder.getFullPathName().toRawUTF8());
    if (directory == nullptr)
        return std::nullopt;

    // The descriptor belongs to the directory stream: closedir closes it too, so it needs no close
    // of its own.
    const int descriptor = ::dirfd (directory);
    std::vector<FolderEntry> entries;
    while (const auto* entry = ::readdir (directory))
    {
        if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
            continue;

        FolderEntry child;
        child.name = juce::String::fromUTF8 (entry->d_name);
        // Relative to the open folder: no path is resolved again per child.
        struct stat info {};
        // Flag 0 follows links. When the query fails, as for a dangling link, the child keeps its
        // defaults and is still listed.
        if (::fstatat (descriptor, entry->d_name, &info, 0) == 0)
        {
            child.isFolder = S_ISDIR (info.st_mode);
            child.size = child.isFolder ? 0 : (int64_t) info.st_size;
            child.modifiedMs = (int64_t) info.st_mtim.tv_sec * 1000 + (int64_t) info.st_mtim.tv_nsec / 1000000;
        }
        entries.push_back (std::move (child));
    }
    ::closedir (directory);
    return entries;
}
} // namespace platform
