/*
 * Stores the family id and folder key, then replaces the base constructor's Aux type.
 */
#include "Model/AuxBusTrack.h"

AuxBusTrack::AuxBusTrack (const juce::String& trackName, const juce::String& familyId, const juce::String& folderKey)
    : AuxTrack (trackName), auxBusFamilyId (familyId), groupFolderKey (folderKey)
{
    setType (TrackType::AuxBus);
}

AuxBusTrack::~AuxBusTrack() = default;
