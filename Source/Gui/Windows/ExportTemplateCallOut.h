#pragma once

#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/ControlledTextEditor.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>
#include <memory>

class Edit;

/** The "Export template" call-out: a template name, a folder (the user's documents folder
    at first) and whether plug-ins are included; Export writes "<name>.bmtemplate" into the
    folder and closes on success. Every failure stays shown in the panel and keeps it open.
    A name is a file name, never a path: names with "/", "\", ".." or control characters are
    refused. An existing file is replaced only when Export is pressed a second time for the
    same name and folder.

    Unlike the other call-outs it runs its service itself: the template exporter.

    Message thread only.
*/
class ExportTemplateCallOut : public ModalPanel
{
public:
    /** Shows a folder chooser starting at the folder and calls back with the chosen folder,
        or with an empty file when cancelled. */
    using ChooseDirectory = std::function<void (const juce::File& start, std::function<void (const juce::File&)>)>;
    /** Writes the template: (edit, file, template name, include plug-ins, error) -> success. */
    using Exporter = std::function<bool (const Edit&, const juce::File&, const juce::String&, bool, juce::String*)>;

    static const juce::String emptyNameMessage;     ///< "Please enter a template name."
    static const juce::String unsafeNameMessage;    ///< the refusal of names that would be paths
    static const juce::String existingFileMessage;  ///< the warning before a file is replaced
    static const juce::String exportFailedMessage;  ///< "Export failed."

    explicit ExportTemplateCallOut (Edit& edit);
    ~ExportTemplateCallOut() override;

    /** Replaces the system folder chooser (tests). */
    void setDirectoryChooser (ChooseDirectory chooser) { chooseDirectory = std::move (chooser); }
    /** Replaces the template exporter (tests). */
    void setExporter (Exporter newExporter) { exporter = std::move (newExporter); }

    /** Opens the chooser; a chosen folder becomes the target, a cancelled one changes nothing. */
    void handleChooseDirectory();
    /** Shows the target folder's full path. */
    void updateDirectoryLabel();
    /** Writes the template; false, with the reason shown, when it did not. */
    bool commitExport();

    /** Whether the trimmed name can name a file inside the folder: no "/", "\", ".." and no
        control character. */
    static bool isSafeTemplateName (const juce::String& name);

    const juce::File& getTargetFolder() const noexcept { return targetFolder; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    const juce::Label& getFolderLabel() const noexcept { return folderLabel; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    juce::TextButton& getChooseButton() noexcept { return chooseButton; }
    Checkbox& getIncludePluginsCheckbox() noexcept { return includePlugins; }
    RoundedButton& getExportButton() noexcept { return exportButton; }
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

    //==============================================================================
    int getMinWidth() const override { return 460; }
    int getPreferredContentHeight() const override { return 128; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Export template"; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    /** Export; closes after a successful one. */
    void triggerPrimaryAction() override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    void showMessage (const juce::String& text);

    Edit& edit;
    juce::File targetFolder;
    std::unique_ptr<juce::FileChooser> folderChooser;
    ChooseDirectory chooseDirectory;
    Exporter exporter;
    /** The file a warning said exists: the next Export for it replaces it. */
    juce::File confirmedReplacement;
    juce::Label nameLabel, locationLabel, folderLabel, includePluginsLabel, messageLabel;
    ControlledTextEditor nameEditor;
    juce::TextButton chooseButton {"Choose..."};
    Checkbox includePlugins;
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton exportButton {"Export", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportTemplateCallOut)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportTemplateCallOut)
};
