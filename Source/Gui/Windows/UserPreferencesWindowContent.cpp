#include "Gui/Windows/UserPreferencesWindowContent.h"

UserPreferencesWindowContent::UserPreferencesWindowContent (UserPreferences&)
{
    setSize (getPreferredWidth(), getPreferredHeight());
}

UserPreferencesWindowContent::~UserPreferencesWindowContent() = default;

void UserPreferencesWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}
