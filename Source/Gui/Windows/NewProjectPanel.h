#pragma once

#include "Gui/Components/Common/ui/BasicSettingComponent.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Windows/Separator.h"
#include "Model/ProjectSettings.h"
#include "Model/ProjectSettingsDto.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The "New Project" page of the project manager: a column of settings rows (name,
// location, session format, sample rate, bit depth, frame rate, template) written into a
// private working ProjectSettings, and "Create", which hands the settings to the owner as a
// ProjectSettingsDto. The panel creates nothing on disk. Message thread only.

/** The folder beside the program that holds its resources: "Resources" next to the
    executable. */
juce::File getResourcesDirectory();
/** The "Templates" child of getResourcesDirectory: the templates installed with the
    program. */
juce::File getInstalledTemplatesDirectory();
/** Where new projects go by default: the user's documents folder, else the home folder. */
juce::File defaultProjectSaveDirectory();

class NewProjectPanel : public juce::Component
{
public:
    /** The rows in display order (indices into getRow). */
    enum Row : int
    {
        projectNameRow = 0,
        locationRow = 1,
        sessionFormatRow = 2,
        sampleRateRow = 3,
        bitDepthRow = 4,
        frameRateRow = 5,
        templateRow = 6
    };

    /** The key of the "No template" item: any key that is not a template's index. */
    static inline const juce::String noTemplateKey {"none"};

    /** Lists the "*.bmtemplate" files of templatesDirectory in the Template row. */
    explicit NewProjectPanel (const juce::File& templatesDirectory = getInstalledTemplatesDirectory());
    ~NewProjectPanel() override;

    /** Called by "Create" with buildDto; skipped when empty. */
    std::function<void (ProjectSettingsDto)> onCreate;

    /** The record of the working settings, the chosen template and the project folder (the
        location's child named after the project). */
    ProjectSettingsDto buildDto() const;

    /** The folder the project folder will be made in. */
    const juce::File& getLocation() const noexcept { return location; }
    const std::optional<juce::File>& getChosenTemplate() const noexcept { return chosenTemplate; }

    /** Opens the folder chooser of the Location row, replacing a pending one. */
    void chooseLocation();
    /** The end of the folder chooser: an existing folder becomes the location; anything
        else (a cancel gives an empty file) changes nothing. */
    void locationChosen (const juce::File& result);
    const juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    /** A message shown beside "Create" (a refused project); cleared by any row change. */
    void setMessage (const juce::String& text);
    const juce::String& getMessage() const noexcept { return message; }

    BasicSettingComponent& getRow (Row row) const { return *rows[(size_t) row]; }
    RoundedButton& getCreateButton() noexcept { return createButton; }
    int getNumSeparators() const noexcept { return (int) separators.size(); }
    const Separator& getSeparator (int index) const { return *separators[(size_t) index]; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    //==============================================================================
    void addRow (std::unique_ptr<BasicSettingComponent> row, const juce::String& value);
    void showProjectFolder();
    juce::Rectangle<int> getMessageArea() const;

    ProjectSettings settings;
    std::optional<juce::File> chosenTemplate;
    juce::File location;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::vector<std::unique_ptr<BasicSettingComponent>> rows;
    std::vector<std::unique_ptr<Separator>> separators;
    RoundedButton createButton {"Create", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 13.0f};
    juce::String message;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewProjectPanel)
};
