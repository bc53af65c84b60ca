#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ProjectSettings;

// Content of the "Project Settings" window. Stand-in: empty at its size. Message thread only.

class ProjectSettingsWindowContent : public juce::Component
{
public:
    explicit ProjectSettingsWindowContent (ProjectSettings& settings);
    ~ProjectSettingsWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 480; }

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectSettingsWindowContent)
};
