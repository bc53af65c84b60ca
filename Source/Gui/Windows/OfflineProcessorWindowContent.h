#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class PluginEditorWindowsManager;
class SelectionManager;

// Content of the "Offline Processor" window. Stand-in: empty at its size. Message thread only.

class OfflineProcessorWindowContent : public juce::Component
{
public:
    OfflineProcessorWindowContent (Edit& edit, PluginEditorWindowsManager& pluginEditors, SelectionManager& selection,
                                   juce::AudioDeviceManager* deviceManager);
    ~OfflineProcessorWindowContent() override;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineProcessorWindowContent)
};
