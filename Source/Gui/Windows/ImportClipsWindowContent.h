#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "Model/ImportClipDraft.h"

#include <functional>
#include <memory>
#include <optional>

class Edit;

// Content of the "File manager" window. Stand-in: the browser is not built yet; it holds
// the size, the window-shortcut entry point that the window's owner routes keys through,
// and "Choose...", which makes the whole of a chosen audio file the import draft. Message
// thread only.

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

    /** The whole of an audio file as an import draft; nothing, with the reason in error,
        when the file cannot be read as audio (only its header is read). */
    static std::optional<ImportClipDraft> makeWholeFileDraft (const juce::File& file, juce::String& error);

    /** Makes the whole file the edit's import draft; otherwise shows why not and leaves the
        draft as it was. What the file chooser of "Choose..." calls. */
    bool importWholeFile (const juce::File& file);

    /** The text under "Choose..." (empty, or why the last file was refused). */
    juce::String getMessage() const { return message.getText(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void chooseFile();

    Edit& edit;
    juce::AudioDeviceManager* deviceManager;
    juce::TextButton chooseButton {"Choose..."};
    juce::Label message;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportClipsWindowContent)
};
