#include "Gui/Windows/ProjectSettingsWindowContent.h"

ProjectSettingsWindowContent::ProjectSettingsWindowContent (ProjectSettings&)
{
    setSize (getPreferredWidth(), getPreferredHeight());
}

ProjectSettingsWindowContent::~ProjectSettingsWindowContent() = default;

void ProjectSettingsWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}
