#include "Platform/LoadedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <mutex>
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

/** Closes the descriptor it holds unless it was released. */
class Descriptor
{
public:
    explicit Descriptor (int descriptor) : fd (descriptor) {}
    ~Descriptor() { reset (-1); }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int get() const { return fd; }
    bool isOpen() const { return fd >= 0; }
    void reset (int descriptor)
    {
        if (fd >= 0)
            close (fd);
        fd = descriptor;
    }
    void release() { fd = -1; }

private:
    int fd;
};

/** This process's own folder in /proc, by its number there: "/proc/self" names whoever reads
    it, and a debugger or symboliser reading the loader's names from another process would
    open a descriptor of its own. The number as this /proc mount has it (getpid() may differ
    in another pid namespace), read each time: a forked child has a number of its own. */
std::string ownProcFolder()
{
    std::string number (32, '\0');
    const auto length = readlink ("/proc/self", number.data(), number.size());
    if (length <= 0 || (size_t) length >= number.size())
        return "/proc/self";
    number.resize ((size_t) length);
    return "/proc/" + number;
}

std::string procPathOf (int descriptor)
{
    return ownProcFolder() + "/fd/" + std::to_string (descriptor);
}

/** Where the open file is now, as the kernel tells it; empty when it cannot be told. */
std::string pathOfDescriptor (int descriptor)
{
    std::string path (PATH_MAX, '\0');
    const auto length = readlink (procPathOf (descriptor).c_str(), path.data(), path.size());
    if (length <= 0 || (size_t) length >= path.size())
        return {};
    path.resize ((size_t) length);
    return path;
}

/** Opens (O_PATH) the regular file at relativePath below root into file, one component at
    a time, following no symbolic link below root: loaded when the file is open, otherwise
    what loadLibraryBelow answers. */
platform::LibraryLoad openBelow (const std::string& root, const std::string& relativePath, Descriptor& file)
{
    Descriptor folder (open (root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (! folder.isOpen())
        return platform::LibraryLoad::missing;

    for (size_t start = 0;;)
    {
        const auto slash = relativePath.find ('/', start);
        const auto isLast = slash == std::string::npos;
        const auto component = relativePath.substr (start, isLast ? std::string::npos : slash - start);
        if (component.empty() || component == "." || component == "..")
            return platform::LibraryLoad::refused;

        // With O_PATH and O_NOFOLLOW a link is opened as itself, so every component's kind
        // is seen on the very file that the walk goes on from.
        Descriptor next (openat (folder.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat status = {};
        if (! next.isOpen() || fstat (next.get(), &status) != 0)
            return platform::LibraryLoad::missing;
        if (S_ISLNK (status.st_mode))
            return platform::LibraryLoad::refused;
        if (isLast ? ! S_ISREG (status.st_mode) : ! S_ISDIR (status.st_mode))
            return platform::LibraryLoad::missing;

        if (isLast)
        {
            file.reset (next.get());
            next.release();
            return platform::LibraryLoad::loaded;
        }

        folder.reset (next.get());
        next.release();
        start = slash + 1;
    }
}

/** The libraries loaded through a descriptor of their own, which stays open for the life of
    the process: the loader knows each by its "/proc/<pid>/fd/<n>" name, and a descriptor
    number reused by another file would make that name find the wrong library. */
struct DescriptorLoads
{
    struct Library
    {
        dev_t device;
        ino_t inode;
        void* handle;
    };

    std::mutex mutex;
    std::vector<Library> libraries;
};

DescriptorLoads& descriptorLoads()
{
    static DescriptorLoads loads;
    return loads;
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

LibraryLoad loadLibraryBelow (const std::string& trustedRoot, const std::string& libraryPath,
                              const std::string& loadPath)
{
    if (trustedRoot.empty() || trustedRoot.front() != '/')
        return LibraryLoad::refused;

    const auto prefix = trustedRoot.back() == '/' ? trustedRoot : trustedRoot + '/';
    if (libraryPath.size() <= prefix.size() || libraryPath.compare (0, prefix.size(), prefix) != 0)
        return LibraryLoad::refused;

    // Checked and loaded through one descriptor: a path checked and then loaded by name
    // can be swapped in between, and the loader runs the start-up code of whatever file
    // it finds before any later check could refuse it.
    Descriptor file (-1);
    if (const auto opened = openBelow (trustedRoot, libraryPath.substr (prefix.size()), file);
        opened != LibraryLoad::loaded)
        return opened;

    // The walk follows folders wherever they are moved meanwhile: the file must still be
    // where it was looked for.
    struct stat status = {};
    if (fstat (file.get(), &status) != 0 || pathOfDescriptor (file.get()) != libraryPath)
        return LibraryLoad::refused;

    auto& loads = descriptorLoads();
    const std::lock_guard<std::mutex> lock (loads.mutex);

    void* handle = nullptr;
    for (const auto& loaded : loads.libraries)
        if (loaded.device == status.st_dev && loaded.inode == status.st_ino)
            handle = loaded.handle;

    if (handle == nullptr)
    {
        handle = dlopen (procPathOf (file.get()).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return LibraryLoad::missing;

        loads.libraries.push_back ({status.st_dev, status.st_ino, handle});
        file.release();
    }

    // Asked without loading, the loader looks loadPath up by name, then by the identity of
    // the file it names now. Finding the checked library adds loadPath to that library's
    // names, so the host's own load by that path gets it without opening the file again;
    // a path that names another file by now loads nothing and fails here.
    void* bound = dlopen (loadPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (bound != nullptr)
        dlclose (bound);
    return bound == handle ? LibraryLoad::loaded : LibraryLoad::refused;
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
