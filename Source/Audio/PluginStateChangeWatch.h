#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** Notes that a plug-in reported a change of its settings: a parameter moved in its editor
    (or set by anyone who tells the host), or a state of its own changed (VST3's setDirty
    and restarts). Plug-in automation sets parameters without telling, and is no change. A
    save that is only asked whether anything changed copies just these plug-ins' states.

    Listens from construction to destruction, which must come before the processor goes.
    The callbacks come on whichever thread the plug-in reports from, the render worker
    included: they only set a flag. Construction, destruction and takeChanged: message
    thread. */
class PluginStateChangeWatch final : private juce::AudioProcessorListener
{
public:
    explicit PluginStateChangeWatch (juce::AudioProcessor& processorToWatch);
    ~PluginStateChangeWatch() override;

    /** Whether a change was reported since the last call; clears the note. */
    bool takeChanged() noexcept { return changed.exchange (false, std::memory_order_acq_rel); }

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    juce::AudioProcessor& processor;
    std::atomic<bool> changed {false};

    JUCE_DECLARE_NON_COPYABLE (PluginStateChangeWatch)
};
