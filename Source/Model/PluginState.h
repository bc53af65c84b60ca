#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The settings an insert's plug-in keeps of itself. Plain data; any thread.

/** A VST3 insert's settings: the state of its processing component and, when it gives one,
    of its edit controller, as the plug-in wrote them, and the values of its parameters as
    the host last set them. Opaque bytes: copied from the running plug-in, or read from a
    project file (untrusted, bounded by maxBytes). */
struct PluginState
{
    /** The most a state may hold, its parts together: plug-ins keep kilobytes of settings,
        a few keep an impulse or a sample of some megabytes; a project file holding more for
        one insert is damaged. */
    static constexpr size_t maxBytes = (size_t) 16 * 1024 * 1024;

    juce::MemoryBlock component;  ///< the processing component's state
    juce::MemoryBlock controller; ///< the edit controller's own state; empty when it gave none
    /** The values the host last set of the plug-in's automatable parameters, in
        pluginStateTransfer's layout. A VST3 plug-in's processing part learns of a value only
        when it next processes a block, so its own state lags behind a move in its editor
        for as long as nothing plays; these values do not. */
    juce::MemoryBlock parameters;

    size_t getTotalSize() const noexcept { return component.getSize() + controller.getSize() + parameters.getSize(); }

    bool operator== (const PluginState& other) const noexcept
    {
        return sameBytes (component, other.component) && sameBytes (controller, other.controller)
               && sameBytes (parameters, other.parameters);
    }

private:
    // The framework's own comparison hands the null data of an empty block to memcmp.
    static bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b) noexcept
    {
        return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
    }
};

/** Why an insert runs at its defaults instead of its saved settings. */
enum class PluginStateProblem : int32_t
{
    none = 0,     ///< its settings were given back, or it had none to give back
    tooLarge = 1, ///< the saved settings are larger than PluginState::maxBytes
    damaged = 2,  ///< the saved settings cannot be read
    refused = 3   ///< the plug-in refused its saved settings
};
