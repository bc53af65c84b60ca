// Stands for native code from outside the plug-in folders. Loading it runs its start-up
// code, which creates an empty file "<library>.ran" beside the file it was mapped from (as
// the kernel names it, whatever name the loader was given), so a test can tell that it ran.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
__attribute__ ((constructor)) void leaveMarker()
{
    const auto self = reinterpret_cast<std::uintptr_t> (&leaveMarker);

    FILE* maps = std::fopen ("/proc/self/maps", "r");
    if (maps == nullptr)
        return;

    // "start-end perms offset dev inode   path"
    char line[4096 + 256];
    while (std::fgets (line, sizeof line, maps) != nullptr)
    {
        unsigned long start = 0, end = 0;
        int pathAt = 0;
        if (std::sscanf (line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) < 2 || self < start || self >= end)
            continue;

        char* path = line + pathAt;
        path[std::strcspn (path, "\n")] = '\0';

        char marker[sizeof line + 8];
        std::snprintf (marker, sizeof marker, "%s.ran", path);
        if (const int file = open (marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644); file >= 0)
            close (file);
        break;
    }

    std::fclose (maps);
}
} // namespace
