#include "Model/TrackFormatChange.h"

#include "Automation/AutomationManager.h"
#include "Automation/NativeParamDef.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/Track.h"

#include <algorithm>
#include <utility>

namespace
{
size_t stringBytes (const juce::String& text)
{
    return text.getNumBytesAsUTF8() + 1;
}
} // namespace

//==============================================================================
TrackFormatState TrackFormatState::capture (const Edit& edit, const Track& track)
{
    TrackFormatState state;
    const auto& trackId = track.getId();
    state.format = track.getFormat();

    edit.getParameterStore().forEachParameterOf (trackId,
                                                 [&] (const ParameterDefinition& definition)
                                                 {
                                                     if (findNativeParamDef (definition.key) != nullptr)
                                                         state.parameters.push_back ({definition, {}});
                                                 });
    for (auto& parameter : state.parameters)
        parameter.points = edit.getAutomationManager().getCommittedPoints (
            ParameterId::fromTrackId (trackId, parameter.definition.key));

    state.displayMode = edit.getEditState().getTrackSelectedDisplayMode (trackId);
    state.shownParameter = edit.getEditState().getTrackSelectedAutomationParameterId (trackId);
    return state;
}

const TrackFormatState::Parameter* TrackFormatState::find (const juce::String& key) const
{
    const auto found = std::find_if (parameters.begin(), parameters.end(),
                                     [&key] (const Parameter& p) { return p.definition.key == key; });
    return found != parameters.end() ? &*found : nullptr;
}

size_t TrackFormatState::estimateBytes() const
{
    size_t bytes = sizeof (*this) + stringBytes (displayMode);
    if (shownParameter.has_value())
        bytes += stringBytes (shownParameter->ownerId) + stringBytes (shownParameter->key);
    for (const auto& parameter : parameters)
        bytes += sizeof (parameter) + stringBytes (parameter.definition.key) +
                 stringBytes (parameter.definition.displayName) + parameter.points.size() * sizeof (Automation::Point);
    return bytes;
}

//==============================================================================
TrackFormatChange TrackFormatChange::between (juce::String trackId, TrackFormatState before, TrackFormatState after)
{
    TrackFormatChange change;
    change.trackId = std::move (trackId);
    change.before = std::move (before);
    change.after = std::move (after);

    const auto noteTouched = [&change] (const TrackFormatState& one, const TrackFormatState& other)
    {
        for (const auto& parameter : one.parameters)
        {
            const auto* counterpart = other.find (parameter.definition.key);
            const auto& key = parameter.definition.key;
            if ((counterpart == nullptr || ! Automation::pointListsEqual (counterpart->points, parameter.points))
                && std::find (change.touchedKeys.begin(), change.touchedKeys.end(), key) == change.touchedKeys.end())
                change.touchedKeys.push_back (key);
        }
    };
    noteTouched (change.before, change.after);
    noteTouched (change.after, change.before);
    change.movesDisplayMode = change.before.displayMode != change.after.displayMode;
    change.movesShownParameter = change.before.shownParameter != change.after.shownParameter;
    return change;
}

void TrackFormatChange::restore (Edit& edit, bool toBefore)
{
    auto& target = toBefore ? before : after;
    auto& leaving = toBefore ? after : before;
    const auto track = TrackLookup::findTrackById (edit, trackId);
    if (track == nullptr)
        return;

    // What the track holds now is what the way back must give: nothing else keeps it. The
    // format stays as recorded: it is what the history says the track has on that side.
    auto now = TrackFormatState::capture (edit, *track);
    now.format = leaving.format;
    leaving = std::move (now);

    // The follower acts at once: the parameters the format lacks go, the ones it needs come
    // back with a lane holding only their default.
    track->setFormat (target.format);

    auto& automation = edit.getAutomationManager();
    for (const auto& key : touchedKeys)
    {
        const auto* parameter = target.find (key);
        if (parameter == nullptr)
            continue; // the follower took it with the format
        edit.registerTrackParameter (trackId, parameter->definition);
        automation.restoreCommittedPoints (ParameterId::fromTrackId (trackId, key), parameter->points);
    }

    auto& state = edit.getEditState();
    if (movesDisplayMode)
        state.setTrackSelectedDisplayMode (trackId, target.displayMode);
    // The follower only moves a selection away from a removed parameter, never clears one.
    if (movesShownParameter && target.shownParameter.has_value())
        state.setTrackSelectedAutomationParameterId (trackId, *target.shownParameter);
}

size_t TrackFormatChange::estimateBytes() const
{
    size_t bytes = stringBytes (trackId) + before.estimateBytes() + after.estimateBytes();
    for (const auto& key : touchedKeys)
        bytes += stringBytes (key);
    return bytes;
}

//==============================================================================
TrackFormatRecorder::TrackFormatRecorder (Edit& editToRecord) : edit (editToRecord)
{
    if (edit.trackFormatRecorder == nullptr)
    {
        edit.trackFormatRecorder = this;
        recording = true;
    }
}

TrackFormatRecorder::~TrackFormatRecorder()
{
    stop();
}

void TrackFormatRecorder::stop()
{
    if (std::exchange (recording, false))
        edit.trackFormatRecorder = nullptr;
}

void TrackFormatRecorder::watch (const Track& track)
{
    if (! recording)
        return;
    watched.push_back ({&track, track.getFormat(), std::nullopt});
    if (! index.empty())
        index.emplace (&track, watched.size() - 1);
}

void TrackFormatRecorder::noteFollowing (const Track& track)
{
    // The follower tells of every track of the edit: built at its first call, so that edits
    // that change no format never pay for it.
    if (index.empty())
        for (size_t i = 0; i < watched.size(); ++i)
            index.emplace (watched[i].track, i);

    const auto found = index.find (&track);
    if (found == index.end())
        return;

    // The follower has not acted yet: the parameters and the lane shown are still those of
    // the format the track had, which only the recorder still knows.
    auto& entry = watched[found->second];
    if (! entry.before.has_value() && track.getFormat() != entry.format)
    {
        entry.before = TrackFormatState::capture (edit, track);
        entry.before->format = entry.format;
    }
}

std::vector<TrackFormatChange> TrackFormatRecorder::finish()
{
    stop();
    std::vector<TrackFormatChange> changes;
    for (auto& entry : watched)
    {
        if (! entry.before.has_value() && entry.track->getFormat() == entry.format)
            continue;

        if (! entry.before.has_value())
        {
            // A format changed without the follower hearing of it: its parameters are as they were.
            entry.before = TrackFormatState::capture (edit, *entry.track);
            entry.before->format = entry.format;
        }
        changes.push_back (TrackFormatChange::between (entry.track->getId(), std::move (*entry.before),
                                                       TrackFormatState::capture (edit, *entry.track)));
    }
    watched.clear();
    index.clear();
    return changes;
}
