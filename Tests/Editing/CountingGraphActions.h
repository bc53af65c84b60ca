#pragma once

// The engine's graph actions as the editing commands see them, counting rebuilds.

#include "Model/IRuntimeGraphActions.h"

namespace editingtest
{
class CountingGraphActions : public IRuntimeGraphActions
{
public:
    void rebuildFromEdit() override { ++rebuilds; }
    juce::AudioProcessorEditor* getOrCreatePluginEditor (const juce::String&) override { return nullptr; }
    void registerAdHocProcessor (const juce::String&, std::unique_ptr<juce::AudioPluginInstance>) override {}
    void unregisterAdHocProcessor (const juce::String&) override {}

    int rebuilds = 0;
};
} // namespace editingtest
