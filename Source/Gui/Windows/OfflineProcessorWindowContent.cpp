#include "Gui/Windows/OfflineProcessorWindowContent.h"

OfflineProcessorWindowContent::OfflineProcessorWindowContent (Edit&, PluginEditorWindowsManager&, SelectionManager&,
                                                              juce::AudioDeviceManager*)
{
    setSize (480, 500);
}

OfflineProcessorWindowContent::~OfflineProcessorWindowContent() = default;

void OfflineProcessorWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}
