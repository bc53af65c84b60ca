#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Edit;

// Content of the "File manager" window. Stand-in: the browser and the import draft are not
// built yet; it holds only the size and the window-shortcut entry point that the window's
// owner routes keys through. Message thread only.

class ImportClipsWindowContent : public juce::Component
{
public:
    ImportClipsWindowContent (Edit& edit, juce::AudioDeviceManager* deviceManager);
    ~ImportClipsWindowContent() override;

    int getPreferredWidth() const noexcept { return 1250; }
    int getPreferredHeight() const noexcept { return 600; }

    /** The window's own shortcuts; returns whether the key was one of them. The stand-in
        hands the key to onWindowShortcut and handles nothing itself. */
    bool handleWindowShortcut (const juce::KeyPress& key);

    std::function<bool (const juce::KeyPress&)> onWindowShortcut;

    void paint (juce::Graphics& g) override;

private:
    Edit& edit;
    juce::AudioDeviceManager* deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportClipsWindowContent)
};
