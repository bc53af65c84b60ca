#pragma once

#include "Audio/IPluginExternalDriveRegistry.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

/** Counts, per plug-in parameter, the open drives from the plug-in's own editor: begin adds
    one, end takes one away (forgetting the parameter at the last), and a parameter with a
    count above 0 is externally driven. Calls with an empty instance id or key are ignored.

    Any thread; every call takes "PluginExternalDriveRegistry.driveMutex" briefly.
    isExternallyDriven runs on the render thread and allocates nothing: it looks the
    parameter up without building its storage key.
*/
class PluginExternalDriveRegistry final : public IPluginExternalDriveRegistry
{
public:
    PluginExternalDriveRegistry();
    ~PluginExternalDriveRegistry() override;

    void beginExternalDrive (const juce::String& pluginInstanceId, const juce::String& parameterKey) override;
    void endExternalDrive (const juce::String& pluginInstanceId, const juce::String& parameterKey) override;
    bool isExternallyDriven (const juce::String& pluginInstanceId, const juce::String& parameterKey) const override;

    /** The storage key of a parameter: the instance id, "::" and the key, as UTF-8. */
    static std::string makeStorageKey (const juce::String& pluginInstanceId, const juce::String& parameterKey);

private:
    //==============================================================================
    /** A storage key given as its two parts, for lookups that must not allocate. */
    struct KeyParts
    {
        const juce::String& pluginInstanceId;
        const juce::String& parameterKey;
    };

    /** Hashes a storage key and its parts alike (FNV-1a over the UTF-8 bytes). */
    struct KeyHash
    {
        using is_transparent = void;
        std::size_t operator() (std::string_view key) const noexcept;
        std::size_t operator() (const std::string& key) const noexcept { return (*this) (std::string_view (key)); }
        std::size_t operator() (const KeyParts& key) const noexcept;
    };

    struct KeyEqual
    {
        using is_transparent = void;
        bool operator() (const std::string& a, const std::string& b) const noexcept { return a == b; }
        bool operator() (const KeyParts& a, const std::string& b) const noexcept;
        bool operator() (const std::string& a, const KeyParts& b) const noexcept { return (*this) (b, a); }
    };

    static bool isIgnored (const juce::String& pluginInstanceId, const juce::String& parameterKey) noexcept;

    mutable std::mutex driveMutex;
    std::unordered_map<std::string, int, KeyHash, KeyEqual> driveCounts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginExternalDriveRegistry)
};
