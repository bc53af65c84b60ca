#pragma once

#include "Editing/TrackLifecycleCommands.h"
#include "Model/AudioClip.h"
#include "Model/AudioFile.h"
#include "Model/AudioTrack.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Edit.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/Session.h"
#include "TestSupport.h"

#include <cmath>

#include <juce_core/juce_core.h>

namespace apptest
{
/** Makes the session an empty project in the folder (made when it is saved), named after
    the folder, with one audio track of each name in the "DIR" group folder; its edit. */
inline Edit& startProject (Session& session, const juce::File& folder, const juce::StringArray& trackNames)
{
    session.initEmpty();
    session.setProjectDirectory (folder);
    auto& edit = session.getEdit();
    edit.getEditState().getProjectSettings().setProjectName (folder.getFileName());
    std::vector<AddTracksCommand::Request> requests;
    for (const auto& name : trackNames)
    {
        AddTracksCommand::Request request;
        request.count = 1;
        request.name = name;
        request.categoryKey = "DIR";
        requests.push_back (request);
    }
    AddTracksCommand (edit, nullptr).run (requests);
    return edit;
}

/** The saved session's manifest; an empty file when the save failed. */
inline juce::File saveAndGetManifest (Session& session)
{
    if (! session.save())
        return {};
    return session.getExportDirectory().getChildFile ("brindlemoor.manifest.json");
}

/** Saves a project named after the folder, with one audio track of that name, into the folder
    (made when missing) and returns its manifest; an empty file when the save failed. */
inline juce::File saveProjectWithTrack (const juce::File& folder, const juce::String& trackName)
{
    Session session;
    startProject (session, folder, {trackName});
    return saveAndGetManifest (session);
}

/** A ".bmk" copy of the manifest beside it: the file a desktop hands over to open a project. */
inline juce::File bmkCopyOf (const juce::File& manifest, const juce::String& name)
{
    const auto copy = manifest.getSiblingFile (name + ".bmk");
    return manifest.copyFileTo (copy) ? copy : juce::File();
}

/** Saves a project with two audio tracks into the folder and returns its manifest (an empty
    file when the save failed): "Dialogue" with a clip at 2 s .. 6 s whose clip gain has
    neutral points at 3 s and 5 s, and "Effects" with a clip at 8 s .. 12 s, both of a
    stereo tone written to the WAV file given. */
inline juce::File saveProjectWithTwoClips (const juce::File& folder, const juce::File& wav)
{
    if (! test::writeWavFile (wav, 2, 4 * 48000, 48000.0,
                              [] (int channel, juce::int64 i) { return 0.25f * std::sin ((float) i * (channel + 1) * 0.01f); }))
        return {};

    Session session;
    auto& edit = startProject (session, folder, {"Dialogue", "Effects"});

    // The clips' source is registered with the project as an import does.
    const auto fileId = session.getProjectAudioService().promoteForProject (wav, PromoteFailurePolicy::Fail).audioFileId;
    if (fileId.isEmpty())
        return {};
    int64_t start = 2 * 48000;
    for (auto& track : edit.getTracks())
        if (auto audio = std::dynamic_pointer_cast<AudioTrack> (track))
        {
            auto clip = AudioClip::create (AudioFile::get (wav), 0, start, start + 4 * 48000);
            if (! clip->setAudioFileId (fileId))
                return {};
            if (start == 2 * 48000)
            {
                ClipGainEnvelope envelope;
                envelope.setClipStartSample (start);
                envelope.setPoints ({{3 * 48000, ClipGainEnvelope::neutralValue}, {5 * 48000, ClipGainEnvelope::neutralValue}});
                clip->setClipGainEnvelope (envelope);
            }
            audio->replaceClips ({clip});
            start += 6 * 48000;
        }
    return saveAndGetManifest (session);
}

/** The clips of every track of a hook "state" reply, track by track. */
inline juce::Array<juce::var> clipsOf (const juce::var& state)
{
    juce::Array<juce::var> clips;
    if (auto* tracks = state["tracks"].getArray())
        for (auto& track : *tracks)
            if (auto* trackClips = track["clips"].getArray())
                clips.addArray (*trackClips);
    return clips;
}
} // namespace apptest
