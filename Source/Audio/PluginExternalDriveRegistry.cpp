/*
 * Counts, per plug-in parameter, the external drives in progress, so that the render thread can
 * ask whether one is under way. beginExternalDrive raises the count, endExternalDrive lowers it
 * and isExternallyDriven reads it, all under driveMutex. The map stores one joined string per
 * parameter, while lookups pass the two ids as KeyParts and build no string. This works only while
 * makeStorageKey, KeyHash and KeyEqual agree on the layout: instance id, separator, parameter key.
 */
#include "Audio/PluginExternalDriveRegistry.h"

#include "Debug/TimedLockGuard.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
constexpr const char* driveMutexName = "PluginExternalDriveRegistry.driveMutex";
constexpr std::string_view separator = "::";

constexpr std::uint64_t fnvOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t fnvPrime = 1099511628211ull;

// Takes the running hash as its start, so hashing pieces in turn gives the same result as hashing
// their joined text in one go.
std::uint64_t hashBytes (std::uint64_t hash, std::string_view bytes) noexcept
{
    for (const auto c : bytes)
    {
        // Without the unsigned char step, a byte of 0x80 or above would be sign-extended where
        // char is signed and would alter the upper bits too.
        hash ^= (std::uint64_t) (unsigned char) c;
        hash *= fnvPrime;
    }
    return hash;
}

/** The UTF-8 bytes of a text without converting it: juce::String keeps UTF-8. */
std::string_view utf8Bytes (const juce::String& text) noexcept
{
    // The view borrows the string's own storage: it is valid only while text lives unchanged.
    const char* bytes = text.toRawUTF8();
    return {bytes, std::strlen (bytes)};
}
} // namespace

static_assert (std::is_same_v<juce::String::CharPointerType, juce::CharPointer_UTF8>,
               "the storage key lookups read juce::String's UTF-8 bytes in place");

//==============================================================================
std::size_t PluginExternalDriveRegistry::KeyHash::operator() (std::string_view key) const noexcept
{
    return (std::size_t) hashBytes (fnvOffsetBasis, key);
}

// Must equal the hash of the joined key, or lookups would miss stored entries: "p1" and "gain"
// hash as "p1::gain" does.
std::size_t PluginExternalDriveRegistry::KeyHash::operator() (const KeyParts& key) const noexcept
{
    auto hash = hashBytes (fnvOffsetBasis, utf8Bytes (key.pluginInstanceId));
    hash = hashBytes (hash, separator);
    return (std::size_t) hashBytes (hash, utf8Bytes (key.parameterKey));
}

bool PluginExternalDriveRegistry::KeyEqual::operator() (const KeyParts& a, const std::string& b) const noexcept
{
    const auto instance = utf8Bytes (a.pluginInstanceId);
    const auto key = utf8Bytes (a.parameterKey);
    // The size test comes first: "p1::gain" must have 2 + 2 + 4 = 8 bytes. It also keeps substr
    // within range, which matters because a throw from this noexcept function would end the
    // process.
    const std::string_view stored (b);
    return stored.size() == instance.size() + separator.size() + key.size() && stored.starts_with (instance) &&
           stored.substr (instance.size(), separator.size()) == separator && stored.ends_with (key);
}

//==============================================================================
PluginExternalDriveRegistry::PluginExternalDriveRegistry() = default;
PluginExternalDriveRegistry::~PluginExternalDriveRegistry() = default;

std::string PluginExternalDriveRegistry::makeStorageKey (const juce::String& pluginInstanceId,
                                                         const juce::String& parameterKey)
{
    std::string key (utf8Bytes (pluginInstanceId));
    key += separator;
    key += utf8Bytes (parameterKey);
    return key;
}

// All three operations share this test, so a begin that was ignored needs no matching end.
bool PluginExternalDriveRegistry::isIgnored (const juce::String& pluginInstanceId,
                                             const juce::String& parameterKey) noexcept
{
    return pluginInstanceId.isEmpty() || parameterKey.isEmpty();
}

void PluginExternalDriveRegistry::beginExternalDrive (const juce::String& pluginInstanceId,
                                                      const juce::String& parameterKey)
{
    if (isIgnored (pluginInstanceId, parameterKey))
        return;

    // Built before locking, so the render thread never waits for an allocation.
    auto storageKey = makeStorageKey (pluginInstanceId, parameterKey);

    const Debug::TimedLockGuard<std::mutex> lock (driveMutex, driveMutexName);
    // A new key starts at 0 and becomes 1; a key already present keeps its count and goes up by
    // one, so overlapping drives nest.
    ++driveCounts.try_emplace (std::move (storageKey), 0).first->second;
}

void PluginExternalDriveRegistry::endExternalDrive (const juce::String& pluginInstanceId,
                                                    const juce::String& parameterKey)
{
    if (isIgnored (pluginInstanceId, parameterKey))
        return;

    const Debug::TimedLockGuard<std::mutex> lock (driveMutex, driveMutexName);
    const auto found = driveCounts.find (KeyParts {pluginInstanceId, parameterKey});
    // An end without a matching begin changes nothing, so the count cannot go below zero.
    if (found == driveCounts.end())
        return;

    // With two drives open, the first end leaves 1 and the parameter still counts as driven; the
    // second removes the entry, so the map holds only parameters being driven.
    if (found->second <= 1)
        driveCounts.erase (found);
    else
        --found->second;
}

bool PluginExternalDriveRegistry::isExternallyDriven (const juce::String& pluginInstanceId,
                                                      const juce::String& parameterKey) const
{
    // Render thread: no allocation; the lock is held for one hash lookup.
    if (isIgnored (pluginInstanceId, parameterKey))
        return false;

    const Debug::TimedLockGuard<std::mutex> lock (driveMutex, driveMutexName);
    const auto found = driveCounts.find (KeyParts {pluginInstanceId, parameterKey});
    // The answer holds for the moment of the lookup; a drive may begin or end as soon as the lock
    // is released.
    return found != driveCounts.end() && found->second > 0;
}
