/*
 * Shows one component per aux bus family in a grid and keeps it in step with the edit. The list
 * listens to the edit's AuxBuses: a change of families goes through refreshFamilies(), which
 * throws the entries away and builds new ones, while a change of tracks only rebinds the
 * controllers already there. Callbacks from components, menus and panels carry a family id and a
 * SafePointer to the list, so they look the family up when they run and do nothing once the list
 * is gone. Heights flow upwards through onPreferredHeightChanged, and the owner answers with
 * bounds that resized() divides among the rows.
 */
#include "Gui/Panels/AuxBus/AuxBusFamilyList.h"

#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Panels/AuxBus/AddAuxBusModal.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyContextualMenuProvider.h"
#include "Audio/PluginCatalog.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyController.h"
#include "Gui/Panels/AuxBus/AuxBusFamilyInsertsController.h"
#include "Model/Edit.h"
#include "Model/TrackLifecycleService.h"

namespace aux_bus_family_list_detail
{
constexpr int emptyHeight = 70; ///< the header, the insets and the button strip
constexpr int rowGap = 6;
constexpr int columnGap = 4;
constexpr int buttonStrip = 30;
constexpr int buttonWidth = 70;
} // namespace aux_bus_family_list_detail

namespace abld = aux_bus_family_list_detail;

// Defaulted here and not in the header, because the unique_ptr members need the complete
// controller and component types, which the header only forward-declares.
AuxBusFamilyList::FamilyEntry::FamilyEntry() = default;
AuxBusFamilyList::FamilyEntry::FamilyEntry (FamilyEntry&&) noexcept = default;
AuxBusFamilyList::FamilyEntry& AuxBusFamilyList::FamilyEntry::operator= (FamilyEntry&&) noexcept = default;

// The component goes first because its insert list keeps its callbacks even after the inserts
// controller was detached. Resetting by hand states that order, whatever the order of the members.
AuxBusFamilyList::FamilyEntry::~FamilyEntry()
{
    component.reset();
    insertsController.reset();
    controller.reset();
}

//==============================================================================
AuxBusFamilyList::AuxBusFamilyList (Edit& editToUse, IRuntimeGraphActions& graph, PluginEditorWindowsManager& editors,
                                    IModalPanelHost& modal, IAutomationGestureInput& input,
                                    IAutomationValueProvider& provider, const PluginCatalog* catalogToList)
    : PrimaryContainer (&editToUse), edit (editToUse), graphActions (graph), modalPanels (modal),
      pluginEditors (editors), gestureInput (input), valueProvider (provider),
      catalog (catalogToList != nullptr ? *catalogToList : PluginCatalog::getShared()), addCommand (editToUse, graph),
      deleteCommand (editToUse, graph, editors)
{
    setTitle ("Aux Buses");
    addSendButton.onClick = [this] { showAddSendModal(); };
    addAndMakeVisible (addSendButton);
    // Registered before the first build, which has to be done by hand because the listener only
    // hears of later changes.
    edit.getAuxBuses().addListener (this);
    refreshFamilies();
}

// Stops listening before the gestures end, so that no family change can rebuild the entries while
// this loop walks over them.
AuxBusFamilyList::~AuxBusFamilyList()
{
    edit.getAuxBuses().removeListener (this);
    for (auto& entry : entries)
        if (entry.controller != nullptr)
            entry.controller->endActiveGestures();
}

//==============================================================================
int AuxBusFamilyList::getColumnCountForContentWidth (int contentWidth) const
{
    if (contentWidth <= 0)
        return 2;
    // Integer arithmetic: a content width of 300 gives (300 - 4) / 2 = 148 px per column, and a
    // family minimum above 148 then leaves one column.
    return std::max (0, (contentWidth - abld::columnGap) / 2) < AuxBusFamilyComponent::getPreferredMinWidth() ? 1 : 2;
}

int AuxBusFamilyList::getRowPreferredHeight (int firstIndex, int columns) const
{
    int height = 0;
    // The bound on the entry count covers a last row that is not full: with 3 families in 2
    // columns, the row starting at 2 looks at index 2 only.
    for (int i = firstIndex; i < std::min ((int) entries.size(), firstIndex + columns); ++i)
        if (entries[(size_t) i].component != nullptr)
            height = std::max (height, entries[(size_t) i].component->getPreferredHeight());
    return height;
}

int AuxBusFamilyList::getPreferredHeightForWidth (int width) const
{
    if (entries.empty())
        return abld::emptyHeight;
    // The column count has to agree with the one resized() derives from the container bounds, or
    // the height asked for would belong to another arrangement of rows.
    const int columns = width <= 8 ? 2 : getColumnCountForContentWidth (width - 8);
    int total = 0, rows = 0;
    for (int first = 0; first < (int) entries.size(); first += columns, ++rows)
        total += getRowPreferredHeight (first, columns);
    // Three families of 100, 120 and 90 px in two columns give rows of 120 and 90, so 210 + 6 + 70
    // = 286. The early return above guarantees at least one row, so the gap term is never
    // negative.
    return total + abld::rowGap * (rows - 1) + abld::emptyHeight;
}

int AuxBusFamilyList::getPreferredHeight() const
{
    return getPreferredHeightForWidth (getWidth());
}

void AuxBusFamilyList::notifyIfPreferredHeightChanged()
{
    const int preferred = getPreferredHeight();
    if (preferred == lastPreferredHeight)
        return;
    // Stored before the call, so that a nested call arriving from the owner's layout finds the
    // height unchanged and returns.
    lastPreferredHeight = preferred;
    if (onPreferredHeightChanged)
        onPreferredHeightChanged();
}

//==============================================================================
void AuxBusFamilyList::refreshFamilies()
{
    // A gesture on a control about to go ends now, with its last value: the end would
    // otherwise never come and the automation would stay held.
    for (auto& entry : entries)
    {
        if (entry.controller != nullptr)
        {
            entry.controller->endActiveGestures();
            entry.controller->detach();
        }
        if (entry.insertsController != nullptr)
            entry.insertsController->detach();
        // Taken out of the parent while the component still exists; clear() below destroys it.
        if (entry.component != nullptr)
            removeChildComponent (entry.component.get());
    }
    entries.clear();

    for (const auto& family : edit.getAuxBuses().getFamilies())
    {
        FamilyEntry entry;
        entry.familyId = family.id;
        entry.name = family.name;
        entry.component = std::make_unique<AuxBusFamilyComponent> (&edit);
        entry.insertsController = std::make_unique<AuxBusFamilyInsertsController> (
            edit, edit.getAuxBuses(), graphActions, pluginEditors, modalPanels, catalog, family);
        entry.controller = std::make_unique<AuxBusFamilyController> (edit, edit.getAuxBuses(), gestureInput,
                                                                     valueProvider, family);
        // A weak pointer that turns null when the list is deleted; the callbacks below test it
        // before they touch the list.
        juce::Component::SafePointer<AuxBusFamilyList> safe (this);
        entry.insertsController->onPreferredHeightChanged = [safe]
        {
            if (safe == nullptr)
                return;
            // The owner may answer with new bounds. The layout still runs here afterwards, because
            // rows can change their heights while the total, and so the bounds, stay the same.
            safe->notifyIfPreferredHeightChanged();
            safe->resized();
            safe->repaint();
        };
        // The id is copied into the callback, since the loop's family reference does not last
        // until the click.
        entry.component->onTitleClicked = [safe, id = family.id] (const juce::Rectangle<int>& bounds)
        {
            if (safe != nullptr)
                safe->showRenameFamilyEditor (id, bounds);
        };
        entry.component->onContextMenuRequested = [safe, id = family.id] (const juce::Rectangle<int>& bounds)
        {
            if (safe != nullptr)
                safe->showFamilyContextMenu (id, bounds);
        };
        addAndMakeVisible (*entry.component);
        entry.insertsController->attach (*entry.component);
        entry.controller->attach (*entry.component);
        // Moving the entry moves only the unique_ptrs. The component and controllers stay at their
        // addresses, so the attachments made above hold even when the vector grows.
        entries.push_back (std::move (entry));
    }

    // Compared once all entries are in, as a height taken during the loop would miss the families
    // still to come.
    notifyIfPreferredHeightChanged();
}

// refreshFamilies() creates the components without bounds, so the layout has to follow it.
void AuxBusFamilyList::auxBusFamiliesChanged()
{
    refreshFamilies();
    resized();
    repaint();
}

// Keeps components and controllers and lets them pick up the family's current tracks. The layout
// follows because the insert rows, and with them the row heights, may differ afterwards.
void AuxBusFamilyList::auxBusTopologyChanged()
{
    for (auto& entry : entries)
    {
        if (entry.controller != nullptr)
            entry.controller->refreshBinding();
        if (entry.insertsController != nullptr)
            entry.insertsController->refreshBinding();
    }
    resized();
    repaint();
}

// The pointer refers into the entries vector and is good only until the next refreshFamilies().
const AuxBusFamilyList::FamilyEntry* AuxBusFamilyList::findEntry (const juce::String& familyId) const
{
    for (const auto& entry : entries)
        if (entry.familyId == familyId)
            return &entry;
    return nullptr;
}

//==============================================================================
void AuxBusFamilyList::showRenameFamilyEditor (const juce::String& familyId, const juce::Rectangle<int>& screenBounds)
{
    const auto* family = edit.getAuxBuses().findFamily (familyId);
    if (family == nullptr)
        return;

    TextEditTooltipCallout::Config config;
    config.value = family->name;
    config.selectAllOnOpen = true;
    config.commitOnFocusLost = false;
    juce::Component::SafePointer<AuxBusFamilyList> safe (this);
    // Captures the id and not the family pointer: the call-out stays open while the families may
    // change. The hierarchy is refreshed only when renameFamily() reports success.
    config.onCommit = [safe, familyId] (const juce::String& text)
    {
        if (safe == nullptr)
            return;
        if (safe->edit.getAuxBuses().renameFamily (familyId, text))
            safe->edit.getTrackLifecycleService().refreshHierarchyProjection();
    };
    TextEditTooltipCallout::showAtScreenBounds (screenBounds, this, std::move (config));
}

void AuxBusFamilyList::showFamilyContextMenu (const juce::String& familyId, const juce::Rectangle<int>&)
{
    juce::Component::SafePointer<AuxBusFamilyList> safe (this);
    ContextualMenuBuilder::showAtMouseAsync (AuxBusFamilyContextualMenuProvider::buildMenu(),
                                             [safe, familyId] (int chosen)
                                             {
                                                 if (safe != nullptr)
                                                     safe->handleFamilyMenuChoice (familyId, chosen);
                                             });
}

void AuxBusFamilyList::handleFamilyMenuChoice (const juce::String& familyId, int menuId)
{
    const auto action = AuxBusFamilyContextualMenuProvider::toActionId (menuId);
    if (! action.has_value())
        return;

    // Everything that is not a rename falls through to the deletion below, so a further action
    // needs its own branch before that point.
    if (*action == AuxBusFamilyContextualMenuProvider::Action::rename)
    {
        const auto* entry = findEntry (familyId);
        if (entry == nullptr || entry->component == nullptr)
            return;
        showRenameFamilyEditor (familyId, entry->component->getTitleBoundsOnScreen());
        return;
    }

    // Deleting takes the family's tracks, their inserts and automation and every send to
    // them, and cannot be undone: ask first.
    const auto* family = edit.getAuxBuses().findFamily (familyId);
    if (family == nullptr)
        return;
    // Counted when the question is asked, for its text only; the deletion itself runs later by
    // family id.
    const auto trackCount = (int) edit.getAuxBuses().getConcreteTracksForFamily (familyId).size();
    juce::Component::SafePointer<AuxBusFamilyList> safe (this);
    modalPanels.showModalPanel (std::make_unique<MessageCallOut> (MessageConfigs::makeDeleteAuxBusFamily (
        family->name, trackCount,
        [safe, familyId]
        {
            if (safe != nullptr)
                safe->deleteCommand.run (familyId);
        })));
}

void AuxBusFamilyList::showAddSendModal()
{
    juce::Component::SafePointer<AuxBusFamilyList> safe (this);
    showAddAuxBusModal (modalPanels,
                        [safe] (const juce::String& name)
                        {
                            if (safe != nullptr)
                                safe->addCommand.run (name);
                        });
}

//==============================================================================
void AuxBusFamilyList::resized()
{
    const auto area = getContainerBounds();
    // The button strip is reserved first and the rows share what is left above it. In an area
    // lower than 30 px the strip takes all of it and the rows get no height.
    const int strip = std::min (abld::buttonStrip, area.getHeight());
    const int stripY = area.getBottom() - strip;
    addSendButton.setBounds (area.getX() + (area.getWidth() - abld::buttonWidth) / 2, stripY + 4, abld::buttonWidth,
                             std::max (strip - 8, 0));

    const int cw = area.getWidth();
    const int columns = getColumnCountForContentWidth (cw);
    // columns is 1 or 2, so the division is sound and the loop below always advances. A width of
    // 300 in two columns gives (300 - 4) / 2 = 148.
    const int columnWidth = std::max ((cw - abld::columnGap * (columns - 1)) / columns, 0);
    const int gridBottom = stripY;
    int y = area.getY();
    for (int first = 0; first < (int) entries.size(); first += columns)
    {
        // Rows are cut at the strip and do not overlap it. With 170 px above the strip and rows
        // asking for 120 and 90, the first gets 120, the gap 6 and the second the remaining 44;
        // later rows would get 0.
        const int rowHeight = std::min (getRowPreferredHeight (first, columns), std::max (gridBottom - y, 0));
        int x = area.getX();
        for (int i = first; i < std::min ((int) entries.size(), first + columns); ++i)
        {
            const int width = std::min (columnWidth, std::max (area.getRight() - x, 0));
            if (auto* component = entries[(size_t) i].component.get())
                component->setBounds (x, y, width, rowHeight);
            x += width + abld::columnGap;
        }
        y += rowHeight;
        y += std::min (abld::rowGap, std::max (gridBottom - y, 0));
    }
}
