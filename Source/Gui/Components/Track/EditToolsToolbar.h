#pragma once

#include "Gui/Components/Common/ui/ToolbarButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Edit;

/** The small floating bar over the lower part of the track area with four icon buttons:
    the time selection tool, the object selection tool, "insertion follows playback" and
    "Import Clip From Draft". The tool buttons write the selected edit tool into the edit
    state; the other two invoke their commands on the toolbar's command target (the first
    ApplicationCommandTarget among it and its parents). The buttons show the edit state:
    the active tool and the insertion switch are lit, whatever changed them.

    Message thread only. */
class EditToolsToolbar : public juce::Component, private juce::ValueTree::Listener
{
public:
    explicit EditToolsToolbar (Edit& edit);
    ~EditToolsToolbar() override;

    static constexpr int getPreferredWidth() noexcept { return 214; }
    static constexpr int getPreferredHeight() noexcept { return 64; }

    /** Lights the buttons from the edit state (the import button only lights while pressed). */
    void updateFromState();

    /** Invokes the command synchronously on the toolbar's command target; nothing without one. */
    void invokeGlobalCommand (int commandId);

    void resized() override;
    void paint (juce::Graphics& g) override;

    ui::ToolbarButton& getTimeSelectionButton() noexcept { return timeSelectionButton; }
    ui::ToolbarButton& getObjectSelectionButton() noexcept { return objectSelectionButton; }
    ui::ToolbarButton& getInsertionFollowsPlaybackButton() noexcept { return insertionFollowsPlaybackButton; }
    ui::ToolbarButton& getImportClipButton() noexcept { return importClipButton; }

    //==============================================================================
    // A section layout kept beside the one in use; nothing lays the bar out with it.

    static constexpr int buttonSize = 32;
    static constexpr int sectionButtonGap = 12;

    /** {time tool, object tool}, {insertion follows playback}, {import}. */
    std::vector<std::vector<ui::ToolbarButton*>> buildSections();
    /** count x 44 - 12; 0 for an empty section. */
    static int getButtonsWidth (const std::vector<ui::ToolbarButton*>& section) noexcept;
    /** Places each button 32 x 32 at the area's left and y, taking what it uses off the area. */
    static void layoutSectionButtons (juce::Rectangle<int>& area, int y,
                                      const std::vector<ui::ToolbarButton*>& section);

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { updateFromState(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { updateFromState(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { updateFromState(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { updateFromState(); }
    void valueTreeParentChanged (juce::ValueTree&) override { updateFromState(); }

    Edit& edit;
    juce::ValueTree stateRoot;
    ui::ToolbarButton objectSelectionButton {SVG_Assets::move, ui::ToolbarButton::InteractionMode::selectable};
    ui::ToolbarButton timeSelectionButton {SVG_Assets::pointer, ui::ToolbarButton::InteractionMode::selectable};
    ui::ToolbarButton insertionFollowsPlaybackButton {SVG_Assets::insertionFollowsPlayback,
                                                      ui::ToolbarButton::InteractionMode::selectable};
    ui::ToolbarButton importClipButton {SVG_Assets::insertClipSquare, ui::ToolbarButton::InteractionMode::momentary};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditToolsToolbar)
};
