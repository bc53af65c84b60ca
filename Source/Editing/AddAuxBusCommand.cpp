/*
 * Creates the family first and rebuilds afterwards, so the new graph can include it; a refused
 * name costs no rebuild.
 */
#include "Editing/AddAuxBusCommand.h"

#include "Model/AuxBuses.h"
#include "Model/Edit.h"
#include "Model/IRuntimeGraphActions.h"

AddAuxBusCommand::AddAuxBusCommand (Edit& e, IRuntimeGraphActions& actions) : edit (e), graphActions (actions) {}

bool AddAuxBusCommand::run (const juce::String& name)
{
    const auto created = edit.getAuxBuses().createFamily (name);

    if (created)
        graphActions.rebuildFromEdit();

    return created;
}
