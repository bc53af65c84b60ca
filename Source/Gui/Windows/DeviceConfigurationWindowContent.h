#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DeviceSettings;

// Content of the "Device Configuration" window. Stand-in: the framework's device selector
// over the engine's device manager (nothing without one). Message thread only.

class DeviceConfigurationWindowContent : public juce::Component
{
public:
    DeviceConfigurationWindowContent (DeviceSettings& settings, juce::AudioDeviceManager* deviceManager);
    ~DeviceConfigurationWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 480; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::AudioDeviceSelectorComponent> selector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceConfigurationWindowContent)
};
