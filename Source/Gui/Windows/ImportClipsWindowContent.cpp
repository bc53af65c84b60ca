#include "Gui/Windows/ImportClipsWindowContent.h"

ImportClipsWindowContent::ImportClipsWindowContent (Edit& editToUse, juce::AudioDeviceManager* manager)
    : edit (editToUse), deviceManager (manager)
{
    setWantsKeyboardFocus (true);
    setSize (getPreferredWidth(), getPreferredHeight());
}

ImportClipsWindowContent::~ImportClipsWindowContent() = default;

bool ImportClipsWindowContent::handleWindowShortcut (const juce::KeyPress& key)
{
    return onWindowShortcut ? onWindowShortcut (key) : false;
}

void ImportClipsWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}
