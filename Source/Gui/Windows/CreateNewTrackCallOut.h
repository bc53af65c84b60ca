#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>
#include <vector>

// The create-tracks call-out. Stand-in: one line of audio tracks (name and count) and
// "Create", into the selected folder when there is one. Message thread only.

class CreateNewTrackCallOut : public ModalPanel
{
public:
    struct SelectedFolderContext
    {
        bool hasSelection = false;  ///< a track is selected
        juce::String folderTrackId; ///< the folder the new tracks go into; empty: none
        juce::String folderName;
    };

    using OnCreate = std::function<void (const std::vector<AddTracksCommand::Request>&)>;

    CreateNewTrackCallOut (OnCreate onCreate, SelectedFolderContext context);
    ~CreateNewTrackCallOut() override;

    const SelectedFolderContext& getContext() const noexcept { return context; }

    int getMinWidth() const override { return 360; }
    int getPreferredContentHeight() const override { return 72; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Create tracks"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;
    void focusInitialField() override;
    /** Hands the line to the callback, then closes. */
    void triggerPrimaryAction() override;

    EditableText& getNameField() noexcept { return nameField; }
    EditableText& getCountField() noexcept { return countField; }

private:
    OnCreate onCreate;
    SelectedFolderContext context;
    EditableText nameField {"Audio"};
    EditableText countField {"1"};
    FocusTraversalController focusOrder;
    RoundedButton createButton {"Create", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateNewTrackCallOut)
};
