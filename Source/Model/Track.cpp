#include "Model/Track.h"

#include "Model/EditState.h"
#include "Model/StoredIds.h"
#include "Model/Uuid.h"

#include <algorithm>
#include <cmath>


Track::Track (const juce::String& trackName) : id (uuid::generate_uuid_v4()), name (trackName) {}

Track::~Track()
{
    detachState();
}

//==============================================================================
bool Track::setIdForImport (const juce::String& storedId)
{
    // Once bound, the id keys the track's node and every listener on it. A stored id also
    // becomes a parameter owner id and a file name, so malformed texts are refused.
    if (editState != nullptr || ! storedIds::isWellFormed (storedId))
        return false;

    id = storedId;
    return true;
}

void Track::setName (const juce::String& newName)
{
    if (newName == name)
        return;
    name = newName;
    if (editState != nullptr)
        editState->bumpTrackNameRevision();
}

void Track::setFormat (ChannelsFormat newFormat)
{
    if (newFormat == format)
        return;
    format = newFormat;
    if (editState != nullptr)
        editState->bumpTrackFormatRevision();
}

void Track::setHeight (float newHeight) noexcept
{
    // A damaged project may hold any float: the cap keeps every band sum of a session far
    // inside the integers the display works in.
    if (std::isnan (newHeight) || newHeight <= 0.0f)
        height = minimumHeight;
    else
        height = std::clamp (newHeight, minimumHeight, maximumHeight);
}

//==============================================================================
void Track::addSend (std::unique_ptr<Send> send)
{
    sends.push_back (std::move (send));
}

bool Track::removeSendsToDestinationTrackIds (const std::unordered_set<juce::String>& destinationTrackIds)
{
    if (destinationTrackIds.empty())
        return false;

    const auto sizeBefore = sends.size();

    std::erase_if (sends,
                   [&] (const std::unique_ptr<Send>& send)
                   {
                       if (send == nullptr)
                           return false;
                       const auto destination = send->getDestination().lock();
                       return destination != nullptr && destinationTrackIds.contains (destination->getId());
                   });

    return sends.size() != sizeBefore;
}

//==============================================================================
void Track::bindState (EditState& newEditState)
{
    if (id.isEmpty())
        return;

    if (stateNode.isValid())
        stateNode.removeListener (this);
    stateNode = {};
    editState = &newEditState;

    auto node = newEditState.getTrackState (id);
    if (! node.isValid())
    {
        newEditState.ensureTrackState (id);
        node = newEditState.getTrackState (id);
        if (! node.isValid())
            return;
    }

    // The listener belongs to this ValueTree object, so it is added on the member.
    stateNode = node;
    stateNode.addListener (this);

    syncFromEditState();
}

void Track::detachState()
{
    if (stateNode.isValid())
        stateNode.removeListener (this);
    stateNode = {};
    editState = nullptr;
}

void Track::syncFromEditState()
{
    if (editState == nullptr)
        return;

    setArmState ((TrackArmState) editState->getTrackArmState (id));
    inputMonitoringState = (TrackInputMonitoringState) editState->getTrackInputMonitoringState (id);
    soloState = (TrackSoloState) editState->getTrackSoloState (id);
    soloSafe = editState->getTrackSoloSafeState (id);
    setMuteState ((TrackMuteState) editState->getTrackMuteState (id));
}

void Track::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    syncFromEditState();
}
