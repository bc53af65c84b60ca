#pragma once

#include "Editing/PluginEditorDisplaySession.h"
#include "Editing/PluginEditorWindowsManager.h"
#include "Gui/Components/Common/ui/ContextualMenuModel.h"
#include "Gui/Panels/PluginChain/PluginChainList.h"
#include "Model/PluginCatalogEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

class IModalPanelHost;

#include <functional>
#include <optional>
#include <vector>

/** The menu of a chain row: "Move up" (2), "Move down" (3), a separator, "Remove insert" (1). */
class PluginChainListContextualMenuProvider
{
public:
    enum class Action
    {
        remove,  ///< id 1
        moveUp,  ///< id 2
        moveDown ///< id 3
    };

    static ContextualMenuModel build (bool canRemove, bool canMoveUp, bool canMoveDown);

    /** The action of a chosen id; empty for any other id (0 is a dismissed menu). */
    static std::optional<Action> toActionId (int id);
};

/** Turns one chain owner's inserts into the rows of a PluginChainList and carries out
    opening, moving and removing them. Derived controllers own the chain's data: the
    tracks' inserts (TrackPluginChainListController) or the offline processor's own chain
    (OfflineProcessorPluginChainListController).

    An owner wires a list to a controller so:
        list.onAddPluginRequested = [&] (auto& r) { controller.requestAddPlugin (r); };
        list.onOpenPluginRequested = [&] (auto& id) { controller.requestOpenPlugin (id); };
        list.onRowMenuRequested = [&] (auto& id, auto& r) { controller.requestShowRowMenu (id, r); };
        controller.setRowsChangedFn ([&] { list.setRows (controller.getRows());
                                           list.setCanAddPlugin (controller.canAddPlugin()); });

    The controller listens to the plug-in editor window from construction to destruction:
    every announced session marks the open row and rebuilds the rows. A row menu whose
    controller is gone when the user chooses does nothing.

    Message thread only.
*/
class PluginChainListController : public PluginEditorWindowsManager::Listener
{
public:
    using RowPresentation = PluginChainList::RowPresentation;

    /** A row with the inserts it stands for. */
    struct InternalRow
    {
        RowPresentation presentation;
        std::vector<TrackPluginRef> refs; ///< one insert per chain owner, at the same chain position
        int position = 0;                 ///< that chain position

        bool operator== (const InternalRow&) const = default;
    };

    /** Asks the user for a plug-in near the anchor (screen coordinates) and calls back with
        the chosen entry; never calls back when the user cancels. */
    using PluginPickerFn =
        std::function<void (const juce::Rectangle<int>& anchor, std::function<void (const PluginCatalogEntry&)> onChosen)>;

    /** Shows a row menu and calls back with the chosen id, 0 when dismissed. */
    using RowMenuPresenter = std::function<void (const ContextualMenuModel&, std::function<void (int)>)>;

    explicit PluginChainListController (PluginEditorWindowsManager& windows);
    ~PluginChainListController() override;

    //==============================================================================
    void setRequestPluginPickerFn (PluginPickerFn fn) { requestPluginPickerFn = std::move (fn); }
    /** Called after every rebuild of the rows. */
    void setRowsChangedFn (std::function<void()> fn) { rowsChangedFn = std::move (fn); }
    /** Called with a row's refs when the row is clicked open. */
    void setOpenProjectedRowFn (std::function<void (const std::vector<TrackPluginRef>&)> fn)
    {
        openProjectedRowFn = std::move (fn);
    }
    /** How the row menu is shown; by default the styled popup at the mouse. */
    void setRowMenuPresenter (RowMenuPresenter presenter) { rowMenuPresenter = std::move (presenter); }

    /** Where the chain says why something did not happen (an insert that does not run, a
        plug-in that was not added): a message posted to the owner's host, shown once the
        host is idle and the messages before it are answered. Without one (null) nothing is
        shown. The host outlives the controller. */
    void setMessageHost (IModalPanelHost* host) noexcept { messageHost = host; }

    /** The rows, for the list. */
    const std::vector<RowPresentation>& getRows() const noexcept { return rows; }
    const std::vector<InternalRow>& getInternalRows() const noexcept { return internalRows; }

    /** The first row with that id, or null. */
    const InternalRow* findInternalRow (const juce::String& rowId) const;

    /** A row's click: openProjectedRowFn with its refs; nothing for an unknown row, a row
        without refs or no function. A row whose insert does not run shows its reason in
        the message host instead. */
    void requestOpenPlugin (const juce::String& rowId);

    /** A row's right click: shows its menu at the mouse (the rectangle is not used). The
        choice acts on the rows as they were when the menu opened: "Move up" takes the row's
        inserts to the chain position of the row shown above it, "Move down" to that of the
        row shown below it (nothing without such a row), so that the two rows change places
        on screen even where positions between them have no row; a removal closes the
        plug-in editor window first when it shows the row's first insert. A successful
        change rebuilds the rows. */
    void requestShowRowMenu (const juce::String& rowId, const juce::Rectangle<int>& screenArea);

    /** The session the window last announced, if any. */
    const std::optional<PluginEditorDisplaySession>& getDisplayedSession() const noexcept { return displayedSession; }

    //==============================================================================
    /** Whether "+" is enabled. */
    virtual bool canAddPlugin() const = 0;
    /** Rebuilds the rows from the owner's data (setRows), which calls rowsChangedFn. */
    virtual void refresh() = 0;
    /** Asks the picker for a plug-in and adds the chosen one; nothing without a picker. */
    virtual void requestAddPlugin (const juce::Rectangle<int>& anchor) = 0;
    /** Removes the inserts; whether the chain changed. */
    virtual bool performRemove (const std::vector<TrackPluginRef>& refs) = 0;
    /** Moves the inserts to position newIndex of their chains (not an offset); whether the
        chain changed. */
    virtual bool performMove (const std::vector<TrackPluginRef>& refs, int newIndex) = 0;

    /** Stores the session and rebuilds the rows. */
    void displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>& session) override;

protected:
    /** Whether the shown session has a member with that plug-in id. */
    bool isShownInEditor (const juce::String& pluginId) const;

    /** Replaces the rows, then calls rowsChangedFn when set. A row offers "Move up" when a
        row is shown above it and "Move down" when one is shown below it, unless moves are
        not allowed at all; whatever the derived controller set there is replaced. */
    void setRows (std::vector<InternalRow> newRows, bool movesAllowed = true);

    /** As setRows, but leaves the rows and the owner alone when nothing would change. */
    void setRowsIfChanged (std::vector<InternalRow> newRows, bool movesAllowed = true);

    /** Replaces the rows without telling the owner. */
    void clearRowsSilently();

    /** A message (amber, "OK") posted to the message host, when there is one
        (IModalPanelHost::postMessage). */
    void showMessage (const juce::String& title, const juce::String& message);

    PluginEditorWindowsManager& windows;
    PluginPickerFn requestPluginPickerFn;

private:
    //==============================================================================
    /** The chain positions a row's move up and move down go to; empty where it cannot go. */
    struct MoveTargets
    {
        std::optional<int> up, down;
    };

    void applyMenuChoice (const std::vector<TrackPluginRef>& refs, MoveTargets targets, int chosenId);
    void replaceRows (std::vector<InternalRow> newRows, bool movesAllowed, bool evenIfUnchanged);

    std::optional<PluginEditorDisplaySession> displayedSession;
    std::vector<RowPresentation> rows;
    std::vector<InternalRow> internalRows;
    std::function<void()> rowsChangedFn;
    std::function<void (const std::vector<TrackPluginRef>&)> openProjectedRowFn;
    RowMenuPresenter rowMenuPresenter;
    IModalPanelHost* messageHost = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginChainListController)
    JUCE_DECLARE_NON_COPYABLE (PluginChainListController)
};
