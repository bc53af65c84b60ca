#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UserPreferences;

// Content of the "User Preferences" window. Stand-in: empty at its size. Message thread only.

class UserPreferencesWindowContent : public juce::Component
{
public:
    explicit UserPreferencesWindowContent (UserPreferences& preferences);
    ~UserPreferencesWindowContent() override;

    int getPreferredWidth() const noexcept { return 480; }
    int getPreferredHeight() const noexcept { return 520; }

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserPreferencesWindowContent)
};
