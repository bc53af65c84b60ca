#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The settings an insert's plug-in keeps of itself. Plain data; any thread.

/** A VST3 insert's settings as its plug-in wrote them: the state of its processing
    component and, when it gives one, of its edit controller. Opaque bytes that only the
    plug-in reads: copied from the running plug-in, or read from a project file (untrusted,
    bounded by maxBytes). */
struct PluginState
{
    /** The most a state may hold, both parts together: plug-ins keep kilobytes of settings,
        a few keep an impulse or a sample of some megabytes; a project file holding more for
        one insert is damaged. */
    static constexpr size_t maxBytes = (size_t) 16 * 1024 * 1024;

    juce::MemoryBlock component;  ///< the processing component's state
    juce::MemoryBlock controller; ///< the edit controller's own state; empty when it gave none

    size_t getTotalSize() const noexcept { return component.getSize() + controller.getSize(); }

    bool operator== (const PluginState& other) const noexcept
    {
        return component == other.component && controller == other.controller;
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
