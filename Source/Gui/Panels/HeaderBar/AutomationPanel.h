#pragma once

#include "Automation/AutomationManager.h"
#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Components/Common/ui/SelectableList.h"

#include <optional>

class Edit;

/** The "Automation" box of the header bar: the global mode (Read, Latch, Touch) and the
    preview layer's switches and actions. It writes the mode and the suspend flag into the
    edit state itself and invokes the preview commands (0x2500 to 0x2505) on the command
    manager, asynchronously; everything it shows is reduced from the edit state and the
    automation manager, and a refresh touches only the controls whose state changed.

    Message thread only. The edit and the command manager outlive the panel.
*/
class AutomationPanel : public SecondaryContainer,
                        private juce::ValueTree::Listener,
                        private AutomationManager::Listener
{
public:
    /** What the panel shows, computed from the model. */
    struct ViewState
    {
        juce::String modeKey;      ///< "Read", "Latch" or "Touch"
        bool previewActive = false; ///< the edit state's preview flag
        bool suspendActive = false; ///< preview on and the suspend flag set
        bool previewEnabled = false; ///< the mode is not Read
        bool suspendEnabled = false; ///< preview on
        bool writeEnabled = false;   ///< preview on and preview data exist
        bool punchEnabled = false;   ///< as write
        bool autoMatchEnabled = false; ///< preview on and not suspended
        juce::Colour previewColour; ///< the preview colour, half transparent while suspended

        bool operator== (const ViewState&) const = default;
    };

    AutomationPanel (Edit& edit, juce::ApplicationCommandManager& commandManager);
    ~AutomationPanel() override;

    ViewState reduceViewState() const;
    /** Puts the state on the controls, touching only what differs from the last applied one. */
    void applyViewState (const ViewState& state);
    /** Reduces and applies, unless the state equals the last applied one. */
    void refreshFromState();

    SelectableList& getModeList() noexcept { return modeList; }
    RectToggleButton& getPreviewToggle() noexcept { return previewToggle; }
    RectToggleButton& getSuspendToggle() noexcept { return suspendToggle; }
    RoundedButton& getWriteButton() noexcept { return writeButton; }
    RoundedButton& getPunchButton() noexcept { return punchButton; }
    RoundedButton& getAutoMatchButton() noexcept { return autoMatchButton; }

    void resized() override;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void automationPreviewDataAvailabilityChanged (bool hasPreviewData) override;
    void invoke (int commandId);

    Edit& edit;
    juce::ApplicationCommandManager& commandManager;
    SelectableList modeList;
    const juce::Colour previewColour {0xff40a02b};
    RectToggleButton previewToggle {"Preview", previewColour};
    RoundedButton writeButton {"Write", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton punchButton {"Punch", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RectToggleButton suspendToggle {"Suspend", juce::Colour (0xfff9b03f)};
    RoundedButton autoMatchButton {"AutoMatch", RoundedButton::State::normal, RoundedButton::ButtonType::secondary,
                                   12.0f};
    std::optional<ViewState> lastApplied;
    juce::ValueTree editStateTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationPanel)
};
