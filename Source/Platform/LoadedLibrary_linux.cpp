#include "Platform/LoadedLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/utsname.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

namespace
{
/** The path of the file mapped at that address in /proc/self/maps, or empty. */
std::string mappedFileAt (uintptr_t address)
{
    std::ifstream maps ("/proc/self/maps");
    for (std::string line; std::getline (maps, line);)
    {
        // "start-end perms offset dev inode   path"
        std::istringstream fields (line);
        std::string range, perms, offset, device;
        unsigned long inode = 0;
        if (! (fields >> range >> perms >> offset >> device >> inode))
            continue;

        const auto dash = range.find ('-');
        if (dash == std::string::npos)
            continue;

        const auto start = (uintptr_t) std::stoull (range.substr (0, dash), nullptr, 16);
        const auto end = (uintptr_t) std::stoull (range.substr (dash + 1), nullptr, 16);
        if (address < start || address >= end)
            continue;

        std::string path;
        std::getline (fields >> std::ws, path);
        if (inode == 0 || path.empty() || path.front() != '/')
            return {};

        // The file was removed or replaced since it was mapped: its place is unknown.
        static const std::string deletedSuffix = " (deleted)";
        if (path.size() > deletedSuffix.size() &&
            path.compare (path.size() - deletedSuffix.size(), deletedSuffix.size(), deletedSuffix) == 0)
            return {};

        return path;
    }
    return {};
}
} // namespace

namespace platform
{
std::string getVst3BundleLibrary (const std::string& bundlePath)
{
    utsname machine {};
    if (uname (&machine) != 0)
        return {};

    auto bundle = bundlePath;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();

    const auto slash = bundle.rfind ('/');
    auto name = slash == std::string::npos ? bundle : bundle.substr (slash + 1);
    if (const auto dot = name.rfind ('.'); dot != std::string::npos && dot > 0)
        name.erase (dot);

    return bundle + "/Contents/" + machine.machine + "-linux/" + name + ".so";
}

std::string getLoadedLibraryFile (const std::string& loadPath)
{
    // RTLD_NOLOAD only finds a library already loaded under that name (or the same file):
    // nothing is loaded here.
    void* handle = dlopen (loadPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};

    link_map* map = nullptr;
    std::string file;
    if (dlinfo (handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_ld != nullptr)
        file = mappedFileAt ((uintptr_t) map->l_ld);

    dlclose (handle);
    return file;
}

void keepLoadedLibrariesUntilExit()
{
    std::vector<std::string> names;
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* list)
        {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*> (list)->emplace_back (info->dlpi_name);
            return 0;
        },
        &names);

    // Opening a loaded library again with RTLD_NODELETE marks it as never unloaded; the
    // reference taken here is returned at once. Done outside the iteration, which holds
    // the loader's lock.
    for (const auto& name : names)
        if (auto* handle = dlopen (name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose (handle);
}
} // namespace platform
