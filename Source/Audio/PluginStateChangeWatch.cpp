#include "Audio/PluginStateChangeWatch.h"

PluginStateChangeWatch::PluginStateChangeWatch (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
{
    processor.addListener (this);
}

PluginStateChangeWatch::~PluginStateChangeWatch()
{
    // Waits for a callback in progress on another thread.
    processor.removeListener (this);
}

void PluginStateChangeWatch::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    // Any thread, the render worker included: a flag, no lock, no allocation.
    changed.store (true, std::memory_order_release);
}

void PluginStateChangeWatch::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A latency or a parameter list changed is no change of the settings.
    if (details.nonParameterStateChanged || details.programChanged)
        changed.store (true, std::memory_order_release);
}
