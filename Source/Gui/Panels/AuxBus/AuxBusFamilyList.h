#pragma once

#include "Editing/AddAuxBusCommand.h"
#include "Editing/DeleteAuxBusCommand.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Model/AuxBuses.h"

#include <functional>
#include <memory>
#include <vector>

class AuxBusFamilyComponent;
class AuxBusFamilyController;
class AuxBusFamilyInsertsController;
class Edit;
class IAutomationGestureInput;
class IAutomationValueProvider;
class IModalPanelHost;
class IRuntimeGraphActions;
class PluginCatalog;
class PluginEditorWindowsManager;

/** The "Aux Buses" box of the side panel: one component per aux bus family in a one- or
    two-column grid, each driving every aux bus track of its family, and "+ add send" below.
    A click on a family's title renames it in place; its menu (right click, or Control-click,
    Super on Linux) renames or deletes it, the delete after a confirmation that names the
    family and how many tracks go.

    Every change of the family list rebuilds all entries; gestures running on the old
    controllers end first, with their last values. A change of the families' tracks only
    rebinds the entries.

    Message thread only. Everything given to the constructor outlives the list.
*/
class AuxBusFamilyList : public PrimaryContainer, private AuxBuses::Listener
{
public:
    /** One family's component and controllers; the component goes first, then the inserts
        controller, then the controller. */
    struct FamilyEntry
    {
        juce::String familyId;
        juce::String name;
        std::unique_ptr<AuxBusFamilyController> controller;
        std::unique_ptr<AuxBusFamilyInsertsController> insertsController;
        std::unique_ptr<AuxBusFamilyComponent> component;

        FamilyEntry();
        FamilyEntry (FamilyEntry&&) noexcept;
        FamilyEntry& operator= (FamilyEntry&&) noexcept;
        ~FamilyEntry();
    };

    /** Called when the height the list asks for its width changed. */
    std::function<void()> onPreferredHeightChanged;

    /** The families' inserts are picked from the catalog: the process's shared one
        (PluginCatalog::getShared, scanned on its first use) when none is given. */
    AuxBusFamilyList (Edit& edit, IRuntimeGraphActions& graphActions, PluginEditorWindowsManager& pluginEditors,
                      IModalPanelHost& modalPanels, IAutomationGestureInput& gestureInput,
                      IAutomationValueProvider& valueProvider, const PluginCatalog* catalog = nullptr);
    ~AuxBusFamilyList() override;

    //==============================================================================
    /** The height the list asks for its current width. */
    int getPreferredHeight() const;
    /** 70 without families; else the rows' heights, 6 px between rows, and 70. */
    int getPreferredHeightForWidth (int width) const;
    /** 2 for a content width of 0 or less; 1 while half of it (less 4) is below a family's
        minimum width; else 2. */
    int getColumnCountForContentWidth (int contentWidth) const;
    /** The tallest preferred height of the families in the row that starts at the index. */
    int getRowPreferredHeight (int firstIndex, int columns) const;

    //==============================================================================
    /** Ends running gestures, then rebuilds every entry from the edit's families. */
    void refreshFamilies();

    /** The rename call-out at the screen rectangle; nothing for an unknown family. Only
        Return commits. */
    void showRenameFamilyEditor (const juce::String& familyId, const juce::Rectangle<int>& screenBounds);
    /** The family menu at the mouse; the choice acts by family id. */
    void showFamilyContextMenu (const juce::String& familyId, const juce::Rectangle<int>& screenBounds);
    /** What a menu choice does (0 and unknown ids: nothing). Delete asks first. */
    void handleFamilyMenuChoice (const juce::String& familyId, int menuId);

    /** "+ add send": the "Add send" panel over the host. */
    void showAddSendModal();

    const std::vector<FamilyEntry>& getEntries() const noexcept { return entries; }
    RoundedButton& getAddSendButton() noexcept { return addSendButton; }

    void resized() override;

private:
    //==============================================================================
    void auxBusFamiliesChanged() override;
    void auxBusTopologyChanged() override;
    void notifyIfPreferredHeightChanged();
    const FamilyEntry* findEntry (const juce::String& familyId) const;

    Edit& edit;
    IRuntimeGraphActions& graphActions;
    IModalPanelHost& modalPanels;
    PluginEditorWindowsManager& pluginEditors;
    IAutomationGestureInput& gestureInput;
    IAutomationValueProvider& valueProvider;
    const PluginCatalog& catalog;
    AddAuxBusCommand addCommand;
    DeleteAuxBusCommand deleteCommand;
    std::vector<FamilyEntry> entries;
    RoundedButton addSendButton {"+ add send", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    int lastPreferredHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBusFamilyList)
};
