/*
 * Holds the rows of an insert chain and carries out what the user asks of them, while subclasses
 * supply the rows and change the chain. Rows handed to setRows get their move flags here, are
 * stored with their references and positions, and are announced through rowsChangedFn. Requests
 * come back with a row id: opening passes the row's references to openProjectedRowFn, and a menu
 * choice goes through applyMenuChoice to performMove or performRemove and then to refresh. A
 * change of the displayed editor session also leads to a refresh.
 */
#include "Gui/Panels/PluginChain/PluginChainListController.h"

#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"

#include <algorithm>

//==============================================================================
ContextualMenuModel PluginChainListContextualMenuProvider::build (bool canRemove, bool canMoveUp, bool canMoveDown)
{
    using Item = ContextualMenuModel::Item;
    ContextualMenuModel model;
    // The ids must match those in toActionId. They do not follow the order on screen: "Remove
    // insert" stands last but has id 1.
    model.items.push_back ({Item::item, 2, "Move up", canMoveUp, {}});
    model.items.push_back ({Item::item, 3, "Move down", canMoveDown, {}});
    model.items.push_back ({Item::separator, 0, {}, true, {}});
    model.items.push_back ({Item::item, 1, "Remove insert", canRemove, {}});
    return model;
}

std::optional<PluginChainListContextualMenuProvider::Action> PluginChainListContextualMenuProvider::toActionId (int id)
{
    switch (id)
    {
        case 1:
            return Action::remove;
        case 2:
            return Action::moveUp;
        case 3:
            return Action::moveDown;
        // Any other id, the separator's 0 among them, means no action, and applyMenuChoice then
        // leaves the chain alone.
        default:
            return std::nullopt;
    }
}

//==============================================================================
PluginChainListController::PluginChainListController (PluginEditorWindowsManager& windowsToUse)
    : windows (windowsToUse), rowMenuPresenter (&ContextualMenuBuilder::showAtMouseAsync)
{
    windows.addListener (*this);
}

PluginChainListController::~PluginChainListController()
{
    // The subclass is already destroyed at this point, so no session change may reach refresh any
    // more.
    windows.removeListener (*this);
    // Makes the weak references held by pending menu and picker callbacks read null, so a late
    // answer does nothing.
    masterReference.clear();
}

// The pointer leads into internalRows and is valid only until the rows are next replaced or
// cleared. It is null for an id that is no longer shown, which callers treat as a request to
// ignore.
const PluginChainListController::InternalRow* PluginChainListController::findInternalRow (const juce::String& rowId) const
{
    const auto found = std::find_if (internalRows.begin(), internalRows.end(),
                                     [&rowId] (const InternalRow& row) { return row.presentation.rowId == rowId; });
    return found != internalRows.end() ? &*found : nullptr;
}

void PluginChainListController::requestOpenPlugin (const juce::String& rowId)
{
    const auto* row = findInternalRow (rowId);
    if (row == nullptr)
        return;
    if (row->presentation.unavailableReason.isNotEmpty())
    {
        // Nothing runs to open: the click says why.
        showMessage ("Plug-in unavailable", row->presentation.unavailableReason);
        return;
    }
    if (row->refs.empty() || ! openProjectedRowFn)
        return;
    // A copy: opening rebuilds the rows (the window announces its session).
    const auto refs = row->refs;
    openProjectedRowFn (refs);
}

void PluginChainListController::requestShowRowMenu (const juce::String& rowId, const juce::Rectangle<int>&)
{
    const auto* row = findInternalRow (rowId);
    if (row == nullptr || ! rowMenuPresenter)
        return;

    // The neighbours as shown now: the rows may be rebuilt before the choice.
    const auto& shown = row->presentation;
    // The found row lies in the vector's own storage, so the pointer difference is its index.
    const auto rowIndex = (size_t) (row - internalRows.data());
    MoveTargets targets;
    // Targets are chain positions, not row indices. With rows at positions 0, 2 and 3, moving the
    // middle one up targets 0 and moving the last one up targets 2.
    if (shown.canMoveUp && rowIndex > 0)
        targets.up = internalRows[rowIndex - 1].position;
    if (shown.canMoveDown && rowIndex + 1 < internalRows.size())
        targets.down = internalRows[rowIndex + 1].position;

    // The choice may come after this call has returned, so the callback owns copies of the
    // references and targets and holds the controller only weakly.
    rowMenuPresenter (
        PluginChainListContextualMenuProvider::build (shown.canRemove, shown.canMoveUp, shown.canMoveDown),
        [weak = juce::WeakReference<PluginChainListController> (this), refs = row->refs, targets] (int chosenId)
        {
            if (auto* controller = weak.get())
                controller->applyMenuChoice (refs, targets, chosenId);
        });
}

// Works only from the values captured when the menu opened and never looks at internalRows, which
// may show other rows by now.
void PluginChainListController::applyMenuChoice (const std::vector<TrackPluginRef>& refs, MoveTargets targets,
                                                 int chosenId)
{
    const auto action = PluginChainListContextualMenuProvider::toActionId (chosenId);
    if (! action.has_value())
        return;

    bool changed = false;
    switch (*action)
    {
        // To the neighbouring row's own position, past any position between them that has
        // no row (the chains differ there): the two rows change places, as the user asked.
        case PluginChainListContextualMenuProvider::Action::moveDown:
            if (! targets.down.has_value())
                return;
            changed = performMove (refs, *targets.down);
            break;
        case PluginChainListContextualMenuProvider::Action::moveUp:
            if (! targets.up.has_value())
                return;
            changed = performMove (refs, *targets.up);
            break;
        case PluginChainListContextualMenuProvider::Action::remove:
            // The editor goes before the plug-in it shows.
            if (! refs.empty() && isShownInEditor (refs.front().pluginId))
                windows.closeAll();
            changed = performRemove (refs);
            break;
    }

    // A refused move or removal leaves the rows as they are.
    if (changed)
        refresh();
}

void PluginChainListController::displayedPluginSessionChanged (const std::optional<PluginEditorDisplaySession>& session)
{
    // Stored before the refresh, so that rows built during it can ask isShownInEditor about the
    // new session.
    displayedSession = session;
    refresh();
}

// A session can have several members, and a match with any of them counts. Only the plug-in id is
// compared; without a session the answer is false.
bool PluginChainListController::isShownInEditor (const juce::String& pluginId) const
{
    return displayedSession.has_value()
           && std::any_of (displayedSession->members.begin(), displayedSession->members.end(),
                           [&pluginId] (const PluginEditorDisplayMember& member) { return member.pluginId == pluginId; });
}

void PluginChainListController::setRows (std::vector<InternalRow> newRows, bool movesAllowed)
{
    replaceRows (std::move (newRows), movesAllowed, true);
}

void PluginChainListController::setRowsIfChanged (std::vector<InternalRow> newRows, bool movesAllowed)
{
    replaceRows (std::move (newRows), movesAllowed, false);
}

// The one place where rows are stored, shared by setRows and setRowsIfChanged, which differ only
// in whether equal rows are announced again.
void PluginChainListController::replaceRows (std::vector<InternalRow> newRows, bool movesAllowed, bool evenIfUnchanged)
{
    for (size_t i = 0; i < newRows.size(); ++i)
    {
        // Overwrites whatever the caller set. Of three rows the first can only move down, the
        // middle one both ways and the last only up; a single row cannot move, and with
        // movesAllowed false none can.
        newRows[i].presentation.canMoveUp = movesAllowed && i > 0;
        newRows[i].presentation.canMoveDown = movesAllowed && i + 1 < newRows.size();
    }
    // Compared after the flags are set, because the stored rows carry theirs too. A change of
    // movesAllowed alone therefore counts as a change when there are at least two rows.
    if (! evenIfUnchanged && newRows == internalRows)
        return;

    internalRows = std::move (newRows);
    rows.clear();
    for (const auto& row : internalRows)
        rows.push_back (row.presentation);
    // Called last, when both vectors hold the new rows, so the callback reads a consistent state.
    if (rowsChangedFn)
        rowsChangedFn();
}

// Leaves rowsChangedFn uncalled, so what is on screen stays until the next announced change. A
// setRowsIfChanged with no rows right after this announces nothing either, since empty equals
// empty.
void PluginChainListController::clearRowsSilently()
{
    internalRows.clear();
    rows.clear();
}

void PluginChainListController::showMessage (const juce::String& title, const juce::String& message)
{
    // Without a host the message is dropped and the caller is not told.
    if (messageHost == nullptr)
        return;

    // Posted: it may be asked for from inside a panel's own callback (a choice in the
    // picker), and it must neither replace what the host shows nor be lost behind it.
    MessageCallOut::Config config;
    config.title = title;
    config.message = message;
    config.severity = 1;
    messageHost->postMessage (std::move (config));
}
