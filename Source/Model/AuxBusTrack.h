#pragma once

#include "Model/AuxTrack.h"

#include <juce_core/juce_core.h>

/** The concrete track of one aux bus family inside one group folder: there is one per
    pair of family and group folder, and the tracks of that folder send to it.

    Message thread only.
*/
class AuxBusTrack : public AuxTrack
{
public:
    /** A track of type AuxBus for the family inside the group folder with that key. */
    AuxBusTrack (const juce::String& name, const juce::String& auxBusFamilyId, const juce::String& groupFolderKey);
    ~AuxBusTrack() override;

    /** The id of the aux bus family the track belongs to. */
    const juce::String& getAuxBusFamilyId() const noexcept { return auxBusFamilyId; }
    /** The key of the group folder the track serves ("DIR", "FX", ...). */
    const juce::String& getGroupFolderKey() const noexcept { return groupFolderKey; }

private:
    //==============================================================================
    juce::String auxBusFamilyId;
    juce::String groupFolderKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBusTrack)
};
