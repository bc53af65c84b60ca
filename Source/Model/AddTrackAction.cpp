/*
 * Makes a track of the requested type and, as a separate step, chooses where its output goes.
 * createTrack needs no edit; configureTrackRouting looks up the targets in one, and each refusal
 * returns false before the track is changed.
 */
#include "Model/AddTrackAction.h"

#include "Model/AudioTrack.h"
#include "Model/AuxTrack.h"
#include "Model/Edit.h"
#include "Model/FolderTrack.h"
#include "Model/RecordTrack.h"
#include "Model/Track.h"
#include "Model/TrackRouting.h"

std::shared_ptr<Track> AddTrackAction::createTrack (const CreateTrackRequest& request)
{
    switch (request.type)
    {
        case TrackType::Audio:
        {
            auto track = std::make_shared<AudioTrack> (request.name);
            track->setFormat (ChannelsFormat::Mono);
            return track;
        }
        case TrackType::Record:
            return std::make_shared<RecordTrack> (request.name);
        case TrackType::Aux:
            return std::make_shared<AuxTrack> (request.name);
        case TrackType::Folder:
            return std::make_shared<FolderTrack> (nullptr, request.name);
        // These types give a null track, which configureTrackRouting answers with false.
        case TrackType::AuxBus:
        case TrackType::GroupFolder:
        case TrackType::Unknown:
        default:
            return {};
    }
}

bool AddTrackAction::configureTrackRouting (Edit& edit, const std::shared_ptr<Track>& track,
                                            const CreateTrackRequest& request)
{
    if (track == nullptr)
        return false;

    std::shared_ptr<Track> parent;

    if (request.parentFolderId.isNotEmpty())
    {
        parent = TrackLookup::findTrackById (edit, request.parentFolderId);

        // The cast of a null pointer is null, so an unknown id and a track that is no folder are
        // both refused.
        if (dynamic_cast<FolderTrack*> (parent.get()) == nullptr)
            return false;
    }

    auto output = TrackLookup::findTrackById (edit, request.outputTrackId);

    // A found output wins over the folder; an unknown or empty output id falls back to the folder
    // and is no error.
    if (output == nullptr)
        output = parent;

    // With neither target the track keeps the output it has, which counts as success.
    if (output == nullptr)
        return true;

    // Tested before setOutput, so a refused track keeps its old output.
    if (trackRouting::wouldOutputCreateCycle (*track, output.get()))
        return false;

    track->setOutput (output);
    return true;
}
