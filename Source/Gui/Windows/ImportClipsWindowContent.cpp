#include "Gui/Windows/ImportClipsWindowContent.h"

#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Model/Edit.h"

#include <juce_audio_formats/juce_audio_formats.h>

ImportClipsWindowContent::ImportClipsWindowContent (Edit& editToUse, juce::AudioDeviceManager* manager)
    : edit (editToUse), deviceManager (manager)
{
    setWantsKeyboardFocus (true);
    chooseButton.setWantsKeyboardFocus (false);
    chooseButton.onClick = [this] { chooseFile(); };
    addAndMakeVisible (chooseButton);
    message.setColour (juce::Label::textColourId, juce::Colour (0xffe5534b));
    addAndMakeVisible (message);
    setSize (getPreferredWidth(), getPreferredHeight());
}

ImportClipsWindowContent::~ImportClipsWindowContent() = default;

bool ImportClipsWindowContent::handleWindowShortcut (const juce::KeyPress& key)
{
    return onWindowShortcut ? onWindowShortcut (key) : false;
}

std::optional<ImportClipDraft> ImportClipsWindowContent::makeWholeFileDraft (const juce::File& file,
                                                                          juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "No such file: " + file.getFileName();
        return std::nullopt;
    }
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || reader->sampleRate <= 0.0 || reader->lengthInSamples <= 0)
    {
        error = "Could not read " + file.getFileName() + " as audio";
        return std::nullopt;
    }
    ImportClipDraft draft;
    draft.sourceFile = file;
    draft.sampleIn = 0;
    draft.sampleOut = (int64_t) reader->lengthInSamples;
    draft.sampleRate = reader->sampleRate;
    return draft;
}

bool ImportClipsWindowContent::importWholeFile (const juce::File& file)
{
    juce::String error;
    const auto draft = makeWholeFileDraft (file, error);
    message.setText (error, juce::dontSendNotification);
    if (! draft)
        return false;
    edit.getEditState().setImportClipDraft (*draft);
    return true;
}

void ImportClipsWindowContent::chooseFile()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    chooser = std::make_unique<juce::FileChooser> ("Choose an audio file",
                                                   juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                                   formats.getWildcardForAllFormats());
    // The answer may come after the window was closed and this content deleted.
    KeyboardFocusReturn::launchChooser (*chooser,
                                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [safe = juce::Component::SafePointer<ImportClipsWindowContent> (this)] (
                                            const juce::File& file)
                                        {
                                            if (safe != nullptr && file != juce::File())
                                                safe->importWholeFile (file);
                                        });
}

void ImportClipsWindowContent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0b0e));
}

void ImportClipsWindowContent::resized()
{
    chooseButton.setBounds (16, 16, 120, 28);
    message.setBounds (16, 52, std::max (0, getWidth() - 32), 24);
}
