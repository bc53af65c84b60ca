#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Model/Edit.h"
#include "Persistence/Session.h"

#include <juce_core/juce_core.h>

namespace apptest
{
/** Saves a project named after the folder, with one audio track of that name, into the folder
    (made when missing) and returns its manifest; an empty file when the save failed. */
inline juce::File saveProjectWithTrack (const juce::File& folder, const juce::String& trackName)
{
    Session session;
    session.initEmpty();
    session.setProjectDirectory (folder);
    session.getEdit().getEditState().getProjectSettings().setProjectName (folder.getFileName());
    AddTracksCommand::Request request;
    request.count = 1;
    request.name = trackName;
    request.categoryKey = "DIR";
    AddTracksCommand (session.getEdit(), nullptr).run ({request});
    if (! session.save())
        return {};
    return session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
}

/** A ".bmk" copy of the manifest beside it: the file a desktop hands over to open a project. */
inline juce::File bmkCopyOf (const juce::File& manifest, const juce::String& name)
{
    const auto copy = manifest.getSiblingFile (name + ".bmk");
    return manifest.copyFileTo (copy) ? copy : juce::File();
}
} // namespace apptest
