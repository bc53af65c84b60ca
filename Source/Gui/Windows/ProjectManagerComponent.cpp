/*
 * Switches between two pages that share the area right of a 200 pixel sidebar, and passes on what
 * the user asks for there. Both sidebar buttons go through showPanel, which changes the button
 * types and page visibility together. A create request must pass the folder check before onCreate
 * runs, while a chosen file goes straight to onOpen.
 */
#include "Gui/Windows/ProjectManagerComponent.h"

#include "Debug/PaintProbe.h"
#include "Gui/Windows/NewProjectFolderCheck.h"

ProjectManagerComponent::ProjectManagerComponent()
{
    addAndMakeVisible (newProjectButton);
    addAndMakeVisible (openProjectButton);
    addAndMakeVisible (separator);
    // Both pages start hidden because they get the same bounds; the showPanel call below makes the
    // first one visible.
    addChildComponent (newProjectPanel);
    addChildComponent (openProjectPanel);

    newProjectButton.onClick = [this] { showPanel (ActivePanel::newProject); };
    openProjectButton.onClick = [this] { showPanel (ActivePanel::openProject); };
    newProjectPanel.onCreate = [this] (ProjectSettingsDto dto) { createRequested (std::move (dto)); };
    openProjectPanel.onOpen = [this] (juce::File file)
    {
        if (onOpen)
            onOpen (std::move (file));
    };

    showPanel (ActivePanel::newProject);
    // Comes after the children are added, since the size change runs resized(), which gives them
    // their bounds.
    setSize (800, 500);
}

ProjectManagerComponent::~ProjectManagerComponent() = default;

void ProjectManagerComponent::createRequested (ProjectSettingsDto dto)
{
    // The name becomes a folder name: refuse what would escape the location, reuse another
    // folder or fail on disk, and keep the window open with the reason.
    const auto problem = NewProjectFolderCheck::check (newProjectPanel.getLocation(), dto.projectName);
    if (problem.isNotEmpty())
    {
        newProjectPanel.setMessage (problem);
        return;
    }
    // Clears the reason left by an earlier refusal, which would otherwise stay on the page after a
    // name that passes.
    newProjectPanel.setMessage ({});
    if (onCreate)
        onCreate (std::move (dto));
}

void ProjectManagerComponent::showPanel (ActivePanel panel)
{
    activePanel = panel;
    const bool isNew = panel == ActivePanel::newProject;
    newProjectButton.setButtonType (isNew ? RoundedButton::ButtonType::primary : RoundedButton::ButtonType::secondary);
    openProjectButton.setButtonType (panel == ActivePanel::openProject ? RoundedButton::ButtonType::primary
                                                                       : RoundedButton::ButtonType::secondary);
    newProjectPanel.setVisible (isNew);
    openProjectPanel.setVisible (panel == ActivePanel::openProject);
}

void ProjectManagerComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    separator.setBounds (200, 0, 1, h);
    newProjectButton.setBounds (16, 60, 168, 36);
    openProjectButton.setBounds (16, 104, 168, 36);
    // The pages begin one pixel past the separator at x 200: in a width of 800 each is 599 wide.
    newProjectPanel.setBounds (201, 0, w - 201, h);
    openProjectPanel.setBounds (201, 0, w - 201, h);
}

void ProjectManagerComponent::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ProjectManagerComponent", *this, g);
    g.fillAll (juce::Colour (0xff1a171c));
    g.setColour (juce::Colour (0xff252129));
    g.fillRect (0, 0, 200, getHeight());
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("Brindlemoor", 16, 20, 168, 24, juce::Justification::centredLeft, true);
}
