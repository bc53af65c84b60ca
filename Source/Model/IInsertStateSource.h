#pragma once

#include <cstdint>

/** Where the settings of the edit's inserts are while their plug-ins run: the plug-ins hold
    them, and each insert record (TrackPluginInstance::getState) only what was last copied
    from its plug-in or read from the project. Whatever writes the edit, or compares it with
    what was written, first has the records brought up to date through this. The audio
    engine implements it and attaches itself to the edit it plays (Edit::setInsertStateSource).

    Message thread only: a plug-in gives its state there (VST3 asks it of the host).
*/
class IInsertStateSource
{
public:
    /** Which plug-ins are asked for their state. */
    enum class Scope : int32_t
    {
        reportedChanges = 0, ///< those that reported a change (a parameter, or a state of their own) since last asked
        everyInsert = 1      ///< every running plug-in of an insert
    };

    virtual ~IInsertStateSource() = default;

    /** Copies the state of each running plug-in in the scope into its insert's record;
        inserts without a running plug-in keep what their record holds. */
    virtual void storeInsertStates (Scope scope) = 0;
};
