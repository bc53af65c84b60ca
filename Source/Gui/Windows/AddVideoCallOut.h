#pragma once

#include "Editing/VideoCommands.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <cstdint>
#include <functional>
#include <memory>

class Edit;

/** The "Add video" call-out: the user picks a video file, sees its name and length at the
    project frame rate, and OK mounts it at the edit cursor through the add-video callback,
    closing only when the callback reports success; failures stay shown in the panel.

    Message thread only. */
class AddVideoCallOut : public ModalPanel
{
public:
    using OnAdd = std::function<bool (const AddVideoToProjectCommand::Request&)>;
    /** Shows a chooser and calls back with the chosen file, or an empty file when cancelled. */
    using ChooseFile = std::function<void (std::function<void (const juce::File&)>)>;

    AddVideoCallOut (Edit& edit, OnAdd onAdd);
    ~AddVideoCallOut() override;

    /** Replaces the system file chooser (tests). */
    void setFileChooser (ChooseFile chooser) { chooseFile = std::move (chooser); }

    /** Opens the chooser; a chosen file is probed and shown. */
    void handleSelectVideoFile();
    /** Builds the request and hands it to the callback; true when the video was added. */
    bool commitAddVideo();

    //==============================================================================
    int getMinWidth() const override { return 560; }
    int getPreferredContentHeight() const override { return 128; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Add video"; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    void triggerPrimaryAction() override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;
    bool keyPressed (const juce::KeyPress& key) override;

    //==============================================================================
    const juce::Label& getFileLabel() const noexcept { return fileLabel; }
    const juce::Label& getDurationLabel() const noexcept { return durationLabel; }
    const juce::Label& getMessageLabel() const noexcept { return messageLabel; }
    juce::TextButton& getSelectButton() noexcept { return selectButton; }
    RoundedButton& getOkButton() noexcept { return okButton; }
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

private:
    void showChosenFile (const juce::File& file);

    Edit& edit;
    OnAdd onAdd;
    std::unique_ptr<juce::FileChooser> fileChooser;
    ChooseFile chooseFile;
    juce::File selectedFile;
    juce::String displayName;
    int64_t durationFrames = 0;
    juce::Label fileLabel, durationLabel, messageLabel;
    juce::TextButton selectButton {"Select video file"};
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton okButton {"OK", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};
    FocusTraversalController focusTraversal;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AddVideoCallOut)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AddVideoCallOut)
};
