/*
 * Answers the command manager for two sorts of shell command: one saves the session it refers to,
 * the other runs a stored callback. Both follow the same protocol: they fill in the info or
 * perform only for their own id, and leave a foreign id to some other handler. The texts of the
 * callback commands come from one table searched by id.
 */
#include "Editing/ShellCommands.h"

#include "Persistence/Session.h"

SaveSessionCommand::SaveSessionCommand (Session& s) : session (s) {}

void SaveSessionCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id == commandId)
        result.setInfo ("Save Session", "Save the current session", "Session", 0);
}

bool SaveSessionCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    // A save that fails has still run: its reason is the outcome (getLastDiagnostic).
    session.save();
    return true;
}

// Reads the session at the time of the call and stores nothing here, so ask after perform to learn
// about that save.
juce::String SaveSessionCommand::getLastDiagnostic() const { return session.getLastSaveDiagnostic(); }

//==============================================================================
namespace
{
namespace shellcommands
{
struct Info
{
    int id;
    const char* name;
    const char* description;
    const char* category;
};

// Each id must equal the template argument of its alias in the header, since the id is the only
// link between a command and its texts.
constexpr Info infos[] = {
    {0x2401, "Export Template...", "Export the current session structure as a reusable template", "Session"},
    {0x2600, "Show Create New Track", "Show the internal create new track call-out", "Internal Windows"},
    {0x2601, "Show Rename Tracks", "Show the internal rename tracks call-out", "Internal Windows"},
    {0x2602, "Toggle File manager", "Open or close the File manager window", "Internal Windows"},
    {0x2603, "Show Add Video", "Show the internal add video call-out", "Internal Windows"},
    {0x2604, "Toggle Video Window", "Open or close the floating video window", "Internal Windows"},
    {0x2605, "Toggle Offline Processor", "Open or close the Offline Processor window", "Internal Windows"},
    {0x2606, "User Preferences", "Open or close the User Preferences window", "Internal Windows"},
    {0x2607, "Project Settings", "Open or close the Project Settings window", "Settings"},
    {0x2608, "Device Configuration", "Open or close the Device Configuration window", "Settings"},
    {0x2609, "Project Manager", "Open the Project Manager", "Project"},
};
} // namespace shellcommands
} // namespace

ShellCallbackCommand::ShellCallbackCommand (int id, std::function<void()> onInvoke)
    : commandId (id), callback (std::move (onInvoke))
{
}

void ShellCallbackCommand::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& result) const
{
    if (id != commandId)
        return;
    // A linear search is enough for a table this small. An id without a row leaves the result as
    // the caller passed it, so a new command needs a row here as well as an alias.
    for (const auto& info : shellcommands::infos)
        if (info.id == commandId)
            result.setInfo (info.name, info.description, info.category, 0);
}

bool ShellCallbackCommand::perform (const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    if (info.commandID != commandId)
        return false;
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (callback)
        callback();
    return true;
}
