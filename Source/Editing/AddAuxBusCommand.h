#pragma once

#include <juce_core/juce_core.h>

class Edit;
class IRuntimeGraphActions;

/** Creates an aux bus family with its concrete tracks and default sends, then has the
    audio graph rebuilt. Not undoable.

    Message thread only.
*/
class AddAuxBusCommand
{
public:
    AddAuxBusCommand (Edit& edit, IRuntimeGraphActions& graphActions);

    /** Creates the family (AuxBuses::createFamily); when it was created, rebuilds the
        graph once. Returns whether the family was created (false for a name that is empty
        after trimming). */
    bool run (const juce::String& name);

private:
    //==============================================================================
    Edit& edit;
    IRuntimeGraphActions& graphActions;

    JUCE_DECLARE_NON_COPYABLE (AddAuxBusCommand)
};
