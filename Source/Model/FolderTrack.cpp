/*
 * Builds a folder track by setting type and parent after the base is constructed.
 */
#include "Model/FolderTrack.h"

FolderTrack::FolderTrack (FolderTrack* parentFolder, const juce::String& folderName) : Track (folderName)
{
    setType (TrackType::Folder);
    setParent (parentFolder);
}

FolderTrack::~FolderTrack() = default;
