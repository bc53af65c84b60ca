#pragma once

#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistenceManifest.h"

#include <juce_core/juce_core.h>
#include <spdlog/spdlog.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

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

/** Turns off the logs that readers write for each refused or unresolved record (a line on
    stderr per clip, thousands of times a second, otherwise). */
inline void silenceLogs()
{
    struct Silent : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
    // Never destroyed: the framework asserts when the current logger is deleted at exit.
    static auto* const silent = new Silent();
    juce::Logger::setCurrentLogger (silent);
    spdlog::set_level (spdlog::level::off);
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

//==============================================================================
/** True when two parsed values are the same: the same kinds (int, 64-bit int, double,
    boolean, text, array, object, void), values and property order. */
inline bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isInt() != b.isInt() || a.isInt64() != b.isInt64() || a.isDouble() != b.isDouble() ||
        a.isBool() != b.isBool() || a.isString() != b.isString() || a.isArray() != b.isArray() ||
        a.isObject() != b.isObject() || a.isVoid() != b.isVoid())
        return false;
    if (a.isDouble())
    {
        const auto x = (double) a, y = (double) b;
        return std::memcmp (&x, &y, sizeof (double)) == 0;
    }
    if (const auto* arrayA = a.getArray())
    {
        const auto* arrayB = b.getArray();
        if (arrayA->size() != arrayB->size())
            return false;
        for (int i = 0; i < arrayA->size(); ++i)
            if (! sameValue (arrayA->getReference (i), arrayB->getReference (i)))
                return false;
        return true;
    }
    if (a.isObject())
    {
        auto* objectA = a.getDynamicObject();
        auto* objectB = b.getDynamicObject();
        if ((objectA == nullptr) != (objectB == nullptr))
            return false;
        if (objectA == nullptr)
            return true;
        const auto& propertiesA = objectA->getProperties();
        const auto& propertiesB = objectB->getProperties();
        if (propertiesA.size() != propertiesB.size())
            return false;
        for (int i = 0; i < propertiesA.size(); ++i)
            if (propertiesA.getName (i) != propertiesB.getName (i) ||
                ! sameValue (propertiesA.getValueAt (i), propertiesB.getValueAt (i)))
                return false;
        return true;
    }
    return a.isVoid() || a == b;
}

/** A bucket file's bytes parsed as opening a project parses them. The direct reading of the
    bytes must give what the framework's string of the same bytes gives: it stops the run
    (a trap) where the two differ. */
inline std::optional<juce::var> parseBucketBytes (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    auto value = GuardedJsonReader::parseBytes (text, size);
    if (size > 0 && size <= GuardedJsonReader::maxTextBytes)
    {
        const auto viaString = GuardedJsonReader::parse (PersistedTextFile::textOfStoredBytes (text, size));
        if (value.has_value() != viaString.has_value() || (value && ! sameValue (*value, *viaString)))
            __builtin_trap();
    }
    return value;
}

/** A saved bucket's text parsed as opening the saved file would parse it. */
inline std::optional<juce::var> parseSavedText (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return parseBucketBytes (reinterpret_cast<const uint8_t*> (utf8), std::strlen (utf8));
}

//==============================================================================
/** The files of a project folder in the order a packed project input holds them: the
    manifest, then the session core, automation, audio and video buckets under the names of
    the default layout, each with the fuzz target that reads it alone. */
struct ProjectFile
{
    juce::String fileName;
    const char* target;
};

inline const std::array<ProjectFile, 5>& projectFiles()
{
    static const std::array<ProjectFile, 5> files = []
    {
        const auto layout = PersistenceLayout::createDefaultV1();
        const auto name = [&layout] (PersistenceBucket bucket) { return layout.bucketFilenames.at (bucket); };
        return std::array<ProjectFile, 5> {{{PersistenceManifest::defaultFilename(), "ManifestReadFuzz"},
                                            {name (PersistenceBucket::SessionCore), "SessionCoreBucketFuzz"},
                                            {name (PersistenceBucket::Automation), "AutomationBucketFuzz"},
                                            {name (PersistenceBucket::Audio), "AudioBucketFuzz"},
                                            {name (PersistenceBucket::Video), "VideoBucketFuzz"}}};
    }();
    return files;
}

/** Separates the files of a packed project input. */
inline constexpr std::string_view projectFileSeparator = "\n#bm-file#\n";

/** A packed project input cut into its files (at most five: the rest stays in the last). */
inline std::vector<std::string_view> splitProjectInput (const uint8_t* data, size_t size)
{
    std::vector<std::string_view> files;
    std::string_view rest (reinterpret_cast<const char*> (data), size);
    while (files.size() + 1 < projectFiles().size())
    {
        const auto at = rest.find (projectFileSeparator);
        if (at == std::string_view::npos)
            break;
        files.push_back (rest.substr (0, at));
        rest.remove_prefix (at + projectFileSeparator.size());
    }
    files.push_back (rest);
    return files;
}
} // namespace fuzz
