#pragma once

#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Windows/NewProjectPanel.h"
#include "Gui/Windows/OpenProjectPanel.h"
#include "Gui/Windows/Separator.h"
#include "Model/ProjectSettingsDto.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The content of the project manager window: a sidebar with "New Project" and "Open
// Project" and the page each shows. A new project whose name or folder cannot be used is
// refused here, with the reason shown on the page, and not handed on. Message thread only.

class ProjectManagerComponent : public juce::Component
{
public:
    enum class ActivePanel : int
    {
        newProject = 0, ///< the "New Project" page
        openProject = 1 ///< the "Open Project" page
    };

    ProjectManagerComponent();
    ~ProjectManagerComponent() override;

    /** Called with the settings of a new project whose folder can be made; skipped when empty. */
    std::function<void (ProjectSettingsDto)> onCreate;
    /** Called with the chosen manifest file; skipped when empty. */
    std::function<void (juce::File)> onOpen;

    /** Shows the page and marks its sidebar button as the primary one. */
    void showPanel (ActivePanel panel);
    ActivePanel getActivePanel() const noexcept { return activePanel; }

    RoundedButton& getNewProjectButton() noexcept { return newProjectButton; }
    RoundedButton& getOpenProjectButton() noexcept { return openProjectButton; }
    Separator& getSeparator() noexcept { return separator; }
    NewProjectPanel& getNewProjectPanel() noexcept { return newProjectPanel; }
    OpenProjectPanel& getOpenProjectPanel() noexcept { return openProjectPanel; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void createRequested (ProjectSettingsDto dto);

    ActivePanel activePanel = ActivePanel::newProject;
    RoundedButton newProjectButton {"New Project", RoundedButton::State::normal, RoundedButton::ButtonType::primary,
                                    13.0f};
    RoundedButton openProjectButton {"Open Project", RoundedButton::State::normal, RoundedButton::ButtonType::secondary,
                                     13.0f};
    Separator separator;
    NewProjectPanel newProjectPanel;
    OpenProjectPanel openProjectPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectManagerComponent)
};
