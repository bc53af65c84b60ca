/*
 * Runs a small page with one button that leads the user from a click to a chosen project file. The
 * click goes to browse(), which starts a chooser and returns; the result arrives later in
 * fileChosen(), which passes it to the onOpen callback.
 */
#include "Gui/Windows/OpenProjectPanel.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/FolderChooserStart.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"

OpenProjectPanel::OpenProjectPanel()
{
    addAndMakeVisible (browseButton);
    browseButton.onClick = [this] { browse(); };
}

OpenProjectPanel::~OpenProjectPanel() = default;

void OpenProjectPanel::browse()
{
    // Kept in a member because the dialog outlasts this call; a local chooser would be destroyed
    // on return, while still in use.
    fileChooser = std::make_unique<juce::FileChooser> (
        "Open Project", ui::folderChooserStart (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)),
        "*.manifest.json", true);
    // The result can arrive after the panel is deleted; the safe pointer is null by then, where a
    // captured this would dangle.
    juce::Component::SafePointer<OpenProjectPanel> safeThis (this);
    KeyboardFocusReturn::launchChooser (*fileChooser,
                                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                        [safeThis] (const juce::File& result)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->fileChosen (result);
                                        });
}

void OpenProjectPanel::fileChosen (const juce::File& result)
{
    if (result.existsAsFile() && onOpen)
        onOpen (result);
}

void OpenProjectPanel::resized()
{
    browseButton.setSize (140, 36);
    // At a height of 400 the button spans y 190 to 226, 6 pixels below the text that paint() draws
    // from 160 to 184; change both offsets together.
    browseButton.setCentrePosition (getWidth() / 2, getHeight() / 2 + 8);
}

void OpenProjectPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("OpenProjectPanel", *this, g);
    g.fillAll (juce::Colour (0xff1a171c));
    g.setColour (juce::Colour (0xff8e8694));
    g.setFont (juce::Font (14.0f));
    g.drawText ("Select a project file (.manifest.json)", 0, getHeight() / 2 - 40, getWidth(), 24,
                juce::Justification::centred, true);
}
