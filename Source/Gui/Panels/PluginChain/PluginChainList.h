#pragma once

#include "Gui/Components/Common/ui/RoundedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The widget that shows one insert chain: a row per insert (name, manufacturer, open
    mark) and a "+" button under them. It knows nothing of tracks or plug-ins: its owner
    copies a PluginChainListController's rows into it and wires its three requests to that
    controller (see PluginChainListController for the wiring).

    Rows are 36 px high with 8 px between them, the "+" button takes the next slot. A row
    whose insert does not run reads "Unavailable: " and the reason on its second line, cut
    to the row's width; resting the mouse on the row shows the whole reason as its tooltip. A left
    click on a row that can open asks to open it (the owner shows an unavailable row's
    reason instead), a right click asks for its menu (also on
    a row that cannot open), a click on an enabled "+" asks to add; every click is acted on
    at mouse-up and ignored after a drag.

    Message thread only.
*/
class PluginChainList : public juce::Component
{
public:
    /** One shown row. */
    struct RowPresentation
    {
        juce::String rowId;  ///< the plug-in instance id of the row's first reference
        juce::String name;   ///< first line: the plug-in's name
        juce::String detail; ///< second line: the manufacturer; not drawn when empty
        bool isOpen = false; ///< the row's plug-in is shown in the plug-in editor window
        bool canOpen = false;     ///< a left click opens it; its name is drawn bright
        bool canRemove = false;   ///< "Remove insert" is enabled
        bool canMoveUp = false;   ///< "Move up" is enabled
        bool canMoveDown = false; ///< "Move down" is enabled
        /** Why the insert does not run (the graph could not place it); empty when it runs.
            The row then reads "Unavailable" with the reason, its name dimmed. */
        juce::String unavailableReason;

        bool operator== (const RowPresentation&) const = default;
    };

    /** One row on screen; made by the list only. */
    class RowComponent : public juce::Component, public juce::TooltipClient
    {
    public:
        RowComponent (const RowPresentation& row, std::function<void (const juce::String&)> onOpen,
                      std::function<void (const juce::String&, const juce::Rectangle<int>&)> onMenu);

        const RowPresentation& getPresentation() const noexcept { return row; }
        bool isHovered() const noexcept { return hovered; }

        void paint (juce::Graphics& g) override;
        void mouseEnter (const juce::MouseEvent& event) override;
        void mouseExit (const juce::MouseEvent& event) override;
        void mouseUp (const juce::MouseEvent& event) override;

        /** "Unavailable: " and the whole reason for a row whose insert does not run (the
            row itself has room for one line of it); empty otherwise. */
        juce::String getTooltip() override;

    private:
        RowPresentation row;
        std::function<void (const juce::String&)> onOpen;
        std::function<void (const juce::String&, const juce::Rectangle<int>&)> onMenu;
        bool hovered = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RowComponent)
    };

    PluginChainList();
    ~PluginChainList() override;

    //==============================================================================
    /** Called by "+" with the button's bounds in screen coordinates. */
    std::function<void (const juce::Rectangle<int>&)> onAddPluginRequested;
    /** Called by a left click on a row that can open, with its row id. */
    std::function<void (const juce::String&)> onOpenPluginRequested;
    /** Called by a right click on a row, with its row id and a 2 x 2 px rectangle around
        the click in screen coordinates. */
    std::function<void (const juce::String&, const juce::Rectangle<int>&)> onRowMenuRequested;

    /** Takes the rows and rebuilds the row components; each keeps the open and menu
        callbacks as they are now (assign them before the first rows). */
    void setRows (std::vector<RowPresentation> rows);
    const std::vector<RowPresentation>& getRows() const noexcept { return rows; }

    /** Enables (normal) or disables "+"; the button shows while showAddButton is set. */
    void setCanAddPlugin (bool canAdd);
    bool canAddPlugin() const noexcept { return addEnabled; }

    /** Shows or hides "+"; without it and without rows the list draws "No inserts". */
    void setShowAddButton (bool show);

    /** 36 n + 8 (n - 1) for n slots: the rows, plus one for "+" when shown; at least one. */
    int getPreferredHeight() const;

    int getNumRowComponents() const noexcept { return (int) rowComponents.size(); }
    RowComponent& getRowComponent (int index) const { return *rowComponents[(size_t) index]; }
    RoundedButton& getAddButton() noexcept { return addButton; }

    void resized() override;
    void paint (juce::Graphics& g) override;

    static constexpr int rowHeight = 36;
    static constexpr int rowGap = 8;

private:
    //==============================================================================
    void rebuildRows();

    std::vector<RowPresentation> rows;
    std::vector<std::unique_ptr<RowComponent>> rowComponents;
    bool addEnabled = false;
    bool showAddButton = true;
    // The application has no tooltip window of its own: the lists share one, on the
    // desktop, for as long as any list exists, so that a reason cut short can be read.
    juce::SharedResourcePointer<juce::TooltipWindow> tooltipWindow;
    RoundedButton addButton {"+", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginChainList)
};
