#include "Gui/Windows/DeviceConfigurationWindowContent.h"

DeviceConfigurationWindowContent::DeviceConfigurationWindowContent (DeviceSettings&,
                                                                    juce::AudioDeviceManager* deviceManager)
{
    if (deviceManager != nullptr)
    {
        // Outputs only: the editor plays, it does not record here.
        selector = std::make_unique<juce::AudioDeviceSelectorComponent> (*deviceManager, 0, 0, 1, 256, false, false,
                                                                         true, false);
        addAndMakeVisible (*selector);
    }
    setSize (getPreferredWidth(), getPreferredHeight());
}

DeviceConfigurationWindowContent::~DeviceConfigurationWindowContent() = default;

void DeviceConfigurationWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}

void DeviceConfigurationWindowContent::resized()
{
    if (selector != nullptr)
        selector->setBounds (getLocalBounds().reduced (8));
}
