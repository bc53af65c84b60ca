#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Helpers shared by the fuzz targets. One thread: libFuzzer runs inputs one at a time.

namespace fuzz
{
/** A folder of this fuzzing process, in shared memory when there is some (files are written
    for every input), removed at exit. */
inline const juce::File& scratchFolder()
{
    static const struct Folder
    {
        Folder()
        {
            const juce::File shm ("/dev/shm");
            const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
            file = base.getChildFile ("brindlemoor-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-" +
                                      juce::String (juce::Random::getSystemRandom().nextInt64()));
            file.createDirectory();
        }
        ~Folder() { file.deleteRecursively(); }
        juce::File file;
    } folder;
    return folder.file;
}

/** Replaces the file's content with the input's bytes; false when it could not. */
inline bool writeInput (const juce::File& file, const uint8_t* data, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return false;
    const bool ok = size == 0 || std::fwrite (data, 1, size, out) == size;
    return std::fclose (out) == 0 && ok;
}
} // namespace fuzz
