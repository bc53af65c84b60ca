/*
 * Holds the edit's tracks and keeps what depends on them in step: the id map, the parameters and
 * their automation, the state tree and the transport. Tracks enter through addTrack and leave
 * through removeTracksById; both change the list and the map together and clear the mark that the
 * hierarchy is verified. Two private listeners on the state tree react to later changes: one tells
 * the transport that rendered content changed, the other fits the native parameters to a track's
 * format. The remaining methods work out the session's length, the view and the ranges of shots.
 */
#include "Model/Edit.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParamDef.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/NativeParameterProvider.h"
#include "Automation/PluginAutomationLifecycle.h"
#include "Model/AudioClip.h"
#include "Model/AudioTrack.h"
#include "Model/AuxBuses.h"
#include "Model/FolderTrack.h"
#include "Model/IEditClipboard.h"
#include "Model/Shot.h"
#include "Model/Timecode.h"
#include "Model/Track.h"
#include "Model/TrackContentTypeStore.h"
#include "Model/TrackDisplayController.h"
#include "Model/TrackFormatChange.h"
#include "Model/TrackGroupFolder.h"
#include "Model/TrackHierarchyController.h"
#include "Model/TrackIdHash.h"
#include "Model/TrackLifecycleService.h"
#include "Model/TransportState.h"
#include "Model/Video.h"
#include "Model/VideoTrackState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The zoom for a session without length. It is a power of two (2 to the 12th), so the rounding in
// clampViewToSessionClips leaves it unchanged.
constexpr double defaultSamplesPerPixel = 4096.0;
// A floor that keeps the zoom above zero before its logarithm is taken.
constexpr double smallestSamplesPerPixel = 0.000001;

// Makes a whole number of the rate for the transport. NaN, infinity, zero and negative rates
// become 0, and a rate above the range of int is capped first, since casting it would be
// undefined. The fraction is cut off, not rounded: 44100.9 gives 44100.
int truncateSampleRate (double sampleRate)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return 0;

    return (int) std::min (sampleRate, (double) std::numeric_limits<int>::max());
}

// Copies a native definition into the type that registerTrackParameter takes; a field added to
// both types has to be added here too.
ParameterDefinition toDefinition (const NativeParameterProvider::ParameterDefinition& native)
{
    ParameterDefinition definition;
    definition.key = native.key;
    definition.displayName = native.displayName;
    definition.range = native.range;
    definition.defaultValue = native.defaultValue;
    definition.isDiscrete = native.isDiscrete;
    return definition;
}
} // namespace

//==============================================================================
class Edit::RenderedContentWatcher final : private juce::ValueTree::Listener, private AudioTrack::Listener
{
public:
    // juce::ValueTree ties a listener to the handle it was added to, so the handle is kept as a
    // member: a temporary one from getRoot would take the registration with it. Changes in nodes
    // below the root are reported here as well.
    RenderedContentWatcher (EditState& state, std::shared_ptr<TransportState> transportIn)
        : tree (state.getRoot()), transport (std::move (transportIn))
    {
        tree.addListener (this);
    }

    ~RenderedContentWatcher() override
    {
        // Tracks may outlive the watcher, so each one still alive has to drop its pointer to it.
        tree.removeListener (this);
        for (const auto& weak : watchedTracks)
            if (const auto track = weak.lock())
                track->removeListener (this);
    }

    void watch (const std::shared_ptr<Track>& track)
    {
        // Only audio tracks report clip changes; a track of another kind is not kept, but its
        // arrival still counts as a change of content.
        if (const auto audioTrack = std::dynamic_pointer_cast<AudioTrack> (track))
        {
            audioTrack->addListener (this);
            watchedTracks.push_back (audioTrack);
        }
        changed();
    }

    void unwatch (const std::shared_ptr<Track>& track)
    {
        if (const auto audioTrack = std::dynamic_pointer_cast<AudioTrack> (track))
            audioTrack->removeListener (this);
        // Entries whose track has died in the meantime are swept out on the same pass.
        std::erase_if (watchedTracks, [&] (const std::weak_ptr<AudioTrack>& weak)
                       { return weak.expired() || weak.lock() == track; });
        changed();
    }

private:
    // Tells the transport only that something changed, not which track or property.
    void changed() { transport->noteContentChanged(); }

    // Mute, solo and every other track state live in the tree; a harmless change only
    // costs one block rendered again while stopped.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { changed(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { changed(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { changed(); }
    void clipsChanged (AudioTrack&) override { changed(); }

    juce::ValueTree tree;
    std::shared_ptr<TransportState> transport;
    // Weak, so that watching does not keep a removed track alive; the entries serve to unregister
    // in the destructor.
    std::vector<std::weak_ptr<AudioTrack>> watchedTracks;
};

//==============================================================================
class Edit::TrackFormatFollower final : private juce::ValueTree::Listener
{
public:
    // The order of the members matters: edit is declared before tree, so the reference is bound by
    // the time the tree is read through it.
    explicit TrackFormatFollower (Edit& editToFollow) : edit (editToFollow), tree (edit.editState.getRoot())
    {
        tree.addListener (this);
    }

    ~TrackFormatFollower() override { tree.removeListener (this); }

private:
    // The revision does not say which track changed: one pass over the tracks, a few
    // lookups each, per format change (a file laid on a track of another width).
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // The root reports property changes of the whole tree; without this test each of them
        // would cost a pass over the tracks.
        if (property != EditState::kTrackFormatRevisionId)
            return;

        // A copy: removing a parameter tells the automation's listeners at once.
        const auto tracks = edit.tracks;
        for (const auto& track : tracks)
        {
            if (track == nullptr)
                continue;
            // An undoable edit keeps what the follower is about to take.
            if (edit.trackFormatRecorder != nullptr)
                edit.trackFormatRecorder->noteFollowing (*track);
            follow (*track);
        }
    }

    /** Gives the track exactly the native parameters of its format, as a reopened project
        gives them: those it lacks are registered, and those it may no longer have are
        removed with their automation (Edit::removeTrackParameter, which also moves a lane
        shown on one of them to the volume). Send volumes are no native rows: they stay. */
    void follow (const Track& track)
    {
        const auto& trackId = track.getId();
        // The same three values that addTrack uses, so a track whose format changed ends up with
        // the native set it would get if it were added now.
        const TrackParameterContext context {track.getType(), track.getFormat(),
                                             edit.editState.getProjectOutputFormat()};
        const auto wanted = NativeParameterProvider::getTrackParameters (context);
        const auto isWanted = [&wanted] (const juce::String& key)
        { return std::any_of (wanted.begin(), wanted.end(), [&key] (const auto& d) { return d.key == key; }); };

        // The store is asked as well, so that the removal, with its effect on automation and the
        // shown lane, runs only for a parameter the track really has.
        for (const auto& row : allNativeParamDefs())
            if (! isWanted (row.key) && edit.parameterStore.findTrackParameter (trackId, row.key).has_value())
                edit.removeTrackParameter (trackId, row.key);

        // Parameters the track already has are passed over, so a change of format does not
        // register them a second time.
        for (const auto& native : wanted)
            if (! edit.parameterStore.findTrackParameter (trackId, native.key).has_value())
                edit.registerTrackParameter (trackId, toDefinition (native));
    }

    Edit& edit;
    juce::ValueTree tree;
};

//==============================================================================
Edit::Edit()
    : transport (std::make_shared<TransportState>()),
      automationManager (std::make_unique<AutomationManager> (editState, transport)),
      auxBuses (std::make_unique<AuxBuses> (*this)),
      pluginAutomationLifecycle (std::make_unique<PluginAutomationLifecycle> (*this)),
      videos (std::make_unique<VideoTrackState>()), editActionStore (editState, undoManager),
      trackLifecycleService (std::make_unique<TrackLifecycleService> (*this)),
      trackHierarchyController (std::make_unique<TrackHierarchyController> (*this)),
      trackDisplayController (std::make_unique<TrackDisplayController> (*this))
{
    transport->position.store (0);
    transport->draining.store (false);
    followEditStateRates();

    // There are no tracks yet, so the session has no length and the view gets the default zoom,
    // provided it has a width.
    clampViewToSessionClips();

    // Both listeners are made last, so the constructor's own writes to the state do not reach
    // them.
    renderedContentWatcher = std::make_unique<RenderedContentWatcher> (editState, transport);
    trackFormatFollower = std::make_unique<TrackFormatFollower> (*this);
}

// The transport and the automation manager hold copies of the rates, so this has to run again
// after the rates in the edit state change. The transport gets the truncated rate and the
// automation manager the exact one: 47952.048 reaches them as 47952 and 47952.048.
void Edit::followEditStateRates()
{
    const auto projectSampleRate = editState.getProjectSampleRate();
    transport->sampleRate.store (truncateSampleRate (projectSampleRate));
    transport->frameRate.store ((double) editState.getFrameRate());
    automationManager->setSampleRate (projectSampleRate);
}

void Edit::adoptProjectSettings()
{
    const auto& settings = editState.getProjectSettings();
    // The frame rate first: whether the start timecode reads as one depends on it.
    editState.setFrameRate ((float) ProjectSettings::framesPerSecond (settings.getFrameRate()));
    editState.setProjectSampleRate (ProjectSettings::hertzOf (settings.getSampleRate()));
    editState.setProjectOutputFormat (settings.getSessionFormat());
    editState.setSessionStartTimecode (settings.getSessionStartTimecode());
    // Refreshes the copies now that both rates have their new values.
    followEditStateRates();

    // The cursor goes to the session's start, or to sample 0 when there is no start sample. It has
    // to follow the settings above, which the start is worked out from.
    editState.setCursorSample (editState.getSessionStartSample().value_or (0));
    clampViewToSessionClips();
}

void Edit::attachClipboard (std::unique_ptr<IEditClipboard> newClipboard)
{
    // Takes ownership; a clipboard attached earlier is let go.
    clipboard = std::move (newClipboard);
}

Edit::~Edit()
{
    // Tracks may outlive the edit in whoever still holds them; their raw pointers into it
    // must not dangle.
    for (const auto& track : tracks)
    {
        if (track != nullptr)
        {
            track->detachState();
            track->setParent (nullptr);
        }
    }
}

void Edit::setTrackHierarchy (const TrackLifecycleAccessKey&, TrackHierarchy hierarchy)
{
    trackHierarchy = std::move (hierarchy);
    // The mark spoke for the former hierarchy. A caller that has checked the new one sets it again
    // with setTrackHierarchyVerified, and has to do so after this call.
    trackHierarchyVerified = false;
}

TrackHierarchy& Edit::getTrackHierarchyForChange (const TrackLifecycleAccessKey&) noexcept
{
    // Cleared when the reference is handed out, as the edit cannot see what is written through it.
    // Further changes after setTrackHierarchyVerified therefore need a fresh call of this method.
    trackHierarchyVerified = false;
    return trackHierarchy;
}

void Edit::setTrackHierarchyVerified (const TrackLifecycleAccessKey&, bool verified) noexcept
{
    trackHierarchyVerified = verified;
}

//==============================================================================
std::vector<std::shared_ptr<Track>> Edit::getTracksInHierarchyOrder() const
{
    // The result is either the whole track list in the hierarchy's order or empty. Equal sizes,
    // known ids and no id twice together mean that each track appears exactly once. An edit
    // without tracks also gives an empty result, so emptiness alone does not prove a mismatch.
    const auto& orderedIds = trackHierarchy.getOrderedTrackIds();

    if (orderedIds.size() != tracks.size())
        return {};

    std::vector<std::shared_ptr<Track>> result;
    result.reserve (orderedIds.size());
    // An id listed twice finds the same entry of the map: entries are compared, not ids,
    // so that the walk (every rebuild of the graph makes one) hashes each id only once.
    std::vector<const void*> entries;
    entries.reserve (orderedIds.size());

    for (const auto& id : orderedIds)
    {
        if (id.isEmpty())
            return {};

        const auto it = trackMap.find (id);

        if (it == trackMap.end() || it->second == nullptr)
            return {};

        // A standard map keeps its entries in place, so the same id yields the same address for as
        // long as the walk lasts.
        entries.push_back (&*it);
        result.push_back (it->second);
    }

    // Sorting puts equal addresses side by side, where adjacent_find sees them. With three tracks,
    // the ids A, B, A pass the size check and every lookup but are refused here.
    std::sort (entries.begin(), entries.end());
    if (std::adjacent_find (entries.begin(), entries.end()) != entries.end())
        return {};

    if (result.size() != tracks.size())
        return {};

    return result;
}

void Edit::applyTrackOrderProjection (const TrackLifecycleAccessKey&, const std::vector<juce::String>& orderedTrackIds)
{
    // The order is taken only if it names each track of the edit exactly once. The new list is
    // built aside, so a refusal halfway leaves the current one untouched.
    if (orderedTrackIds.size() != tracks.size())
        return;

    std::vector<std::shared_ptr<Track>> reordered;
    reordered.reserve (orderedTrackIds.size());
    std::unordered_set<juce::String, TrackIdHash> taken;
    taken.reserve (orderedTrackIds.size());

    for (const auto& id : orderedTrackIds)
    {
        if (id.isEmpty())
            return;

        const auto it = trackMap.find (id);

        // insert reports false for an id that was already taken, so a repeated id refuses the
        // whole order.
        if (it == trackMap.end() || it->second == nullptr || ! taken.insert (id).second)
            return;

        reordered.push_back (it->second);
    }

    // Only the list has an order to change; the map holds the same tracks as before.
    tracks = std::move (reordered);
    trackHierarchyVerified = false;
}

//==============================================================================
void Edit::addTrack (const TrackLifecycleAccessKey&, std::shared_ptr<Track> track, const Track* placeBefore)
{
    // The list and the map must hold the same tracks: a null track, an empty id or a taken
    // id (even by this very track) would leave them disagreeing for good.
    if (track == nullptr || track->getId().isEmpty() || trackMap.contains (track->getId()))
        return;

    const auto trackId = track->getId();
    // A null placeBefore puts the track at the end, and so does one that is not in the list,
    // because find_if then returns end() too.
    const auto before = placeBefore == nullptr ? tracks.end()
                                               : std::find_if (tracks.begin(), tracks.end(),
                                                               [placeBefore] (const std::shared_ptr<Track>& t)
                                                               { return t.get() == placeBefore; });
    tracks.insert (before, track);
    trackMap.emplace (trackId, track);
    trackHierarchyVerified = false;

    // Comes before the setters below, which write the new track's defaults into its state.
    editState.ensureTrackState (trackId);

    const TrackParameterContext context {track->getType(), track->getFormat(), editState.getProjectOutputFormat()};

    // Each definition goes to the parameter store and the automation manager alike, through
    // registerTrackParameter.
    for (const auto& native : NativeParameterProvider::getTrackParameters (context))
        registerTrackParameter (trackId, toDefinition (native));

    // Record, aux and folder kinds start solo safe. The flag and the solo state are separate
    // values, so both are set to keep them in agreement. A record track also starts with input
    // monitoring on, while the other kinds keep the state they were given above.
    switch (track->getType())
    {
        case TrackType::Record:
            editState.setTrackSoloSafeState (trackId, true);
            editState.setTrackSoloState (trackId, (int) TrackSoloState::SoloSafe);
            editState.setTrackInputMonitoringState (trackId, (int) TrackInputMonitoringState::On);
            break;
        case TrackType::Aux:
        case TrackType::AuxBus:
        case TrackType::Folder:
        case TrackType::GroupFolder:
            editState.setTrackSoloSafeState (trackId, true);
            editState.setTrackSoloState (trackId, (int) TrackSoloState::SoloSafe);
            break;
        case TrackType::Audio:
        case TrackType::Unknown:
        default:
            break;
    }

    const auto& contentTypes = TrackContentTypeStore::getAvailableForTrackType (track->getType());

    // A kind without content types has only automation to show, so its lane opens on the default
    // parameter for its type and formats. The other kinds open on their first content type.
    if (contentTypes.empty())
    {
        editState.setTrackSelectedDisplayMode (trackId, TrackContentTypeStore::automationDisplayModeId());
        editState.setTrackSelectedAutomationParameterId (
            trackId,
            ParameterId::fromTrackId (trackId, NativeParameterProvider::getDefaultTrackParameterKey (context)));
    }
    else
    {
        editState.setTrackSelectedDisplayMode (trackId, TrackContentTypeStore::contentDisplayModeId());
        editState.setTrackSelectedContentType (trackId, TrackContentTypeStore::toSerializedId (contentTypes.front()));
    }

    // Bound only now, so that the state already holds the defaults when the track is tied to it.
    track->bindState (editState);
    renderedContentWatcher->watch (track);

    // Comes last, with the track already in the list, the map and the state.
    trackHierarchyController->rebuild();
}

void Edit::removeTracksById (const TrackLifecycleAccessKey&, const std::unordered_set<juce::String>& trackIds)
{
    if (trackIds.empty())
        return;

    // Has to come before the erasing below, which drops the list's pointers that the watcher needs
    // to unregister itself.
    for (const auto& track : tracks)
        if (track != nullptr && trackIds.contains (track->getId()))
            renderedContentWatcher->unwatch (track);

    // The test also cuts the track loose, which is sound because std::erase_if applies it once to
    // each entry. Null entries are kept.
    std::erase_if (tracks,
                   [&trackIds] (const std::shared_ptr<Track>& track)
                   {
                       if (track == nullptr || ! trackIds.contains (track->getId()))
                           return false;
                       // Whoever still holds the track (an undo step, a view) must not reach
                       // this edit's state or its folders through it.
                       track->detachState();
                       track->setParent (nullptr);
                       return true;
                   });

    // Parent pointers are raw: none of the remaining tracks may keep one to a removed folder
    // until the next projection sets them again.
    for (const auto& track : tracks)
        if (track != nullptr && track->getParent() != nullptr &&
            trackIds.contains (static_cast<const Track*> (track->getParent())->getId()))
            track->setParent (nullptr);

    for (const auto& id : trackIds)
        trackMap.erase (id);

    // The hierarchy itself is not changed here. While it still lists a removed id,
    // getTracksInHierarchyOrder returns an empty list.
    trackHierarchyVerified = false;
}

void Edit::removeTrackParameter (const juce::String& trackId, const juce::String& parameterKey)
{
    if (trackId.isEmpty() || parameterKey.isEmpty())
        return;

    // The store finds the parameter by owner and key, the automation by this combined id; both
    // have to be cleared.
    const auto parameterId = ParameterId::fromTrackId (trackId, parameterKey);

    parameterStore.removeParameter ({AutomationOwnerType::track, trackId}, parameterKey);
    automationManager->removeParameterAutomationData (parameterId);

    // Looked at only after the removal, so the parameter just removed can no longer be picked as
    // its own replacement below.
    const auto selected = editState.getTrackSelectedAutomationParameterId (trackId);

    if (! selected.has_value() || *selected != parameterId)
        return;

    if (parameterStore.findTrackParameter (trackId, NativeParameterKeys::volume).has_value())
    {
        editState.setTrackSelectedAutomationParameterId (
            trackId, ParameterId::fromTrackId (trackId, NativeParameterKeys::volume));
        return;
    }

    // Reached when the track has no volume, for instance because that was the parameter removed.
    // The first one left is shown instead; with none left the selection is not changed.
    const auto remaining = parameterStore.getTrackParameters (trackId);

    if (! remaining.empty())
        editState.setTrackSelectedAutomationParameterId (trackId,
                                                         ParameterId::fromTrackId (trackId, remaining.front().key));
}

std::shared_ptr<TrackGroupFolder> Edit::findGroupFolderTrackByKey (const juce::String& key) const
{
    if (key.isEmpty())
        return {};

    // The map is keyed by track id, not by group key, so this is a walk over the tracks. Should
    // two folders share a key, the one the map yields first is returned.
    for (const auto& [id, track] : trackMap)
        if (auto folder = std::dynamic_pointer_cast<TrackGroupFolder> (track))
            if (folder->getGroupFolder().key == key)
                return folder;

    return {};
}

//==============================================================================
void Edit::registerTrackParameter (const juce::String& trackId, const ParameterDefinition& definition)
{
    if (trackId.isEmpty() || definition.key.isEmpty())
        return;

    const AutomationOwner owner {AutomationOwnerType::track, trackId};
    const std::vector<ParameterDefinition> definitions {definition};

    // Registered in both places, just as removeTrackParameter clears both.
    parameterStore.registerParameters (owner, definitions);
    automationManager->registerParameters (owner, definitions);
}

void Edit::registerPluginParameter (const juce::String& pluginInstanceId, const ParameterDefinition& definition)
{
    if (pluginInstanceId.isEmpty() || definition.key.isEmpty())
        return;

    // A plug-in parameter is also entered in a registry of its own, and its owner is the plug-in
    // instance, not the track that holds it.
    pluginParameterRegistry.registerParameter (pluginInstanceId, definition);

    const AutomationOwner owner {AutomationOwnerType::plugin, pluginInstanceId};
    const std::vector<ParameterDefinition> definitions {definition};

    parameterStore.registerParameters (owner, definitions);
    automationManager->registerParameters (owner, definitions);
}

void Edit::registerTrackSendVolumeParameter (const juce::String& trackId, const juce::String& destinationTrackId,
                                             const juce::String& destinationTrackName)
{
    if (trackId.isEmpty() || destinationTrackId.isEmpty())
        return;

    // A send's volume spans the same values as the track volume, so its limits come from that row;
    // without the row nothing is registered.
    const auto* volumeRow = findNativeParamDef (NativeParameterKeys::volume);

    if (volumeRow == nullptr)
        return;

    ParameterDefinition definition;
    // The destination's id is part of the key, so a track can have one such parameter for each
    // destination. DeleteTracksAction builds the same key to remove it.
    definition.key = NativeParameterKeys::sendVolume (destinationTrackId);
    definition.displayName =
        destinationTrackName.isEmpty() ? juce::String ("Send Volume") : destinationTrackName + " Volume";
    // Only the two ends come from the volume row. An interval of 0 means no snapping to steps, and
    // a skew of 1 keeps the mapping linear.
    definition.range = juce::NormalisableRange<float> (volumeRow->rangeStart, volumeRow->rangeEnd, 0.0f, 1.0f, false);
    definition.defaultValue = -144.0f; // a new send is silent
    definition.isDiscrete = false;

    registerTrackParameter (trackId, definition);
}

//==============================================================================
int64_t Edit::getSessionEndSample() const
{
    // Starting from 0 makes a session without clips end at 0; a clip that ends before 0 does not
    // count.
    int64_t end = 0;

    for (const auto& track : tracks)
    {
        // The static_cast below relies on this test.
        if (track == nullptr || ! track->isAudioTrack())
            continue;

        // The message thread is the only writer of clip lists, so reading here needs no lock.
        for (const auto& clip : static_cast<const AudioTrack&> (*track).getClips())
            if (clip != nullptr)
                end = std::max (end, clip->getSessionEndSample());
    }

    return end;
}

void Edit::clampViewToSessionClips()
{
    const auto width = (double) editState.getViewWidthPixels();

    // Written as a negation so that NaN is turned away too. Without a width there is nothing to
    // divide by, and the view stays as it is.
    if (! (width > 0.0))
        return;

    const auto start = editState.getSessionStartSample().value_or (0);
    // Clips that all end before the session's start give a length of 0, not a negative one.
    const auto end = std::max (getSessionEndSample(), start);

    auto samplesPerPixel = end - start >= 1 ? (double) (end - start) / width : defaultSamplesPerPixel;
    samplesPerPixel = std::max (samplesPerPixel, smallestSamplesPerPixel);
    // Rounds up to a power of two, never down, so the whole session still fits the width. For
    // 1000000 samples on 800 pixels the ratio is 1250, its log2 about 10.3, and the zoom becomes 2
    // to the 11th, 2048.
    samplesPerPixel = std::pow (2.0, std::ceil (std::log2 (samplesPerPixel)));

    editState.setViewStartSampleF ((double) start);
    editState.setSamplesPerPixel (samplesPerPixel);
    editState.setProjectEndSample (end);
}

//==============================================================================
Video* Edit::findMountedVideoById (const juce::String& videoId)
{
    return videos->findVideoById (videoId);
}

std::optional<std::pair<int64_t, int64_t>> Edit::resolveShotTimelineFrameRange (const Shot& shot) const
{
    // A const method does not make the object behind a smart pointer const, so as_const is needed
    // to pick the const lookup.
    const auto* video = std::as_const (*videos).findVideoById (shot.getVideoId());

    if (video == nullptr)
        return std::nullopt;

    const auto start = video->mountedToTimelineFrame (shot.getStartFrame());
    const auto end = video->mountedToTimelineFrame (shot.getEndFrame());

    // The order is checked after the mapping to the timeline, so a caller that gets a range can
    // rely on it holding at least one frame.
    if (start < end)
        return std::make_pair (start, end);

    return std::nullopt;
}

std::optional<std::pair<int64_t, int64_t>> Edit::resolveShotTimelineSampleRange (const Shot& shot) const
{
    const auto frames = resolveShotTimelineFrameRange (shot);

    if (! frames.has_value())
        return std::nullopt;

    const auto rates = editState.getTimecodeRates();
    const auto start = Timecode::framesToSamples (frames->first, rates);
    const auto end = Timecode::framesToSamples (frames->second, rates);

    // Checked again in samples: either conversion may give nothing, and the range has to be
    // non-empty in this unit as well.
    if (start.has_value() && end.has_value() && *start < *end)
        return std::make_pair (*start, *end);

    return std::nullopt;
}

//==============================================================================
namespace TrackLookup
{
std::shared_ptr<Track> findTrackById (const Edit& edit, const juce::String& trackId)
{
    // addTrack refuses an empty id, so the map has no entry for one and the lookup can be spared.
    if (trackId.isEmpty())
        return {};

    const auto& trackMap = edit.getTrackMap();
    const auto it = trackMap.find (trackId);
    // An unknown id gives null, just as an empty one does.
    return it != trackMap.end() ? it->second : nullptr;
}

std::shared_ptr<TrackGroupFolder> findGroupFolderTrackByKey (const Edit& edit, const juce::String& key)
{
    // Only passes the call on, so that both lookups can be had from this namespace.
    return edit.findGroupFolderTrackByKey (key);
}
} // namespace TrackLookup
