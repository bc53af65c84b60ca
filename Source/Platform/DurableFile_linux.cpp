#include "Platform/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace
{
/** fsync of the file or folder at the path; false when it cannot be opened or synced. */
bool syncPath (const std::string& path, int flags)
{
    int fd = -1;
    do
        fd = ::open (path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        return false;

    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

std::string folderOf (const std::string& path)
{
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}
} // namespace

namespace platform
{
bool replaceFileDurably (const std::string& source, const std::string& target)
{
    // The data must be on the disk before the name points at it, or a power loss could
    // leave the target name on an empty file.
    if (! syncPath (source, O_RDONLY))
        return false;

    if (::rename (source.c_str(), target.c_str()) != 0)
        return false;

    // The rename is complete for every process now; this makes it survive a power loss.
    // A folder that cannot be synced does not undo it.
    syncPath (folderOf (target), O_RDONLY | O_DIRECTORY);
    return true;
}
} // namespace platform
