#pragma once

#include "Model/Edit.h"

class SelectionManager;

/** Deletes the automation points inside the time selection on the lanes shown on the
    selected automation-view tracks. Part of "Delete Selection"; serves no id of its own.

    Message thread only.
*/
class DeleteAutomationPointsInSelectionCommand
{
public:
    DeleteAutomationPointsInSelectionCommand (Edit& edit, SelectionManager& selection);

    /** False without a time selection or without a shown lane on a selected automation-view
        track. Otherwise performs one deletion over those lanes (opening "Delete Automation
        Points" with NewTransaction, joining the open transaction otherwise) and returns
        true, whether or not points were removed. */
    bool deleteAutomationPointsInSelection (Edit::TransactionMode mode);

private:
    Edit& edit;
    SelectionManager& selection;

    JUCE_DECLARE_NON_COPYABLE (DeleteAutomationPointsInSelectionCommand)
};
