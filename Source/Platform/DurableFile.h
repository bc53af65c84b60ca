#pragma once

// Replacing a file so that a crash or a power loss at any moment leaves either the old or
// the new file at the target, never neither. Each platform has its own implementation
// file (DurableFile_<platform>.cpp); the interface stays the same.

#include <string>

namespace platform
{
/** Flushes the source file's data to the disk, renames it over the target in one step
    (the target is replaced, never deleted first), then flushes the folder so that the
    rename itself lasts. Both paths must lie in the same folder. False when a step fails:
    the target then holds what it held, and the source stays. Any thread; blocking I/O. */
bool replaceFileDurably (const std::string& source, const std::string& target);
} // namespace platform
