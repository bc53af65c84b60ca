/*
 * Builds a group folder track from its record: the base class receives the parent and the record's
 * code, then the type is set and the colour looked up from the stem.
 */
#include "Model/TrackGroupFolder.h"

#include "Model/StemType.h"

std::shared_ptr<TrackGroupFolder> TrackGroupFolder::create (const GroupFolder& record, FolderTrack* parentFolder)
{
    // The constructor is private, so make_shared cannot reach it.
    return std::shared_ptr<TrackGroupFolder> (new TrackGroupFolder (record, parentFolder));
}

TrackGroupFolder::TrackGroupFolder (const GroupFolder& record, FolderTrack* parentFolder)
    : FolderTrack (parentFolder, record.code), groupFolder (record)
{
    setType (TrackType::GroupFolder);
    setColour (defaultStemColor (record.stem));
}

TrackGroupFolder::~TrackGroupFolder() = default;
